// "MainMenu": the title screen over the garden, with the fish-treat counter,
// Play and Tutorial, the outfit shop, the settings (two volume sliders), the
// about panel with its one-time gift, the rewarded-video button, the terms
// window, the menu music and the cat in the corner that purrs when tapped.
//
// The player-data object ("DataController") carries the record and every
// menu component that looks its partners up on its own object: the counter,
// the shop and its two tabs, the video buttons, the about gift and the terms.
#include <array>
#include <functional>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/Config.h"
#include "game/ads/AboutPanelReward.h"
#include "game/ads/AdsButton.h"
#include "game/ads/AdsButtonCustomizationPanel.h"
#include "game/ads/AdsInitialize.h"
#include "game/cat/CatOutfitAnchors.h"
#include "game/data/DataController.h"
#include "game/data/ItemTable.h"
#include "game/outfits/CustomizeHatsController.h"
#include "game/outfits/CustomizeMenusController.h"
#include "game/outfits/CustomizationSpriteChanger.h"
#include "game/outfits/CustomizeNeckwearController.h"
#include "game/outfits/MenuCatOutfit.h"
#include "game/outfits/OutfitPreviewPicture.h"
#include "game/outfits/ShopTabButtons.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/Scenes.h"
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

// The version of the terms text below; agreeing stores it.
constexpr int kTermsVersion = 1;
constexpr const char* kTermsText =
    "Lunadrift is free to play. By tapping \"I agree\" you accept that:\n"
    "- Your progress, outfits and fish treats are kept on this device.\n"
    "- Backups you ask for, your username and your scores are kept on\n  our score server so that you can restore "
    "them and appear on the\n  leaderboards. Usernames must be kind; unkind ones are removed.\n"
    "- Optional videos can be watched for fish treats. Fish treats and\n  outfits have no money value and cannot be "
    "traded or refunded.\n"
    "- The game is offered as it is; we do our best to keep it running\n  and your progress safe.";

// The preview cat in the shop: canvas pixels per world unit of its sprite
// (the 3-unit preview frame is drawn 480 pixels tall).
constexpr float kPreviewPixelsPerUnit = 160.0f;
// Item pictures are drawn for the run cat; the preview cat is twice as big.
constexpr float kPreviewItemScale = 2.0f;

// The cat in the corner: where it sits and the tap area around it.
constexpr float kMenuCatX = -5.3f;
constexpr Vec2 kPurrAreaSize{2.2f, 1.6f};

// Everything the builder wires between its parts.
struct Menu {
  engine::Scene* scene = nullptr;
  engine::SceneObject* data = nullptr;
  engine::SceneObject* canvas = nullptr;
  PlayOnClick* sounds = nullptr;
  engine::SceneObject* mainMenu = nullptr;
  engine::SceneObject* title = nullptr;
  engine::Label* counter = nullptr;
  engine::SceneObject* rewardWindow = nullptr;
  engine::Label* rewardHeader = nullptr;
  engine::Label* rewardBody = nullptr;
};

// Adds the click (or confirm) sound to a button's handlers.
engine::Button& WithSound(engine::Button& button, PlayOnClick& sounds, bool confirm = false) {
  PlayOnClick* s = &sounds;
  button.AddListener([s, confirm] {
    if (confirm) {
      s->PlayConfirm();
    } else {
      s->PlayClick();
    }
  });
  return button;
}

void SetPivot(engine::SceneObject& o, Vec2 pivot) { o.Get<engine::RectTransform>()->pivot = pivot; }

// A full-screen dimmed window with a cream box, hidden until opened.
engine::SceneObject& Window(engine::SceneObject& parent, const std::string& name, Vec2 size,
                            engine::SceneObject*& box) {
  auto& overlay = kit::Overlay(parent, name);
  box = &kit::Panel(overlay, name + "Box", size);
  overlay.SetActive(false);
  return overlay;
}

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
MusicVolumeChanger& BuildMusic(Menu& m) {
  engine::Scene& scene = *m.scene;
  auto& music = scene.CreateObject("MenuMusic");
  auto& source = music.Add<engine::AudioSource>();
  source.group = engine::AudioGroup::kMusic;
  source.loop = true;
  if (engine::AudioSystem* audio = scene.engine().audio) source.clip = audio->LoadClip("MusicMenu");
  music.Add<MusicController>().dataControllerObj = m.data;
  auto& changer = music.Add<MusicVolumeChanger>();
  changer.dataControllerObj = m.data;
  return changer;
}

void BuildTitle(Menu& m) {
  engine::RectTransform& rt = engine::CreateUiObject(*m.canvas, "TitleText");
  rt.SetAnchored({0.5f, 1.0f}, {1400, 260}, {0, -40});
  kit::Picture(rt.Object(), "TitleCat", "GameTitleCat", {230, 230}, {-430, 0});
  auto& title = kit::Text(rt.Object(), "TitleLabel", "Lunadrift", 150.0f, {900, 230}, {110, 0});
  title.bold = true;
  title.color = kit::kInk;
  m.title = &rt.Object();
}

// A round icon button with a caption under it.
engine::Button& CaptionedIcon(Menu& m, engine::SceneObject& parent, const std::string& name, const std::string& icon,
                              const std::string& caption, Vec2 offset, std::function<void()> onClick) {
  auto& button = kit::IconButton(parent, name, icon, 150.0f, offset, std::move(onClick), {1.0f, 0.0f});
  SetPivot(button.Object(), {0.5f, 0.5f});
  auto& label = kit::Text(parent, name + "Caption", caption, 36.0f, {240, 60}, {offset.x, offset.y - 110}, {1.0f, 0.0f});
  SetPivot(label.Object(), {0.5f, 0.5f});
  label.bold = true;
  label.color = kit::kCream;
  return WithSound(button, *m.sounds);
}

struct MenuPanels {
  engine::SceneObject* shop = nullptr;
  engine::SceneObject* settings = nullptr;
  engine::SceneObject* about = nullptr;
};

void BuildMainButtons(Menu& m, MenuPanels& panels, CustomizeMenusController& shop, AboutPanelReward& gift,
                      AdsButton& adsButton) {
  engine::RectTransform& group = engine::CreateUiObject(*m.canvas, "MainMenu");
  group.SetStretch();
  engine::SceneObject& menu = group.Object();
  m.mainMenu = &menu;

  // Fish-treat counter, top right, with the rewarded-video button below it.
  auto& counter = kit::Pill(menu, "CollectiblesPill", {360, 110}, {-50, -50}, kit::kCream, {1.0f, 1.0f});
  m.counter = &kit::Text(counter, "CollectiblesText", "<sprite=0> 0", 56.0f, {320, 100});
  m.counter->bold = true;

  engine::Button& video = kit::TextButton(menu, "AdsButton", "+100 <sprite=0>", {360, 100}, {-50, -180}, nullptr,
                                          kit::kGold, {1.0f, 1.0f});
  auto* videoLabel = video.Object().GetInChildren<engine::Label>();
  videoLabel->SetText("    Free +100 <sprite=0>");
  videoLabel->fontSize = 38.0f;
  kit::Picture(video.Object(), "AdsButtonIcon", "IconVideo", {76, 76}, {34, 0}, {0.0f, 0.5f});
  video.Object().SetActive(false);
  WithSound(video, *m.sounds);
  adsButton.adButton = &video;

  engine::EngineContext& engine = m.scene->engine();
  auto& loader = *m.data->Get<LoadScene>();
  const int runIndex = engine.scenes ? engine.scenes->IndexOf(kMainScene).value_or(0) : 0;
  const int tutorialIndex = engine.scenes ? engine.scenes->IndexOf(kTutorialScene).value_or(0) : 0;
  auto& play = kit::TextButton(menu, "PlayButton", "Play", {620, 180}, {0, 10},
                               [&loader, runIndex] { loader.LoadByIndex(runIndex); });
  kit::Picture(play.Object(), "PlayIcon", "IconPlay", {110, 110}, {-200, 0});
  WithSound(play, *m.sounds, true);
  WithSound(kit::TextButton(menu, "TutorialButton", "How to play", {460, 110}, {0, -165},
                            [&loader, tutorialIndex] { loader.LoadByIndex(tutorialIndex); }, kit::kLeafDark),
            *m.sounds);

  // Shop, settings and about, bottom right.
  // Handlers keep plain pointers: the builder's own records are gone by the first click.
  engine::SceneObject* shopPanel = panels.shop;
  engine::SceneObject* title = m.title;
  engine::SceneObject* settings = panels.settings;
  engine::SceneObject* about = panels.about;
  CaptionedIcon(m, menu, "ShopButton", "IconShop", "Shop", {-470, 190}, [shopPanel, &menu, title, &shop] {
    shopPanel->SetActive(true);
    menu.SetActive(false);
    title->SetActive(false);
    shop.HideSaveAlerts();
    shop.ResetPreview();
  });
  CaptionedIcon(m, menu, "SettingsButton", "IconSettings", "Settings", {-290, 190},
                [settings] { settings->SetActive(true); });
  CaptionedIcon(m, menu, "AboutButton", "IconInfo", "About", {-110, 190}, [about, &gift] {
    about->SetActive(true);
    gift.ShowHideRewardPanel();
  });

  // Connection status, filled by the online checks.
  auto& status = kit::Text(menu, "InternetResults", "", 34.0f, {900, 60}, {0, 30}, {0.5f, 0.0f});
  status.color = kit::kCream;
  m.data->Get<LoadUIElements>()->internetResults = &status;
}

void BuildSettings(Menu& m, MenuPanels& panels, MusicVolumeChanger& volumes) {
  engine::SceneObject* box = nullptr;
  auto& panel = Window(*m.canvas, "SettingsPanel", {1080, 640}, box);
  panels.settings = &panel;
  kit::Text(*box, "SettingsTitle", "Settings", 84.0f, {900, 130}, {0, -40}, {0.5f, 1.0f}).bold = true;

  auto row = [&](const std::string& name, const std::string& icon, const std::string& caption, float y) {
    auto& badge = kit::Pill(*box, name + "Badge", {110, 110}, {-400, y}, kit::kLeaf);
    kit::Picture(badge, name + "Icon", icon, {72, 72});
    auto& label = kit::Text(*box, name + "Label", caption, 46.0f, {300, 80}, {-180, y});
    label.align = engine::HorizontalAlign::kLeft;
    return &kit::SliderBar(*box, name + "Slider", {400, 70}, {240, y});
  };
  engine::Slider* music = row("Music", "IconMusic", "Music", 90);
  engine::Slider* effects = row("Effects", "IconSound", "Sounds", -70);
  music->SetValueWithoutNotify(1.0f);
  effects->SetValueWithoutNotify(1.0f);
  music->onValueChanged.AddListener([&volumes](float) { volumes.UpdateMusicVolume(); });
  effects->onValueChanged.AddListener([&volumes](float) { volumes.UpdateSFXVolume(); });
  volumes.musicVolumeSlider = music;
  volumes.sfxVolumeSlider = effects;

  WithSound(kit::TextButton(*box, "SettingsDone", "Done", {360, 120}, {0, -230}, [&panel] { panel.SetActive(false); }),
            *m.sounds);
}

void BuildAbout(Menu& m, MenuPanels& panels, AboutPanelReward& gift) {
  engine::SceneObject* box = nullptr;
  auto& panel = Window(*m.canvas, "AboutPanel", {1240, 860}, box);
  panels.about = &panel;
  kit::Text(*box, "AboutTitle", "About", 84.0f, {1000, 130}, {0, -40}, {0.5f, 1.0f}).bold = true;
  kit::Text(*box, "AboutBody",
            "A ginger cat, a sunny garden and all the fish treats\nit can find. Tap to jump (twice in the air), swipe "
            "down\nto duck, and dress up in the outfit shop.\n\nVersion " +
                std::string(config::kAppVersion),
            40.0f, {1120, 300}, {0, 120});

  // The one-time gift.
  auto& offer = kit::Panel(*box, "RewardPanel", {1000, 210}, {0, -135}, kit::kGold, 40.0f);
  auto& offerText = kit::Text(offer, "RewardOffer", "A welcome gift for you:\n<b>250 <sprite=0></b>", 44.0f,
                              {560, 180}, {-180, 0});
  offerText.color = kit::kInk;
  WithSound(kit::TextButton(offer, "ClaimButton", "Claim", {300, 120}, {300, 0},
                            [&gift] {
                              gift.ClaimReward();
                              // The offer goes at once, so it cannot be claimed twice.
                              gift.ShowHideRewardPanel();
                            }),
            *m.sounds, true);
  offer.SetActive(false);
  gift.rewardPanel = &offer;

  WithSound(kit::TextButton(*box, "AboutDone", "Done", {360, 120}, {0, -345}, [&panel] { panel.SetActive(false); }),
            *m.sounds);

  engine::SceneObject* resultBox = nullptr;
  auto& result = Window(panel, "RewardResultWindow", {860, 460}, resultBox);
  kit::Text(*resultBox, "RewardResultTitle", "Enjoy!", 80.0f, {760, 120}, {0, -40}, {0.5f, 1.0f}).bold = true;
  kit::Text(*resultBox, "RewardResultBody", "250 <sprite=0> were added\nto your fish treats.", 46.0f, {760, 150},
            {0, 10});
  WithSound(kit::TextButton(*resultBox, "RewardResultOk", "OK", {300, 120}, {0, -150},
                            [&result] { result.SetActive(false); }),
            *m.sounds);
  gift.rewardResultWindow = &result;
}

// The reward window of the two video buttons, in front of the shop too.
void BuildRewardWindow(Menu& m) {
  engine::SceneObject* box = nullptr;
  auto& window = Window(*m.canvas, "RewardWindow", {1080, 620}, box);
  m.rewardHeader = &kit::Text(*box, "RewardWindowHeader", "", 72.0f, {980, 120}, {0, -50}, {0.5f, 1.0f});
  m.rewardHeader->bold = true;
  m.rewardBody = &kit::Text(*box, "RewardWindowBody", "", 38.0f, {940, 240}, {0, 20});
  WithSound(kit::TextButton(*box, "RewardWindowOk", "OK", {300, 120}, {0, -200}, [&window] { window.SetActive(false); }),
            *m.sounds);
  m.rewardWindow = &window;
}

void BuildTerms(Menu& m, TermsAgreeUpdater& terms) {
  engine::SceneObject* box = nullptr;
  auto& panel = Window(*m.canvas, "TermsPanel", {1500, 940}, box);
  kit::Text(*box, "TermsTitle", "Before you play", 80.0f, {1300, 120}, {0, -40}, {0.5f, 1.0f}).bold = true;
  auto& body = kit::Text(*box, "TermsBody", kTermsText, 36.0f, {1380, 560}, {0, 40});
  body.align = engine::HorizontalAlign::kLeft;
  auto& version = kit::Text(*box, "TermsVersion", "Terms version " + std::to_string(kTermsVersion), 30.0f,
                            {600, 50}, {0, -290});
  version.color = kit::kLeafDark;
  WithSound(kit::TextButton(*box, "AgreeButton", "I agree", {420, 120}, {0, -380},
                            [&terms, &panel] {
                              terms.AgreeToTerms(kTermsVersion);
                              panel.SetActive(false);
                            }),
            *m.sounds, true);
  // Shown by TermsAgreeUpdater before the first frame when never agreed.
  panel.SetActive(true);
  terms.termsPanel = &panel;
}

// --- The outfit shop ---

constexpr int kGridColumns = 4;
constexpr Vec2 kCellSize{250, 220};
constexpr Vec2 kCellStep{275, 240};

// One item button of a tab page. Returns its pieces for the tab's fields.
struct Cell {
  engine::SceneObject* pawPrint = nullptr;
  engine::SceneObject* costTextObj = nullptr;
  engine::SceneObject* purchased = nullptr;
  engine::SceneObject* unpurchased = nullptr;
};

Cell BuildCell(Menu& m, engine::SceneObject& page, int index, const std::string& id, const std::string& sprite,
               std::function<void()> onClick) {
  const int col = index % kGridColumns;
  const int row = index / kGridColumns;
  const Vec2 at{(static_cast<float>(col) - 1.5f) * kCellStep.x, (1.0f - static_cast<float>(row)) * kCellStep.y};
  const std::string name = "Item_" + (id.empty() ? std::string("none") : id);
  engine::RectTransform& rt = engine::CreateUiObject(page, name);
  rt.SetCentered(kCellSize, at);
  auto& bg = rt.Object().Add<engine::Image>();
  bg.color = engine::Color::Hex(0xFFFBF3);
  bg.cornerRadius = 30.0f;
  auto& button = rt.Object().Add<engine::Button>();
  button.AddListener(std::move(onClick));
  WithSound(button, *m.sounds);

  Cell cell;
  if (id.empty()) {
    kit::Text(rt.Object(), name + "None", "None", 48.0f, {220, 120}, {0, 20}).color = kit::kLeafDark;
  } else {
    kit::Picture(rt.Object(), name + "Picture", sprite, {190, 130}, {0, 25});
    auto& owned = kit::Text(rt.Object(), name + "Owned", "Owned", 34.0f, {220, 56}, {0, -74});
    owned.color = kit::kLeafDark;
    owned.bold = true;
    cell.purchased = &owned.Object();
    engine::RectTransform& price = engine::CreateUiObject(rt.Object(), name + "Unpurchased");
    price.SetStretch();
    cell.unpurchased = &price.Object();
    auto& cost = kit::Text(price.Object(), name + "CostText", "", 36.0f, {230, 56}, {0, -74});
    cost.bold = true;
    cell.costTextObj = &cost.Object();
    kit::Picture(price.Object(), name + "Lock", "IconLock", {46, 46}, {-14, -14}, {1.0f, 1.0f});
  }
  auto& paw = kit::Picture(rt.Object(), name + "PawPrint", "PawPrint", {70, 70}, {14, -14}, {0.0f, 1.0f});
  paw.Object().SetActive(false);
  cell.pawPrint = &paw.Object();
  return cell;
}

// A tab page: an opaque sheet (so the page in front hides the other) with its grid.
engine::SceneObject& TabPage(engine::SceneObject& tabs, const std::string& name) {
  engine::RectTransform& rt = engine::CreateUiObject(tabs, name);
  rt.SetStretch();
  auto& img = rt.Object().Add<engine::Image>();
  img.color = engine::Color::Hex(0xF6E7CC);
  img.cornerRadius = 36.0f;
  return rt.Object();
}

// The hat and neckwear pages, wired into their tab controllers.
template <class Tab>
void BuildTab(Menu& m, engine::SceneObject& page, Tab& tab, const std::array<ItemInfo, 11>& items,
              const std::string& spritePrefix, engine::SceneObject*& noItemPawPrint,
              const std::function<void(std::string)>& preview) {
  engine::Scene& scene = *m.scene;
  const auto& slots = Tab::ItemSlots();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string id(items[i].id);
    const std::string sprite = spritePrefix + id;
    Cell cell = BuildCell(m, page, static_cast<int>(i), id, sprite, [preview, id] { preview(id); });
    if (i == 0) {
      noItemPawPrint = cell.pawPrint;
      continue;
    }
    const auto& slot = slots[i - 1];
    tab.*slot.sprite = kit::SpriteNamed(scene, sprite);
    tab.*slot.pawPrint = cell.pawPrint;
    tab.*slot.costTextObj = cell.costTextObj;
    tab.*slot.purchasedDisplay = cell.purchased;
    tab.*slot.unpurchasedDisplay = cell.unpurchased;
  }
}

// A preview picture placed at one of the preview cat's anchors.
engine::Image& PreviewPart(Menu& m, engine::SceneObject& cat, const std::string& name, const std::string& sprite,
                           const char* anchor, float scale) {
  engine::RectTransform& rt = engine::CreateUiObject(cat, name);
  const engine::Sprite* body = kit::SpriteNamed(*m.scene, "CatPreview");
  const engine::Vec2* at = body ? body->FindAnchor(anchor) : nullptr;
  // Anchored at the cat's pivot (the bottom centre of its frame).
  const Vec2 catPivot = body ? body->pivot : Vec2{0.5f, 0.0f};
  rt.anchorMin = rt.anchorMax = catPivot;
  rt.anchoredPosition = at ? *at * kPreviewPixelsPerUnit : Vec2{};
  auto& img = rt.Object().Add<engine::Image>();
  img.SetSprite(sprite);
  img.preserveAspect = true;
  img.raycastTarget = false;
  auto& fit = rt.Object().Add<OutfitPreviewPicture>();
  fit.canvasPixelsPerUnit = kPreviewPixelsPerUnit;
  fit.scale = scale;
  if (const engine::Sprite* s = kit::SpriteNamed(*m.scene, sprite)) {
    OutfitPreviewPicture::Fit(rt, *s, kPreviewPixelsPerUnit, scale);
  }
  return img;
}

void BuildShop(Menu& m, MenuPanels& panels, CustomizeMenusController& shop, CustomizeHatsController& hats,
               CustomizeNeckwearController& necks, AdsButtonCustomizationPanel& shopVideo) {
  auto& overlay = kit::Overlay(*m.canvas, "CustomizationPanel");
  auto& box = kit::Panel(overlay, "ShopBox", {1820, 1020});
  panels.shop = &overlay;

  auto& title = kit::Text(box, "ShopTitle", "Outfit shop", 76.0f, {600, 110}, {60, -30}, {0.0f, 1.0f});
  title.bold = true;
  title.align = engine::HorizontalAlign::kLeft;

  // Balance and the shop's video button, top right.
  auto& balance = kit::Pill(box, "ShopCollectibles", {330, 100}, {-230, -35}, engine::Color::Hex(0xF6E7CC),
                            {1.0f, 1.0f});
  kit::Text(balance, "ShopCollectiblesText", "<sprite=0> 0", 52.0f, {300, 90}).bold = true;
  auto& video = kit::IconButton(box, "ShopAdsButton", "IconVideo", 100.0f, {-110, -35}, nullptr, {1.0f, 1.0f},
                                kit::kGold);
  video.Object().SetActive(false);
  WithSound(video, *m.sounds);
  shopVideo.adButton = &video;
  shopVideo.rewardWindow = m.rewardWindow;
  shopVideo.rewardWindowHeader = m.rewardHeader;
  shopVideo.rewardWindowBody = m.rewardBody;

  // The preview stage on the left.
  auto& stage = kit::Panel(box, "PreviewStage", {560, 600}, {-590, 40}, kit::kSky, 44.0f);
  auto& grass = kit::Pill(stage, "PreviewGrass", {560, 110}, {0, 0}, kit::kLeaf, {0.5f, 0.0f});
  grass.Get<engine::Image>()->cornerRadius = 44.0f;
  engine::RectTransform& catRt = engine::CreateUiObject(stage, "CatPreview");
  const engine::Sprite* catSprite = kit::SpriteNamed(*m.scene, "CatPreview");
  catRt.SetAnchored({0.5f, 0.0f}, {480, 480}, {0, 60});
  if (catSprite) OutfitPreviewPicture::Fit(catRt, *catSprite, kPreviewPixelsPerUnit, 1.0f);
  auto& catImage = catRt.Object().Add<engine::Image>();
  catImage.SetSprite("CatPreview");
  catImage.preserveAspect = true;
  catImage.raycastTarget = false;
  engine::SceneObject& cat = catRt.Object();
  auto& ear = PreviewPart(m, cat, "CatPreviewEar", "CatPreviewEar", "ear", 1.0f);
  auto& hatPicture = PreviewPart(m, cat, "PreviewHat", "", "hat", kPreviewItemScale);
  auto& neckPicture = PreviewPart(m, cat, "PreviewNeckwear", "", "neck", kPreviewItemScale);
  hatPicture.Object().SetActive(false);
  neckPicture.Object().SetActive(false);
  hats.previewHat = &hatPicture.Object();
  hats.catEar = &ear.Object();
  necks.previewNeckwear = &neckPicture.Object();

  // Save, and its two messages above it.
  WithSound(kit::TextButton(box, "SaveButton", "Save", {400, 120}, {-590, -420}, [&shop] { shop.SaveClothes(); }),
            *m.sounds, true);
  auto& saved = kit::Pill(box, "SaveSuccessful", {540, 84}, {-590, -312}, kit::kLeafDark);
  auto& savedText = kit::Text(saved, "SaveSuccessfulText", "Saved! Looking sharp.", 40.0f, {520, 80});
  savedText.color = kit::kCream;
  savedText.bold = true;
  auto& failed = kit::Pill(box, "SaveFailed", {540, 84}, {-590, -312}, kit::kTerracotta);
  auto& failedText = kit::Text(failed, "SaveFailedText", "Not enough fish treats!", 40.0f, {520, 80});
  failedText.color = kit::kCream;
  failedText.bold = true;
  saved.SetActive(false);
  failed.SetActive(false);

  // Tab buttons and the two pages, drawn in front of each other by sibling order.
  auto& hatsButton = kit::TextButton(box, "HatsTabButton", "Hats", {300, 96}, {-100, 340},
                                     [&shop] {
                                       shop.HideSaveAlerts();
                                       shop.ChangeTab(1);
                                     });
  auto& necksButton = kit::TextButton(box, "NeckwearTabButton", "Neckwear", {300, 96}, {220, 340},
                                      [&shop] {
                                        shop.HideSaveAlerts();
                                        shop.ChangeTab(2);
                                      });
  WithSound(hatsButton, *m.sounds);
  WithSound(necksButton, *m.sounds);
  auto& tabLook = box.Add<ShopTabButtons>();
  tabLook.shop = &shop;
  tabLook.hatsButton = hatsButton.Object().Get<engine::Image>();
  tabLook.neckwearButton = necksButton.Object().Get<engine::Image>();
  engine::RectTransform& tabs = engine::CreateUiObject(box, "Tabs");
  tabs.SetCentered({1140, 720}, {290, -100});
  auto& neckPage = TabPage(tabs.Object(), "NeckTabPanel");
  auto& hatPage = TabPage(tabs.Object(), "HatTabPanel");  // later sibling: in front at first
  BuildTab(m, hatPage, hats, kHatItems, "Hat_", hats.noHatPawPrint, [&shop, &hats](const std::string& id) {
    shop.HideSaveAlerts();
    hats.PreviewHat(id);
  });
  BuildTab(m, neckPage, necks, kNeckwearItems, "Neck_", necks.noNeckwearPawPrint,
           [&shop, &necks](const std::string& id) {
             shop.HideSaveAlerts();
             necks.PreviewNeckwear(id);
           });

  // Close, at the box's corner.
  WithSound(kit::IconButton(box, "CloseShopButton", "IconClose", 110.0f, {-20, -20},
                            [&shop] { shop.CloseCustomizationPanel(); }, {1.0f, 1.0f}, kit::kTerracotta),
            *m.sounds);

  // The unsaved-changes alert, over the shop.
  auto& alert = kit::Overlay(*m.canvas, "UnsavedChangesAlert");
  auto& alertBox = kit::Panel(alert, "UnsavedChangesAlertPanel", {1080, 620});
  // First label of the panel: the cost line.
  auto& cost = kit::Text(alertBox, "UnsavedChangesCost", "", 52.0f, {900, 90}, {0, 20});
  cost.bold = true;
  kit::Text(alertBox, "UnsavedChangesTitle", "Unsaved changes", 72.0f, {940, 110}, {0, -40}, {0.5f, 1.0f}).bold =
      true;
  kit::Text(alertBox, "UnsavedChangesBody", "Your new look is not saved yet.", 42.0f, {940, 70}, {0, 110});
  auto& revertClose = kit::TextButton(alertBox, "RevertButtonClose", "Discard", {440, 120}, {-240, -190},
                                      [&shop, &alert] {
                                        shop.ResetPreview();
                                        alert.SetActive(false);
                                        shop.CloseCustomizationPanel();
                                      },
                                      kit::kTerracotta);
  auto& revertTab = kit::TextButton(alertBox, "RevertButtonTabChange", "Discard", {440, 120}, {-240, -190},
                                    [&shop, &alert] {
                                      shop.ResetPreview();
                                      alert.SetActive(false);
                                      shop.RevertChangeTab();
                                    },
                                    kit::kTerracotta);
  auto& keep = kit::TextButton(alertBox, "KeepShoppingButton", "Keep shopping", {440, 120}, {240, -190},
                               [&alert] { alert.SetActive(false); });
  WithSound(revertClose, *m.sounds);
  WithSound(revertTab, *m.sounds);
  WithSound(keep, *m.sounds);
  keep.Object().GetInChildren<engine::Label>()->fontSize = 44.0f;
  alert.SetActive(false);
  overlay.SetActive(false);

  shop.customizationPanel = &overlay;
  shop.hatTabPanel = &hatPage;
  shop.neckTabPanel = &neckPage;
  shop.saveFailed = &failed;
  shop.saveSuccessful = &saved;
  shop.unsavedChangesAlertPanel = &alertBox;
  shop.unsavedChangesAlertOverlay = &alert;
  shop.titleText = m.title;
  shop.collectiblesGameObj = &balance;
  shop.revertButtonClose = &revertClose.Object();
  shop.revertButtonTabChange = &revertTab.Object();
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
  auto& labels = data.Add<LoadUIElements>();
  auto& shop = data.Add<CustomizeMenusController>();
  auto& hats = data.Add<CustomizeHatsController>();
  auto& necks = data.Add<CustomizeNeckwearController>();
  auto& video = data.Add<AdsButton>();
  auto& shopVideo = data.Add<AdsButtonCustomizationPanel>();
  auto& gift = data.Add<AboutPanelReward>();
  auto& terms = data.Add<TermsAgreeUpdater>();
  data.Add<LoadScene>();

  BuildWorld(m);
  BuildAudio(m);
  MusicVolumeChanger& volumes = BuildMusic(m);

  engine::Canvas& canvas = engine::CreateCanvas(scene, "MenuCanvas");
  m.canvas = &canvas.Object();
  MenuPanels panels;
  // The panels are made first so the menu's buttons can open them; the title
  // and the menu then move to the back. Back to front: title, menu, shop,
  // settings, about, video result, terms.
  BuildTitle(m);
  BuildRewardWindow(m);
  BuildShop(m, panels, shop, hats, necks, shopVideo);
  BuildSettings(m, panels, volumes);
  BuildAbout(m, panels, gift);
  BuildTerms(m, terms);
  BuildMainButtons(m, panels, shop, gift, video);
  shop.mainMenu = m.mainMenu;
  const std::array<const char*, 8> order = {"TitleText",   "MainMenu",   "CustomizationPanel", "UnsavedChangesAlert",
                                            "SettingsPanel", "AboutPanel", "RewardWindow",       "TermsPanel"};
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (engine::SceneObject* o = m.canvas->FindChild(order[i])) o->SetSiblingIndex(static_cast<int>(i));
  }

  labels.collectiblesTextObj = &m.counter->Object();
  video.rewardWindow = m.rewardWindow;
  video.rewardWindowHeader = m.rewardHeader;
  video.rewardWindowBody = m.rewardBody;
}

}  // namespace game::scenes
