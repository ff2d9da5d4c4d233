// "MainScene": one run through the garden.
//
// Objects: the camera and backdrop; three ground tiles that scroll and wrap;
// the cat with its ear, hat and neckwear; the run controller's object with the
// score uploader, the spawners and their templates; the player-data object
// with the effects and the online checks; the play-area boundary; and the
// heads-up canvas with the start hint, the in-run menu, the continuation
// offer, the end panel with its ranks, and the username windows.
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "game/cat/CatLand.h"
#include "game/cat/CatMove.h"
#include "game/cat/CatRunLine.h"
#include "game/cat/GenerateCollider.h"
#include "game/data/DataController.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/CreateUserName.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/HighScoreUploader.h"
#include "game/outfits/CustomizationSpriteChanger.h"
#include "game/run/Collectible.h"
#include "game/run/CollectibleRare.h"
#include "game/run/DeactivateOnExit.h"
#include "game/run/GameController.h"
#include "game/run/ScoringObject.h"
#include "game/scenes/MainSceneAudio.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/Scenes.h"
#include "game/scenes/run/RunPanels.h"
#include "game/ui/LoadScene.h"
#include "game/ui/SFXController.h"
#include "game/world/ObjectScroll.h"
#include "game/world/RepeatingBackground.h"
#include "game/world/RotateCollectable.h"
#include "game/world/SpawnBench.h"
#include "game/world/SpawnClouds.h"
#include "game/world/SpawnCollectible.h"
#include "game/world/SpawnFlowerPot.h"
#include "game/world/SpawnHammock.h"
#include "game/world/SpawnHangingFlowerPot.h"
#include "game/world/SpawnObstacle.h"

namespace game::scenes {
namespace {

using engine::Vec2;
using engine::Vec3;

engine::RigidBody2D& AddKinematicBody(engine::SceneObject& o) {
  engine::RigidBody2DDef def;
  def.bodyType = engine::BodyType::Kinematic;
  return o.Add<engine::RigidBody2D>(def);
}

// An obstacle template: solid shape, scrolling, and a tall scoring band on a
// child (untagged, so treats overlapping the band do not take it for the
// obstacle) that the cat crosses whether it jumps over or ducks under.
engine::Template ObstacleTemplate(const std::string& name, const std::string& sprite,
                                  const std::function<void(engine::SceneObject&)>& shape) {
  return {name, [sprite, shape](engine::SceneObject& o) {
            o.SetTag("Obstacle");
            o.Add<engine::SpriteRenderer>(kit::SpriteNamed(o.GetScene(), sprite)).sortingOrder = kit::kOrderObstacle;
            AddKinematicBody(o);
            shape(o);
            o.Add<ObjectScroll>();
            auto& band = o.CreateChild("ScoreZone");
            band.GetTransform().SetLocalPosition({0.0f, 0.0f, 0.0f});
            auto& bandCollider = band.Add<engine::BoxCollider2D>(Vec2{0.3f, 16.0f});
            bandCollider.SetIsTrigger(true);
            band.Add<ScoringObject>();
          }};
}

void PolygonFromSprite(engine::SceneObject& o, const std::string& sprite) {
  auto& poly = o.Add<engine::PolygonCollider2D>();
  if (const engine::Sprite* s = kit::SpriteNamed(o.GetScene(), sprite)) poly.SetFromSprite(*s);
}

template <class Pickup>
engine::Template TreatTemplate(const std::string& name, const std::string& sprite, float radius) {
  return {name, [sprite, radius](engine::SceneObject& o) {
            o.SetTag("Collectible");
            o.Add<engine::SpriteRenderer>(kit::SpriteNamed(o.GetScene(), sprite)).sortingOrder = kit::kOrderTreat;
            AddKinematicBody(o);
            o.Add<engine::CircleCollider2D>(radius).SetIsTrigger(true);
            o.Add<Pickup>();
            o.Add<RotateCollectable>();
            o.Add<ObjectScroll>();
          }};
}

engine::Template CloudTemplate() {
  return {"Cloud", [](engine::SceneObject& o) {
            o.SetTag("Cloud");
            o.Add<engine::SpriteRenderer>(kit::SpriteNamed(o.GetScene(), "Cloud1")).sortingOrder = kit::kOrderCloud;
            AddKinematicBody(o);
            o.Add<ObjectScroll>();
          }};
}

engine::SceneObject& BuildGround(engine::Scene& scene, engine::SceneObject& cat) {
  engine::SceneObject* first = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto& tile = kit::AddSpriteObject(scene, nullptr, "Ground" + std::to_string(i + 1), "GroundTile",
                                      {kit::kGroundTileWidth * static_cast<float>(i), kit::kGroundTileY, 0.0f},
                                      kit::kOrderGround);
    AddKinematicBody(tile);
    // The solid top is the grass line.
    tile.Add<engine::BoxCollider2D>(Vec2{kit::kGroundTileWidth, 2.0f * (kit::kGroundTop - kit::kGroundTileY)})
        .SetFriction(0.0f);
    tile.Add<ObjectScroll>();
    tile.Add<RepeatingBackground>();
    tile.Add<CatLand>().catPlayer = &cat;
    if (!first) first = &tile;
  }
  return *first;
}

void WireOutfits(engine::Scene& scene, CustomizationSpriteChanger& c, const kit::CatParts& cat, engine::SceneObject& data) {
  auto sprite = [&scene](const char* name) { return kit::SpriteNamed(scene, name); };
  c.customHat = cat.hat;
  c.customNeckwear = cat.neckwear;
  c.earSpriteRenderer = cat.ear->Get<engine::SpriteRenderer>();
  c.dataControllerObj = &data;
  c.topHatPurple = sprite("Hat_topHat_purple");
  c.topHatRed = sprite("Hat_topHat_red");
  c.partyHatPurpleBlue = sprite("Hat_partyHat_purpleBlue");
  c.partyHatPinkGreen = sprite("Hat_partyHat_pinkGreen");
  c.capRed = sprite("Hat_cap_red");
  c.capBlue = sprite("Hat_cap_blue");
  c.witchHat = sprite("Hat_witchhat");
  c.pumpkinHead = sprite("Hat_pumpkinhead");
  c.santaHat = sprite("Hat_santahat");
  c.snowmanHead = sprite("Hat_snowmanhead");
  c.collarOrange = sprite("Neck_collar_orange");
  c.collarGreen = sprite("Neck_collar_green");
  c.bowtieWhite = sprite("Neck_bowtie_white");
  c.bowtieRed = sprite("Neck_bowtie_red");
  c.fishnecklaceSilver = sprite("Neck_fishnecklace_silver");
  c.fishnecklaceGold = sprite("Neck_fishnecklace_gold");
  c.candyCornNecklace = sprite("Neck_candycornnecklace");
  c.spiderWebNecklace = sprite("Neck_spiderwebnecklace");
  c.christmasLightsNecklace = sprite("Neck_christmaslightsnecklace");
  c.christmasWreathNecklace = sprite("Neck_christmaswreathnecklace");
}

}  // namespace

void BuildMainScene(engine::Scene& scene) {
  // A run draws from a generator of its own seed (recorded with its replay),
  // before any component is made: what menus drew before plays no part.
  (void)scene.engine().random.BeginRun();
  kit::AddBackdrop(scene);

  // Player data and effects.
  auto& data = scene.CreateObject("DataController");
  auto& dataController = data.Add<DataController>();
  auto& sfx = data.Add<SFXController>();
  kit::AddEffects(scene, sfx, data);
  // The online side of the end panel: reachability, the request hash, and
  // the username windows opened from it.
  data.Add<CheckInternetConnection>();
  data.Add<HighScoreDownloader>();
  data.Add<CreateUserName>();

  const kit::CatParts cat = kit::AddCat(scene, engine::Constraints2D::FreezeRotation);
  BuildGround(scene, *cat.object);

  // The play area: obstacles and treats that leave it are hidden for reuse.
  auto& boundary = scene.CreateObject("PlayArea");
  boundary.GetTransform().SetLocalPosition({0.5f, 1.0f, 0.0f});
  boundary.Add<engine::BoxCollider2D>(Vec2{19.0f, 14.0f}).SetIsTrigger(true);
  boundary.Add<DeactivateOnExit>();

  // Run controller and spawners.
  auto& control = scene.CreateObject("GameController");
  auto& gc = control.Add<GameController>();
  gc.dataControllerObj = &data;
  control.Add<HighScoreUploader>();
  auto& outfits = control.Add<CustomizationSpriteChanger>();
  WireOutfits(scene, outfits, cat, data);
  auto& treats = control.Add<SpawnCollectible>();
  treats.fishTreat = TreatTemplate<Collectible>("Fish Treat", "FishTreat", 0.22f);
  treats.rareFishTreat = TreatTemplate<CollectibleRare>("Rare Fish Treat", "FishTreatRare", 0.28f);
  control.Add<SpawnHammock>().hammock = ObstacleTemplate("Hammock", "Hammock", [](engine::SceneObject& o) {
    PolygonFromSprite(o, "HammockFabric");
  });
  control.Add<SpawnBench>().bench =
      ObstacleTemplate("Bench", "Bench", [](engine::SceneObject& o) { PolygonFromSprite(o, "Bench"); });
  control.Add<SpawnFlowerPot>().flowerPot =
      ObstacleTemplate("Flower Pot", "FlowerPot", [](engine::SceneObject& o) { PolygonFromSprite(o, "FlowerPot"); });
  control.Add<SpawnHangingFlowerPot>().hangingFlowerPot =
      ObstacleTemplate("Flower Pot Hanging", "FlowerPotHanging", [](engine::SceneObject& o) {
        // The basket only: the rope above it is out of the cat's reach.
        auto& box = o.Add<engine::BoxCollider2D>(Vec2{0.62f, 0.62f});
        box.SetOffset({0.0f, kit::kHangingPotBottom + 0.31f});
      });
  control.Add<SpawnObstacle>().gameControl = &control;
  auto& clouds = control.Add<SpawnClouds>();
  clouds.cloud = CloudTemplate();
  clouds.cloud1 = kit::SpriteNamed(scene, "Cloud1");
  clouds.cloud2 = kit::SpriteNamed(scene, "Cloud2");
  clouds.cloud3 = kit::SpriteNamed(scene, "Cloud3");
  clouds.cloud4 = kit::SpriteNamed(scene, "Cloud4");
  auto& loader = control.Add<LoadScene>();
  const int menuIndex = scene.engine().scenes ? scene.engine().scenes->IndexOf(kMainMenu).value_or(0) : 0;

  // The cat's controller.
  auto& catMove = cat.object->Add<CatMove>();
  catMove.gameControllerObj = &gc;
  catMove.dataControllerObj = &dataController;
  cat.object->Add<GenerateCollider>();
  cat.object->Add<CatRunLine>();

  // The heads-up canvas and its panels (game/scenes/run).
  run::RunBuild panels{&scene, &engine::CreateCanvas(scene, "HUD").Object(), &gc, &loader, menuIndex, kit::PanelKit()};
  run::BuildHud(panels);
  run::BuildPausePanel(panels);
  run::BuildOfferPanel(panels);
  run::BuildEndPanel(panels);
  run::BuildEndPanelOnline(panels);

  AddMainSceneAudio(scene);
  BuildMainSceneAds(scene);
}

}  // namespace game::scenes
