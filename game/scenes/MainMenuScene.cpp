// "MainMenu": the title screen over the garden, with the fish-treat counter,
// Play and Tutorial, the outfit shop, the settings (two volume sliders), the
// about panel with its one-time gift, the rewarded-video button, the terms
// window, the leaderboard with the username windows, the update notifier,
// the connection status, the backup, import and treat-code panels, the menu
// music and the cat in the corner that purrs when tapped.
//
// The player-data object ("DataController") carries the record and every
// menu component that looks its partners up on its own object: the counter,
// the shop and its two tabs, the video buttons, the about gift and the terms.
#include <array>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "game/Config.h"
#include "game/ads/AboutPanelReward.h"
#include "game/ads/AdsButton.h"
#include "game/ads/AdsButtonCustomizationPanel.h"
#include "game/ads/AdsInitialize.h"
#include "game/cat/CatOutfitAnchors.h"
#include "game/data/DataController.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/CreateUserName.h"
#include "game/online/DataBackup_Automatic.h"
#include "game/online/DataBackup_Manual.h"
#include "game/online/DataImport.h"
#include "game/online/DataImport_CollectiblesCode.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/HighScoreUploaderBasic.h"
#include "game/online/IsUpdated.h"
#include "game/online/ValidateCode.h"
#include "game/outfits/CustomizeHatsController.h"
#include "game/outfits/CustomizeMenusController.h"
#include "game/outfits/CustomizationSpriteChanger.h"
#include "game/outfits/CustomizeNeckwearController.h"
#include "game/outfits/MenuCatOutfit.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/Scenes.h"
#include "game/scenes/menu/MenuBuild.h"
#include "game/ui/LoadScene.h"
#include "game/ui/LoadUIElements.h"
#include "game/ui/MusicController.h"
#include "game/ui/MusicVolumeChanger.h"
#include "game/ui/PlayOnClick.h"
#include "game/ui/PlayPurrOnTap.h"
#include "game/ui/TermsAgreeUpdater.h"

namespace game::scenes {
namespace {

using engine::Vec2;
using engine::Vec3;

// The cat in the corner: where it sits and the tap area around it.
constexpr float kMenuCatX = -5.3f;
constexpr Vec2 kPurrAreaSize{2.2f, 1.6f};

// What the world, audio and music builders share.
struct Menu {
  engine::Scene* scene = nullptr;
  engine::SceneObject* data = nullptr;
  PlayOnClick* sounds = nullptr;
};

// The in-play pictures of the cat's outfit, by CustomizationSpriteChanger field.
const std::array<std::pair<const engine::Sprite* CustomizationSpriteChanger::*, const char*>, 20>& OutfitSprites() {
  using C = CustomizationSpriteChanger;
  static const std::array<std::pair<const engine::Sprite* C::*, const char*>, 20> table = {{
      {&C::topHatPurple, "Hat_topHat_purple"},
      {&C::topHatRed, "Hat_topHat_red"},
      {&C::partyHatPurpleBlue, "Hat_partyHat_purpleBlue"},
      {&C::partyHatPinkGreen, "Hat_partyHat_pinkGreen"},
      {&C::capRed, "Hat_cap_red"},
      {&C::capBlue, "Hat_cap_blue"},
      {&C::witchHat, "Hat_witchhat"},
      {&C::pumpkinHead, "Hat_pumpkinhead"},
      {&C::santaHat, "Hat_santahat"},
      {&C::snowmanHead, "Hat_snowmanhead"},
      {&C::collarOrange, "Neck_collar_orange"},
      {&C::collarGreen, "Neck_collar_green"},
      {&C::bowtieWhite, "Neck_bowtie_white"},
      {&C::bowtieRed, "Neck_bowtie_red"},
      {&C::fishnecklaceSilver, "Neck_fishnecklace_silver"},
      {&C::fishnecklaceGold, "Neck_fishnecklace_gold"},
      {&C::candyCornNecklace, "Neck_candycornnecklace"},
      {&C::spiderWebNecklace, "Neck_spiderwebnecklace"},
      {&C::christmasLightsNecklace, "Neck_christmaslightsnecklace"},
      {&C::christmasWreathNecklace, "Neck_christmaswreathnecklace"},
  }};
  return table;
}

void BuildWorld(Menu& m) {
  engine::Scene& scene = *m.scene;
  kit::AddBackdrop(scene);
  kit::AddSpriteObject(scene, nullptr, "Ground", "GroundTile", {0.0f, kit::kGroundTileY, 0.0f}, kit::kOrderGround);

  // The cat in the bottom-left corner, in the saved outfit; its box is the purr area.
  auto& cat = kit::AddSpriteObject(scene, nullptr, "MenuCat", "CatSprites_NoEar_0", {kMenuCatX, kit::kGroundTop, 0.0f},
                                   kit::kOrderCat);
  auto& ear = kit::AddSpriteObject(scene, &cat, "MenuCatEar", "CatEar", {}, kit::kOrderCat + 1);
  auto& hat = kit::AddSpriteObject(scene, &cat, "MenuCatHat", "", {}, kit::kOrderCat + 2);
  auto& neckwear = kit::AddSpriteObject(scene, &cat, "MenuCatNeckwear", "", {}, kit::kOrderCat + 3);
  hat.SetActive(false);
  neckwear.SetActive(false);
  auto& anchors = cat.Add<CatOutfitAnchors>();
  anchors.ear = &ear;
  anchors.hat = &hat;
  anchors.neckwear = &neckwear;
  auto& outfit = cat.Add<CustomizationSpriteChanger>();
  outfit.customHat = &hat;
  outfit.customNeckwear = &neckwear;
  outfit.earSpriteRenderer = ear.Get<engine::SpriteRenderer>();
  outfit.dataControllerObj = m.data;
  for (const auto& [field, sprite] : OutfitSprites()) outfit.*field = kit::SpriteNamed(scene, sprite);
  cat.Add<MenuCatOutfit>();
  cat.SetTag(PlayPurrOnTap::kPurrAreaTag);
  auto& area = cat.Add<engine::BoxCollider2D>(kPurrAreaSize);
  area.SetOffset({0.0f, kPurrAreaSize.y * 0.5f});
  area.SetIsTrigger(true);
}

void BuildAudio(Menu& m) {
  engine::Scene& scene = *m.scene;
  engine::AudioSystem* audio = scene.engine().audio;
  auto clip = [audio](const char* name) { return audio ? audio->LoadClip(name) : nullptr; };

  auto& ui = scene.CreateObject("UIAudio");
  ui.Add<engine::AudioSource>().group = engine::AudioGroup::kEffects;
  auto& sounds = ui.Add<PlayOnClick>();
  sounds.dataControllerObj = m.data;
  sounds.clickSound = clip("Click");
  sounds.confirmSound = clip("Confirm");
  sounds.purrSound = clip("CatPurr");
  ui.Add<PlayPurrOnTap>();
  m.sounds = &sounds;
}

// The menu's music object; it also carries the volume sliders' component.
void BuildMusic(Menu& m) {
  engine::Scene& scene = *m.scene;
  auto& music = scene.CreateObject("MenuMusic");
  auto& source = music.Add<engine::AudioSource>();
  source.group = engine::AudioGroup::kMusic;
  source.loop = true;
  if (engine::AudioSystem* audio = scene.engine().audio) source.clip = audio->LoadClip("MusicMenu");
  music.Add<MusicController>().dataControllerObj = m.data;
  music.Add<MusicVolumeChanger>().dataControllerObj = m.data;
}

}  // namespace

void BuildMainMenu(engine::Scene& scene) {
  Menu m;
  m.scene = &scene;

  // Player data and the menu components that look partners up on it.
  auto& data = scene.CreateObject("DataController");
  m.data = &data;
  data.Add<DataController>();
  // The rewarded-video buttons need the advertising service started here too.
  data.Add<AdsInitialize>().testMode = config::kAdsTestMode;
  data.Add<LoadUIElements>();
  data.Add<CustomizeMenusController>();
  data.Add<CustomizeHatsController>();
  data.Add<CustomizeNeckwearController>();
  data.Add<AdsButton>();
  data.Add<AdsButtonCustomizationPanel>();
  data.Add<AboutPanelReward>();
  data.Add<TermsAgreeUpdater>();
  data.Add<LoadScene>();
  // The online side: reachability, the leaderboard (and the request hash),
  // its re-upload, usernames and the version check.
  data.Add<CheckInternetConnection>();
  data.Add<HighScoreDownloader>();
  data.Add<HighScoreUploaderBasic>();
  data.Add<CreateUserName>();
  data.Add<IsUpdated>();
  // Backups (the automatic one runs at every visit), import and treat codes.
  data.Add<DataBackup_Automatic>();
  data.Add<DataBackup_Manual>();
  data.Add<ValidateCode>();
  data.Add<DataImport>();
  data.Add<DataImport_CollectiblesCode>();

  BuildWorld(m);
  BuildAudio(m);
  BuildMusic(m);

  // The panels, one builder each (game/scenes/menu). Their drawing layers,
  // not the order they are built in, put them in front of each other; the
  // menu's buttons are made last so they can open the rest.
  menu::MenuBuild panels{&scene, &data, &engine::CreateCanvas(scene, "MenuCanvas").Object(), kit::PanelKit(m.sounds)};
  menu::BuildTitle(panels);
  menu::BuildRewardWindow(panels);
  menu::BuildShopPanel(panels);
  menu::BuildUnsavedChangesAlert(panels);
  menu::BuildSettingsPanel(panels);
  menu::BuildAboutPanel(panels);
  menu::BuildTermsPanel(panels);
  menu::BuildUsernamePanel(panels);
  menu::BuildLeaderboardPanel(panels);
  menu::BuildUpdateNotifier(panels);
  menu::BuildHomePanel(panels);
  menu::BuildImportPanel(panels);
  menu::BuildBackupPanel(panels);
  menu::BuildCodeEntryPanel(panels);
}

}  // namespace game::scenes
