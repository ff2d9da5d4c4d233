// The leaderboard screen: ten places at a time in three columns (rank,
// username, score) under bold headings, the total with the previous and
// next page buttons beside it, and the player's status line with its retry
// and change-username buttons (or, without a username, the button that
// creates one). Opened by the home panel's Leaderboard button, which loads
// the first page. Once the player's rank is known, "My rank" beside the
// total jumps to the page holding it.
#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/HighScoreUploaderBasic.h"
#include "game/scenes/menu/MenuBuild.h"
#include "game/ui/FitLabelHeight.h"

namespace game::scenes::menu {
namespace {

// A heading, its spacer and ten places fill the columns' height.
constexpr float kColumnFont = 36.0f;
constexpr float kColumnsHeight = 520.0f;
constexpr engine::Vec2 kPageButton{300, 104};
constexpr engine::Color kStatusColor = engine::Color::Hex(0xF6E7CC);

engine::Label& Column(engine::SceneObject& row, const std::string& name, float width, engine::HorizontalAlign align) {
  engine::Label& label = kit::Text(row, name, "", kColumnFont, {width, kColumnsHeight});
  label.align = align;
  label.verticalAlign = engine::VerticalAlign::kTop;
  return label;
}

// A page button in a slot of its own size, so the total between the two
// stays put while either is hidden.
engine::SceneObject& PageSlot(engine::SceneObject& row, const std::string& name) {
  engine::RectTransform& slot = engine::CreateUiObject(row, name + "Slot");
  slot.sizeDelta = kPageButton;
  return slot.Object();
}

engine::Button& PageButton(MenuBuild& m, engine::SceneObject& slot, const std::string& name,
                           const std::string& caption, std::function<void()> onClick) {
  engine::Button& button = kit::TextButton(slot, name, caption, kPageButton, {}, std::move(onClick), kit::kLeafDark);
  button.Object().SetActive(false);
  return m.ui.WithSound(button);
}

}  // namespace

void BuildLeaderboardPanel(MenuBuild& m) {
  auto& board = *m.data->Get<HighScoreDownloader>();
  auto& reupload = *m.data->Get<HighScoreUploaderBasic>();
  const kit::Window w = m.ui.MakeWindow(*m.canvas, "LeaderboardPanel", MenuLayer::kLeaderboard, 1500);
  m.leaderboard = w.overlay;
  m.ui.CloseButton(*w.box, "LeaderboardCloseButton", [o = w.overlay] { o->SetActive(false); });
  m.ui.Title(*w.box, "LeaderboardTitle", "Leaderboard", 68.0f);

  engine::RectTransform& columns = engine::CreateUiObject(*w.box, "LeaderboardColumns");
  columns.sizeDelta = {0, kColumnsHeight};
  auto& columnRow = columns.Object().Add<engine::HorizontalLayoutGroup>();
  columnRow.spacing = 40.0f;
  columnRow.childAlignment = engine::ChildAlignment::kUpperCenter;
  engine::Label& ranks = Column(columns.Object(), "LeaderboardRankText", 170, engine::HorizontalAlign::kCenter);
  engine::Label& names = Column(columns.Object(), "LeaderboardUsernameText", 820, engine::HorizontalAlign::kLeft);
  engine::Label& scores = Column(columns.Object(), "LeaderboardScoreText", 280, engine::HorizontalAlign::kRight);

  engine::SceneObject& paging = m.ui.Buttons(*w.box, "LeaderboardPaging", 24.0f);
  engine::Button& prev = PageButton(m, PageSlot(paging, "LeaderboardPrevButton"), "LeaderboardPrevButton", "Previous",
                                    [&board] { board.PrevPageGetScores(); });
  engine::Label& total = kit::Text(paging, "LeaderboardTotalScoresText", "", 38.0f, {420, kPageButton.y});
  total.bold = true;
  // The page holding the player's own rank, once the status line knows it.
  engine::Button& myRank = PageButton(m, PageSlot(paging, "LeaderboardMyRankButton"), "LeaderboardMyRankButton",
                                      "My rank", [&board] { board.MyRankGetScores(); });
  // After a page failed, its try-again stands where Next was.
  engine::SceneObject& nextSlot = PageSlot(paging, "LeaderboardNextButton");
  engine::Button& next = PageButton(m, nextSlot, "LeaderboardNextButton", "Next", [&board] { board.NextPageGetScores(); });
  engine::Button& retryPage =
      PageButton(m, nextSlot, "LeaderboardPageTryAgainButton", "Try again", [&board] { board.RetryPage(); });

  // The player's status line with its two buttons.
  engine::SceneObject& stats = kit::Panel(*w.box, "UserStatsPanel", {0, 120}, {}, kStatusColor, 28.0f);
  auto& statsRow = stats.Add<engine::HorizontalLayoutGroup>();
  statsRow.padding = engine::Padding::Symmetric(24.0f, 12.0f);
  statsRow.spacing = 24.0f;
  statsRow.childAlignment = engine::ChildAlignment::kMiddleCenter;
  statsRow.fitHeight = true;
  engine::Label& status = kit::Text(stats, "UserStatusText", "", 34.0f, {860, 96});
  status.Object().Add<engine::LayoutElement>();
  status.Object().Add<FitLabelHeight>().minHeight = 96.0f;
  engine::Button& tryAgain = m.ui.Button(stats, "UserStatusTryAgainButton", "Try again",
                                         [&reupload] { reupload.CallResubmitNewScore(); }, {.size = {250, 96}});
  engine::SceneObject* panel = w.overlay;
  auto openUsername = m.openUsername;
  engine::Button& change = m.ui.Button(stats, "ChangeUserButton", "Change username",
                                       [openUsername] { openUsername(true); },
                                       {.kind = kit::ButtonKind::kSecondary, .size = {460, 96}});
  tryAgain.Object().SetActive(false);
  change.Object().SetActive(false);

  // Without a username: one button in the status line's place.
  engine::SceneObject& noUserRow = m.ui.Buttons(*w.box, "LeaderboardNoUserRow");
  m.ui.Button(noUserRow, "LeaderboardNoUserButton", "Create a username", [openUsername] { openUsername(false); },
              {.size = {640, 110}});
  noUserRow.SetActive(false);

  // A new or changed name shows at once: first page, fresh status line.
  auto refresh = [panel, &board] {
    if (panel->activeSelf()) board.CallGetScores();
  };
  if (m.usernameCreated) m.usernameCreated->AddListener(refresh);
  if (m.usernameChanged) m.usernameChanged->AddListener(refresh);

  board.leaderboardRankText = &ranks;
  board.leaderboardUsernameText = &names;
  board.leaderboardScoreText = &scores;
  board.leaderboardTotalScoresText = &total;
  board.noUserButton = &noUserRow;
  board.userStatusText = &status;
  board.userStatsPanel = &stats;
  board.tryAgainButton = &tryAgain.Object();
  board.changeUserButton = &change.Object();
  board.nextButton = &next.Object();
  board.prevButton = &prev.Object();
  board.pageTryAgainButton = &retryPage.Object();
  board.myRankButton = &myRank.Object();
  reupload.leaderboardRankText = &ranks;
  reupload.leaderboardUsernameText = &names;
  reupload.leaderboardScoreText = &scores;
  reupload.tryAgainButton = &tryAgain.Object();
  reupload.changeUserButton = &change.Object();
}

}  // namespace game::scenes::menu
