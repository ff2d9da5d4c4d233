// "TutorialScene": the guided first run of a new player.
//
// The garden of the run (backdrop, clouds, ground, the cat with its ear and
// outfit slots) and a fixed course that scrolls towards the cat: an
// instruction trigger, the standing flower pot to jump, the hanging flower
// pot (carrying its own instruction trigger) to duck under, the finish arch
// with the end trigger, and a few fish treats behind it. The course stops at
// each trigger; the instruction cards at the top of the screen say what to do,
// and their buttons move the script on where no gesture does:
//
//   phase 0 welcome ─Next→ 1 the garden comes to you ─Next→ 2 ready?
//   ─Let's run→ 3 (the course starts) ─jump trigger→ 4 "tap to jump"
//   ─tap, jump, land→ pot trigger → 5 "swipe down to duck" ─swipe→
//     ducked under: finish trigger → 7 treats ─Next→ 8 ─First run / Menu
//     bumped the pot: "try again" ─Try again→ 6 ─pot trigger→ "swipe again"
//
// Instruction cards let touches through (only their buttons catch them), so
// a tap anywhere, also on a card, is the gesture the lesson asks for.
#include <string>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/cat/GenerateCollider.h"
#include "game/data/DataController.h"
#include "game/scenes/MainSceneAudio.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/Scenes.h"
#include "game/scenes/menu/PanelKit.h"
#include "game/tutorial/CatLandTutorial.h"
#include "game/tutorial/CatMoveTutorial.h"
#include "game/tutorial/GameControllerTutorial.h"
#include "game/tutorial/JumpTutorialPhaseTrigger.h"
#include "game/tutorial/LastPhaseTrigger.h"
#include "game/tutorial/ObjectScrollTutorial.h"
#include "game/tutorial/PassedObstacleCard.h"
#include "game/tutorial/RotateCollectibleTutorial.h"
#include "game/tutorial/TutorialControls.h"
#include "game/tutorial/TutorialExit.h"
#include "game/ui/InputHint.h"
#include "game/ui/LoadScene.h"
#include "game/ui/SFXController.h"
#include "game/world/RepeatingBackground.h"

namespace game::scenes {
namespace {

using engine::Vec2;
using engine::Vec3;
namespace names = tutorialcontrols;

// The course, world x at load (the cat stands at kit::kCatX = -4, its nose at
// about -2.9). The course moves at 5 units/s while it runs.
//
// The jump trigger stops the cat 2.4 units before the standing pot's flowers;
// a jump from a standstill (5 units/s up, gravity scale 0.65, 1.57 s in the
// air) clears the pot with 0.2 units to spare at either end and lands about
// 7.8 units of course later. The pot trigger then stops the cat 2.2 units
// before the hanging basket, on the ground again after about a second of
// running; the duck reaches its low frame in 0.13 s, well before the basket
// arrives. The finish arch follows far enough behind the basket for the
// player to lift the finger after passing it.
constexpr float kJumpTriggerX = -1.0f;
constexpr float kStandingPotX = 2.0f;
constexpr float kHangingPotX = 14.6f;
constexpr float kHangingPotY = 3.0f;  // basket bottom at -0.5: a standing cat hits it, a ducking one passes
constexpr float kPotTriggerLead = 2.6f;  // from the pot trigger's centre to the basket's centre
constexpr float kFinishX = 22.5f;
constexpr float kFinishY = -1.40f;  // the arch's feet sink into the grass
constexpr float kFinishTriggerOffset = 0.75f;  // the cat stops with its head through the arch
constexpr float kTriggerBandWidth = 0.2f;

engine::RigidBody2D& AddKinematicBody(engine::SceneObject& o) {
  engine::RigidBody2DDef def;
  def.bodyType = engine::BodyType::Kinematic;
  return o.Add<engine::RigidBody2D>(def);
}

// A course object: a sprite on a kinematic body that scrolls with the course.
engine::SceneObject& CourseObject(engine::Scene& scene, const std::string& name, const std::string& sprite, Vec3 at,
                                  int order) {
  auto& o = kit::AddSpriteObject(scene, nullptr, name, sprite, at, order);
  AddKinematicBody(o);
  o.Add<ObjectScrollTutorial>();
  return o;
}

// A tall, thin trigger band the cat cannot pass without meeting it, jumping
// or ducking.
void AddTriggerBand(engine::SceneObject& o, float offsetX = 0.0f) {
  auto& band = o.Add<engine::BoxCollider2D>(Vec2{kTriggerBandWidth, 16.0f});
  band.SetIsTrigger(true);
  band.SetOffset({offsetX, 0.0f});
}

// The run's cat, held at its x: the course comes to it, and a bump into a
// pot must not push it back. The tutorial cat runs without an outfit.
kit::CatParts BuildCat(engine::Scene& scene) {
  kit::CatParts cat =
      kit::AddCat(scene, engine::Constraints2D::FreezePositionX | engine::Constraints2D::FreezeRotation);
  cat.object->Add<GenerateCollider>();
  return cat;
}

void BuildGround(engine::Scene& scene, engine::SceneObject& cat, engine::SceneObject& control) {
  for (int i = 0; i < 3; ++i) {
    auto& tile = CourseObject(scene, "Ground" + std::to_string(i + 1), "GroundTile",
                              {kit::kGroundTileWidth * static_cast<float>(i), kit::kGroundTileY, 0.0f},
                              kit::kOrderGround);
    // The solid top is the grass line.
    tile.Add<engine::BoxCollider2D>(Vec2{kit::kGroundTileWidth, 2.0f * (kit::kGroundTop - kit::kGroundTileY)});
    tile.Add<RepeatingBackground>();
    auto& land = tile.Add<CatLandTutorial>();
    land.catPlayer = &cat;
    land.gameController = &control;
  }
}

void BuildClouds(engine::Scene& scene) {
  struct Placement {
    const char* sprite;
    float x, y;
  };
  constexpr Placement kClouds[] = {{"Cloud2", -3.0f, 2.7f}, {"Cloud1", 4.5f, 2.2f}, {"Cloud3", 11.0f, 2.9f},
                                   {"Cloud4", 18.0f, 2.4f}, {"Cloud1", 25.0f, 2.8f}, {"Cloud2", 32.0f, 2.3f}};
  int n = 0;
  for (const Placement& c : kClouds) {
    auto& cloud = CourseObject(scene, "Cloud" + std::to_string(++n), c.sprite, {c.x, c.y, 0.0f}, kit::kOrderCloud);
    cloud.SetTag("Cloud");
  }
}

// The treats shown with the closing text: an arc behind the finish arch, out
// of the cat's way, with a rare one on top. They are part of the end area and
// move with it, also when a failed duck moves it back.
void BuildTreats(engine::Scene& scene, engine::SceneObject& finish) {
  constexpr Vec2 kArc[] = {{1.9f, 1.0f}, {2.7f, 1.5f}, {3.6f, 1.75f}, {4.5f, 1.5f}, {5.3f, 1.0f}};
  int n = 0;
  for (Vec2 p : kArc) {
    const bool rare = n == 2;
    auto& treat = kit::AddSpriteObject(scene, &finish, rare ? "Rare Fish Treat" : "Fish Treat " + std::to_string(n + 1),
                                       rare ? "FishTreatRare" : "FishTreat", {p.x, p.y, 0.0f}, kit::kOrderTreat);
    treat.SetTag("Collectible");
    treat.Add<RotateCollectibleTutorial>();
    ++n;
  }
}

// An instruction card at the top of the screen: a title, a body and
// optionally a button row. The card itself lets touches through. It is no
// taller than its text needs, so a jumping cat stays below it.
struct Card {
  engine::SceneObject* object = nullptr;
  engine::Label* body = nullptr;
  engine::SceneObject* buttons = nullptr;
  engine::Button* button = nullptr;
};

Card InstructionCard(const kit::PanelKit& ui, engine::SceneObject& canvas, const char* name, const std::string& title,
                     const std::string& body, const char* buttonName = nullptr, const std::string& caption = {}) {
  Card out;
  out.object = &ui.Box(canvas, name, 1380.0f, {0.5f, 1.0f}, {0.0f, -24.0f});
  out.object->Get<engine::Image>()->raycastTarget = false;
  auto& stack = *out.object->Get<engine::VerticalLayoutGroup>();
  stack.padding = {50, 50, 22, 34};
  stack.spacing = 8;
  ui.Title(*out.object, std::string(name) + " Title", title, 64.0f);
  out.body = &ui.Body(*out.object, std::string(name) + " Body", body, 44.0f);
  // The keys move among the card's buttons; Enter presses its main one.
  out.object->Add<engine::FocusScope>();
  if (buttonName) {
    out.buttons = &ui.Buttons(*out.object, std::string(name) + " Buttons");
    out.button = &kit::MarkDefault(ui.Button(*out.buttons, buttonName, caption, nullptr, {.size = {440.0f, 112.0f}}));
  }
  out.object->SetActive(false);
  return out;
}

// A card whose body names the player's input (tap, click or keys).
Card HintCard(const kit::PanelKit& ui, engine::SceneObject& canvas, const char* name, const std::string& title,
              const std::string& touch, const std::string& mouse, const std::string& keys,
              const char* buttonName = nullptr, const std::string& caption = {}) {
  Card card = InstructionCard(ui, canvas, name, title, touch, buttonName, caption);
  InputHint::On(*card.body, touch, mouse, keys);
  return card;
}

}  // namespace

void BuildTutorialScene(engine::Scene& scene) {
  kit::AddBackdrop(scene);

  // Player data and effects.
  auto& data = scene.CreateObject("DataController");
  auto& dataController = data.Add<DataController>();
  auto& sfx = data.Add<SFXController>();
  kit::AddEffects(scene, sfx, data);

  // The run's music player: it survives into "MainScene" and back.
  AddRunMusic(scene, data);

  auto& control = scene.CreateObject("GameControllerTutorial");
  auto& gt = control.Add<GameControllerTutorial>();
  auto& loader = control.Add<LoadScene>();

  BuildClouds(scene);
  const kit::CatParts cat = BuildCat(scene);
  BuildGround(scene, *cat.object, control);

  // The jump lesson: a trigger, then the standing flower pot.
  auto& jumpTrigger = CourseObject(scene, "JumpTutorialTrigger", "", {kJumpTriggerX, 0.0f, 0.0f}, 0);
  AddTriggerBand(jumpTrigger);
  auto& jumpPhase = jumpTrigger.Add<JumpTutorialPhaseTrigger>();
  jumpPhase.catObj = cat.object;

  auto& standingPot = CourseObject(scene, "Flower Pot", "FlowerPot", {kStandingPotX, -0.816f, 0.0f},
                                   kit::kOrderObstacle);
  standingPot.SetTag("Obstacle");
  if (const engine::Sprite* s = kit::SpriteNamed(scene, "FlowerPot")) {
    standingPot.Add<engine::PolygonCollider2D>().SetFromSprite(*s);
  }

  // The duck lesson: the hanging flower pot carries its own trigger ahead of
  // the basket, so a pot moved back for a retry takes its trigger along.
  auto& hangingPot = CourseObject(scene, "Flower Pot Hanging", "FlowerPotHanging", {kHangingPotX, kHangingPotY, 0.0f},
                                  kit::kOrderObstacle);
  hangingPot.SetTag("FlowerPot");
  {
    // The basket only: the rope above it is out of the cat's reach.
    auto& basket = hangingPot.Add<engine::BoxCollider2D>(Vec2{0.62f, 0.62f});
    basket.SetOffset({0.0f, kit::kHangingPotBottom + 0.31f});
    auto& band = hangingPot.CreateChild("DuckTutorialTrigger");
    AddTriggerBand(band, -kPotTriggerLead);
  }
  auto& duckPhase = hangingPot.Add<JumpTutorialPhaseTrigger>();
  duckPhase.catObj = cat.object;

  // The end of the course: the finish arch, its trigger where the cat runs
  // through it, and the treats behind it.
  auto& finish = CourseObject(scene, "FinishArea", "FinishBanner", {kFinishX, kFinishY, 0.0f}, kit::kOrderObstacle);
  AddTriggerBand(finish, kFinishTriggerOffset);
  auto& lastPhase = finish.Add<LastPhaseTrigger>();
  lastPhase.catObj = cat.object;
  BuildTreats(scene, finish);

  // The cat's controller.
  auto& catMove = cat.object->Add<CatMoveTutorial>();
  catMove.dataControllerObj = &dataController;
  catMove.flowerPot = &hangingPot;
  catMove.endArea = &finish;
  catMove.gravityScale = kit::kCatGravityScale;

  // Instruction cards.
  engine::Canvas& canvas = engine::CreateCanvas(scene, "TutorialUI");
  engine::SceneObject& ui = canvas.Object();
  const int mainSceneIndex = scene.engine().scenes ? scene.engine().scenes->IndexOf(kMainScene).value_or(3) : 3;
  const int menuIndex = scene.engine().scenes ? scene.engine().scenes->IndexOf(kMainMenu).value_or(1) : 1;

  const kit::PanelKit cards;
  Card welcome = InstructionCard(cards, ui, names::kWelcomeCard, "Welcome to the garden!",
                                 "Your cat is off for a run. Let's practise the two moves\nit needs before the real thing.",
                                 names::kWelcomeNext, "Next");
  Card garden = InstructionCard(cards, ui, names::kGardenCard, "No steering needed",
                                "The garden comes to your cat. Keep it clear of\nflower pots, benches and hammocks.",
                                names::kGardenNext, "Next");
  Card ready = InstructionCard(cards, ui, names::kReadyCard, "Ready?",
                               "The run stops before each obstacle\nand waits for your move.", names::kStartRun,
                               "Let's run!");
  Card jump = HintCard(cards, ui, names::kJumpCard, "A flower pot!", "<b>Tap</b> anywhere to jump over it.",
                       "<b>Click</b> anywhere to jump over it.", "Press <b>Space</b> to jump over it.");
  Card duck = HintCard(cards, ui, names::kDuckCard, "A hanging pot!",
                       "<b>Swipe down</b> to duck under it,\nand keep your finger down until it has passed.",
                       "<b>Drag down</b> to duck under it,\nand keep the button down until it has passed.",
                       "Hold <b>Down</b> to duck under it,\nand keep it held until it has passed.");
  Card duckFail = HintCard(cards, ui, names::kDuckFailCard, "Bonk!",
                           "Your cat stood up too soon. Keep your finger down\nuntil the pot is behind it.",
                           "Your cat stood up too soon. Keep the button down\nuntil the pot is behind it.",
                           "Your cat stood up too soon. Keep Down held\nuntil the pot is behind it.",
                           names::kRetryDuck, "Try again");
  Card duckRetry = HintCard(cards, ui, names::kDuckRetryCard, "Once more!",
                            "<b>Swipe down</b> and hold until\nyour cat is past the pot.",
                            "<b>Drag down</b> and hold until\nyour cat is past the pot.",
                            "Hold <b>Down</b> until\nyour cat is past the pot.");
  Card treats = InstructionCard(cards, ui, names::kTreatsCard, "Well done!",
                                "Pick up fish treats <sprite=0> on your runs and spend them\non hats and neckwear in the shop.",
                                names::kTreatsNext, "Next");
  Card finishCard = HintCard(cards, ui, names::kFinishCard, "You're ready!",
                             "Tap again in mid-air for a second jump.\nHow far can your cat run?",
                             "Click again in mid-air for a second jump.\nHow far can your cat run?",
                             "Press Space again in mid-air for a second jump.\nHow far can your cat run?",
                             names::kFirstRun, "First run!");
  welcome.object->SetActive(true);

  // The buttons, moving the script on.
  welcome.button->AddListener([&gt, w = welcome.object, g = garden.object] {
    gt.TutorialPhaseIncrease();
    w->SetActive(false);
    g->SetActive(true);
  });
  garden.button->AddListener([&gt, g = garden.object, r = ready.object] {
    gt.TutorialPhaseIncrease();
    g->SetActive(false);
    r->SetActive(true);
  });
  ready.button->AddListener([&gt, &catMove, r = ready.object] {
    gt.TutorialPhaseIncrease();
    r->SetActive(false);
    catMove.CatRun();  // the course starts towards the jump lesson
  });
  duckFail.button->AddListener([&gt, &catMove, f = duckFail.object] {
    f->SetActive(false);
    gt.TutorialPhaseRepeat();
    catMove.ResumeAfterCollision();
  });
  treats.button->AddListener([&gt, t = treats.object, f = finishCard.object] {
    gt.TutorialPhaseIncrease();
    t->SetActive(false);
    f->SetActive(true);
  });
  finishCard.button->AddListener([&gt, &loader, mainSceneIndex] {
    gt.TutorialPhaseIncrease();
    loader.LoadByIndex(mainSceneIndex);
  });
  // The first run is the main choice; the menu sits beside it.
  cards.Button(*finishCard.buttons, names::kToMenu, "Menu",
               [&gt, &loader, menuIndex] {
                 gt.TutorialPhaseIncrease();
                 loader.LoadByIndex(menuIndex);
               },
               {.kind = kit::ButtonKind::kWarning, .size = {300.0f, 112.0f}});

  // Top right: start over (the whole tutorial from the welcome card) and,
  // for a player who came from the menu, the way back there.
  auto& corner = kit::Cluster<engine::HorizontalLayoutGroup>(ui, "TutorialCorner", {1.0f, 1.0f}, {-36.0f, -36.0f}, 24.0f);
  kit::IconButton(corner.Object(), names::kStartOver, "IconRestart", 120.0f, {},
                  [&scene] { scene.engine().scenes->ReloadScene(); }, {0.5f, 0.5f});
  auto& exit = control.Add<TutorialExit>();
  exit.menuScene = kMainMenu;
  TutorialExit* leave = &exit;
  exit.closeButton = &kit::IconButton(corner.Object(), names::kExit, "IconClose", 120.0f, {},
                                      [leave] { leave->ReturnToMenu(); }, {0.5f, 0.5f}, kit::kTerracotta)
                          .Object();

  // Triggers and the cat switch the lesson cards; the jump card goes once
  // its pot is behind the cat, not only when the hanging pot's card comes.
  auto& jumpCardOff = standingPot.Add<PassedObstacleCard>();
  jumpCardOff.card = jump.object;
  jumpCardOff.catObj = cat.object;
  jumpPhase.jumpTutorialTextObj = jump.object;
  duckPhase.jumpTutorialTextObj = duck.object;
  duckPhase.prevText = jump.object;
  duckPhase.howToDuckTextObj = duckRetry.object;
  lastPhase.duckTutorialTextObj = duck.object;
  lastPhase.duckTutorialTextObj2 = duckRetry.object;
  lastPhase.collectiblesInfoText = treats.object;
  catMove.duckFailTextObj = duckFail.object;
  catMove.prevText = duck.object;
  catMove.resetPrevText = duckRetry.object;
}

}  // namespace game::scenes
