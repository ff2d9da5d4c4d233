// The title screen: the title, the fish-treat counter with the rewarded-video
// button under it (top left, clear of the title and the sun), Play and "How
// to play" in the middle, shop, settings, leaderboard and about at the bottom
// right, and the connection status at the bottom.
#include <functional>
#include <string>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/AboutPanelReward.h"
#include "game/ads/AdsButton.h"
#include "game/online/HighScoreDownloader.h"
#include "game/outfits/CustomizeMenusController.h"
#include "game/scenes/Scenes.h"
#include "game/scenes/menu/MenuBuild.h"
#include "game/ui/LoadScene.h"
#include "game/ui/LoadUIElements.h"

namespace game::scenes::menu {
namespace {

using engine::Vec2;


// A round icon button with its caption under it, in a column of the row.
engine::Button& CaptionedIcon(MenuBuild& m, engine::SceneObject& row, const std::string& name,
                              const std::string& icon, const std::string& caption, std::function<void()> onClick,
                              float captionWidth = 170.0f) {
  auto& column = kit::Cluster<engine::VerticalLayoutGroup>(row, name + "Column", {0.5f, 0.5f}, {}, 0.0f);
  column.childAlignment = engine::ChildAlignment::kUpperCenter;
  auto& button = kit::IconButton(column.Object(), name, icon, 150.0f, {}, std::move(onClick), {0.5f, 0.5f});
  auto& label = kit::Text(column.Object(), name + "Caption", caption, 36.0f, {captionWidth, 52});
  label.bold = true;
  label.color = kit::kCream;
  return m.ui.WithSound(button);
}

// The counter and, under it, the video button: a gold pill with the video
// icon beside (not over) its caption, in dark text that reads on gold.
void BuildTreatCorner(MenuBuild& m, engine::SceneObject& menu) {
  auto& corner = kit::Cluster<engine::VerticalLayoutGroup>(menu, "TreatCorner", {0, 1}, {40, -36}, 16.0f);
  auto& counter = kit::Pill(corner.Object(), "CollectiblesPill", {360, 100});
  auto& counterText = kit::Text(counter, "CollectiblesText", "<sprite=0> 0", 56.0f, {330, 100});
  counterText.bold = true;

  auto& pill = kit::Pill(corner.Object(), "AdsButton", {360, 96}, {}, kit::kGold);
  auto& video = pill.Add<engine::Button>();
  auto& row = pill.Add<engine::HorizontalLayoutGroup>();
  row.spacing = 14;
  row.childAlignment = engine::ChildAlignment::kMiddleCenter;
  kit::Picture(pill, "AdsButtonIcon", "IconVideo", {64, 64});
  auto& caption = kit::Text(pill, "AdsButtonLabel", "Free +100 <sprite=0>", 36.0f, {240, 96});
  caption.bold = true;
  pill.SetActive(false);
  m.ui.WithSound(video);

  auto& ads = *m.data->Get<AdsButton>();
  ads.adButton = &video;
  ads.rewardWindow = m.reward.window.overlay;
  ads.rewardWindowHeader = m.reward.header;
  ads.rewardWindowBody = m.reward.body;
  m.data->Get<LoadUIElements>()->collectiblesTextObj = &counterText.Object();
}

}  // namespace

void BuildTitle(MenuBuild& m) {
  auto& title = kit::Cluster<engine::HorizontalLayoutGroup>(*m.canvas, "TitleText", {0.5f, 1.0f}, {0, -40}, 30.0f);
  title.childAlignment = engine::ChildAlignment::kMiddleCenter;
  kit::SetLayer(title.Object(), MenuLayer::kTitle);
  kit::Picture(title.Object(), "TitleCat", "GameTitleCat", {190, 190});
  auto& label = kit::Text(title.Object(), "TitleLabel", "Lunadrift", 130.0f, {650, 210});
  label.bold = true;
  m.title = &title.Object();
}

void BuildHomePanel(MenuBuild& m) {
  engine::RectTransform& group = engine::CreateUiObject(*m.canvas, "MainMenu");
  group.SetStretch();
  kit::SetLayer(group.Object(), MenuLayer::kHome);
  engine::SceneObject& menu = group.Object();
  // The keys move among the title screen's buttons; Enter with none focused plays.
  menu.Add<engine::FocusScope>();
  m.home = &menu;
  m.data->Get<CustomizeMenusController>()->mainMenu = &menu;
  BuildTreatCorner(m, menu);

  // Play and the tutorial, in the middle.
  engine::EngineContext& engine = m.scene->engine();
  auto& loader = *m.data->Get<LoadScene>();
  const int runIndex = engine.scenes ? engine.scenes->IndexOf(kMainScene).value_or(0) : 0;
  const int tutorialIndex = engine.scenes ? engine.scenes->IndexOf(kTutorialScene).value_or(0) : 0;
  auto& middle = kit::Cluster<engine::VerticalLayoutGroup>(menu, "MainButtons", {0.5f, 0.5f}, {0, -60}, 30.0f);
  middle.childAlignment = engine::ChildAlignment::kUpperCenter;
  auto& play = kit::TextButton(middle.Object(), "PlayButton", "Play", {620, 180}, {},
                               [&loader, runIndex] { loader.LoadByIndex(runIndex); });
  kit::Picture(play.Object(), "PlayIcon", "IconPlay", {110, 110}, {-200, 0});
  m.ui.WithSound(kit::MarkDefault(play), true);
  m.ui.WithSound(kit::TextButton(middle.Object(), "TutorialButton", "How to play", {460, 110}, {},
                                 [&loader, tutorialIndex] { loader.LoadByIndex(tutorialIndex); }, kit::kLeafDark));

  // Shop, settings and about, bottom right. Handlers keep plain pointers:
  // the builder's records are gone by the first click.
  auto& corner = kit::Cluster<engine::HorizontalLayoutGroup>(menu, "MenuCorner", {1, 0}, {-25, 44}, 10.0f);
  corner.childAlignment = engine::ChildAlignment::kLowerCenter;
  auto& shop = *m.data->Get<CustomizeMenusController>();
  engine::SceneObject* shopPanel = m.shop;
  engine::SceneObject* title = m.title;
  engine::SceneObject* settings = m.settings;
  engine::SceneObject* about = m.about;
  auto& gift = *m.data->Get<AboutPanelReward>();
  CaptionedIcon(m, corner.Object(), "ShopButton", "IconShop", "Shop", [shopPanel, &menu, title, &shop] {
    shopPanel->SetActive(true);
    menu.SetActive(false);
    title->SetActive(false);
    shop.HideSaveAlerts();
    shop.ResetPreview();
  });
  CaptionedIcon(m, corner.Object(), "SettingsButton", "IconSettings", "Settings",
                [settings] { settings->SetActive(true); });
  engine::SceneObject* leaderboard = m.leaderboard;
  auto& board = *m.data->Get<HighScoreDownloader>();
  CaptionedIcon(
      m, corner.Object(), "LeaderboardButton", "IconTrophy", "Leaderboard",
      [leaderboard, &board] {
        leaderboard->SetActive(true);
        board.CallGetScores();
      },
      260.0f);
  CaptionedIcon(m, corner.Object(), "AboutButton", "IconInfo", "About", [about, &gift] {
    about->SetActive(true);
    gift.ShowHideRewardPanel();
  });

  // Connection status, filled by the online checks: bottom left, under the
  // cat and clear of the corner buttons, two lines for the long messages.
  auto& status = kit::Text(menu, "InternetResults", "", 34.0f, {1040, 100}, {40, 24}, {0.0f, 0.0f});
  status.color = kit::kCream;
  status.align = engine::HorizontalAlign::kLeft;
  status.verticalAlign = engine::VerticalAlign::kBottom;
  m.data->Get<LoadUIElements>()->internetResults = &status;
}

}  // namespace game::scenes::menu
