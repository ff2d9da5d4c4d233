// The end panel's online lines, put in among the results: each rank under
// the score it belongs to (the high score's with the upload-high-score
// button beside it), and after the treats either the no-username button or
// the upload error box with its retry. The no-username button opens the
// username windows over the end panel; once a name is made, both scores go
// up and their ranks show.
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/data/DataController.h"
#include "game/online/CreateUserName.h"
#include "game/online/HighScoreUploader.h"
#include "game/run/GameController.h"
#include "game/scenes/menu/TermsWindow.h"
#include "game/scenes/menu/UsernameWindows.h"
#include "game/scenes/run/RunPanels.h"
#include "game/ui/CoverWhileShown.h"
#include "game/ui/FitLabelHeight.h"

namespace game::scenes::run {
namespace {

constexpr float kRankFont = 42.0f;
constexpr engine::Color kErrorColor = engine::Color::Hex(0xF7DCCB);

// Moves `piece` to sit right after its sibling `anchor` in the box's stack.
void PlaceAfter(engine::SceneObject& piece, const engine::SceneObject& anchor) {
  piece.SetSiblingIndex(anchor.SiblingIndex() + 1);
}

engine::Label& FittedText(engine::SceneObject& parent, const std::string& name, float fontSize, engine::Vec2 size) {
  engine::Label& label = kit::Text(parent, name, "", fontSize, size);
  label.bold = true;
  label.Object().Add<engine::LayoutElement>();
  label.Object().Add<FitLabelHeight>().minHeight = fontSize * kit::kLineFactor;
  return label;
}

// A row that holds its pieces side by side, as tall as the tallest.
engine::SceneObject& Row(engine::SceneObject& box, const std::string& name, float spacing) {
  engine::RectTransform& rt = engine::CreateUiObject(box, name);
  rt.sizeDelta = {0, kRankFont * kit::kLineFactor};
  auto& row = rt.Object().Add<engine::HorizontalLayoutGroup>();
  row.spacing = spacing;
  row.childAlignment = engine::ChildAlignment::kMiddleCenter;
  row.fitHeight = true;
  return rt.Object();
}

}  // namespace

void BuildEndPanelOnline(RunBuild& r) {
  GameController& gc = *r.gc;
  engine::SceneObject* data = gc.dataControllerObj;
  auto* uploader = gc.Object().Get<HighScoreUploader>();
  const EndPanelParts& end = r.end;
  engine::SceneObject* box = end.box;
  if (!data || !uploader || !box || !end.finalScore || !end.bestScore || !end.alert) return;

  // The run's rank under the final score.
  engine::Label& finalRank = FittedText(*box, "FinalScoreLeaderboard", kRankFont, {0, kRankFont * kit::kLineFactor});
  finalRank.color = kit::kLeafDark;
  PlaceAfter(finalRank.Object(), *end.finalScore);

  // The high score's rank under the best score, with the button that
  // uploads the high score when the server does not know it. The two are
  // siblings in one row: a failed upload hides the rank line but the
  // button still shows when the server then does not find the high score.
  engine::SceneObject& highRow = Row(*box, "HighScoreRankRow", 24.0f);
  engine::Label& highRank = FittedText(highRow, "HighScoreLeaderboardText", kRankFont, {600, kRankFont * kit::kLineFactor});
  highRank.color = kit::kLeafDark;
  engine::Button& uploadHigh = r.ui.Button(highRow, "UploadHighScoreButton", "Upload best",
                                           [&gc] { gc.CallResubmitNewHighScore(); }, {.size = {280, 90}});
  uploadHigh.Object().SetActive(false);
  PlaceAfter(highRow, *end.bestScore);

  // Without a username: the way to make one, instead of the ranks.
  engine::SceneObject& noUserRow = r.ui.Buttons(*box, "NoUserRow");
  engine::Button& noUser = r.ui.Button(noUserRow, "NoUserButton", "Create a username", nullptr,
                                       {.kind = kit::ButtonKind::kSecondary, .size = {600, 100}});
  noUserRow.SetActive(false);
  PlaceAfter(noUserRow, *end.alert);

  // The upload error box: what went wrong, and a retry of this run's upload.
  engine::SceneObject& errorBox = kit::Panel(*box, "ConnectionErrorPanel", {0, 120}, {}, kErrorColor, 28.0f);
  auto& errorRow = errorBox.Add<engine::HorizontalLayoutGroup>();
  errorRow.padding = engine::Padding::Symmetric(24.0f, 14.0f);
  errorRow.spacing = 20.0f;
  errorRow.childAlignment = engine::ChildAlignment::kMiddleCenter;
  errorRow.fitHeight = true;
  engine::Label& errorText = FittedText(errorBox, "ConnectionErrorText", 30.0f, {600, 40});
  errorText.bold = false;
  engine::Button& tryAgain = r.ui.Button(errorBox, "ConnectionTryAgainButton", "Try again",
                                         [&gc] { gc.CallResubmitNewScore(); }, {.size = {250, 96}});
  errorBox.SetActive(false);
  PlaceAfter(errorBox, noUserRow);

  finalRank.Object().SetActive(false);
  highRank.Object().SetActive(false);

  uploader->dataControllerObj = data;
  uploader->finalScoreLeaderboardObj = &finalRank.Object();
  uploader->highScoreLeaderboardObj = &highRank.Object();
  uploader->noUserButton = &noUserRow;
  uploader->connectionErrorPanel = &errorBox;
  uploader->connectionErrorText = &errorText;
  uploader->uploadHighScoreButton = &uploadHigh.Object();
  uploader->connectionTryAgainButton = &tryAgain.Object();

  // The username windows over the end panel; a new name uploads the high
  // score and this run's score, and their ranks show.
  if (auto* names = data->Get<CreateUserName>()) {
    const menu::UsernameWindows u =
        menu::BuildUsernameWindows(r.ui, *r.canvas, RunLayer::kUsername, RunLayer::kUsernameResults, *names);
    auto open = u.open;
    // A username goes to the server: the terms come first for a player who
    // has not agreed to them yet (a first run straight after the tutorial).
    auto* record = data->Get<DataController>();
    const menu::TermsWindow terms = menu::BuildTermsWindow(r.ui, *r.canvas, RunLayer::kTerms, true);
    // Each window over the end panel hides its box while it shows.
    CoverWhileShown::Between(*terms.overlay, *box);
    CoverWhileShown::Between(*u.panel, *box);
    terms.agree->AddListener([record, open, o = terms.overlay] {
      if (record) record->SetTermsAgree(menu::kTermsVersion);
      o->SetActive(false);
      open(false);
    });
    noUser.AddListener([record, open, o = terms.overlay] {
      if (record && !record->HasAgreedToTerms()) {
        o->SetActive(true);
      } else {
        open(false);
      }
    });
    u.created->AddListener([&gc] { gc.CallResubmitBothScores(); });
    u.changed->AddListener([&gc] { gc.CallResubmitBothScores(); });
  }
}

}  // namespace game::scenes::run
