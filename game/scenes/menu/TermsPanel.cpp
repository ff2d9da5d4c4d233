// The terms window, shown before anything else until the player agrees.
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/scenes/menu/MenuBuild.h"
#include "game/scenes/menu/TermsWindow.h"
#include "game/ui/TermsAgreeUpdater.h"

namespace game::scenes::menu {
namespace {

// The breaks inside a bullet are set by hand, with two spaces so the wrapped line starts under the
// bullet's text; rewording a line means placing them again. An agreement records kTermsVersion and
// not this wording, so the number is all that tells which text a player accepted.
constexpr const char* kTermsText =
    "Lunadrift is free to play. By tapping \"I agree\" you accept that:\n"
    "- Your progress, outfits and fish treats are kept on this device.\n"
    "- Backups you ask for, your username and your scores are kept on\n  our score server so that you can restore "
    "them and appear on the\n  leaderboards. Usernames must be kind; unkind ones are removed.\n"
    "- Optional videos can be watched for fish treats. Fish treats and\n  outfits have no money value and cannot be "
    "traded or refunded.\n"
    "- The game is offered as it is; we do our best to keep it running\n  and your progress safe.";

}  // namespace

// Fills a window the caller has already made, so one body serves both the menu and the end panel.
// Without offerNotNow, notNow stays null in the result.
TermsWindow BuildTermsWindowAt(const kit::PanelKit& ui, const kit::Window& w, bool offerNotNow) {
  TermsWindow t;
  t.overlay = w.overlay;
  ui.Title(*w.box, "TermsTitle", "Before you play");
  ui.Body(*w.box, "TermsBody", kTermsText, 36.0f).align = engine::HorizontalAlign::kLeft;
  ui.Body(*w.box, "TermsVersion", "Terms version " + std::to_string(kTermsVersion), 30.0f).color = kit::kLeafDark;
  engine::SceneObject& row = ui.Buttons(*w.box, "TermsButtons");
  if (offerNotNow) {
    // Escape closes it as Not now would; the menu's terms have no way out.
    t.notNow = &kit::MarkCancel(ui.Button(row, "TermsNotNowButton", "Not now", [o = w.overlay] { o->SetActive(false); },
                                          {.kind = kit::ButtonKind::kSecondary, .size = {420, 120}}));
  }
  // No action is given here because the callers store the agreement differently: the menu through
  // TermsAgreeUpdater, the end panel through DataController before it opens the username panel.
  // Each must also hide the overlay itself.
  t.agree = &ui.Button(row, "AgreeButton", "I agree", nullptr, {.size = {420, 120}, .confirm = true});
  return t;
}

void BuildTermsPanel(MenuBuild& m) {
  auto& terms = *m.data->Get<TermsAgreeUpdater>();
  const TermsWindow t = BuildTermsWindow(m.ui, *m.canvas, MenuLayer::kTerms, false);
  // The overlay pointer is copied because t is gone by the time the button is pressed.
  t.agree->AddListener([&terms, o = t.overlay] {
    terms.AgreeToTerms(kTermsVersion);
    o->SetActive(false);
  });
  // Shown by TermsAgreeUpdater before the first frame when never agreed.
  t.overlay->SetActive(true);
  terms.termsPanel = t.overlay;
}

}  // namespace game::scenes::menu
