// The terms window, shown before anything else until the player agrees.
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "game/scenes/menu/MenuBuild.h"
#include "game/ui/TermsAgreeUpdater.h"

namespace game::scenes::menu {
namespace {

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

}  // namespace

void BuildTermsPanel(MenuBuild& m) {
  auto& terms = *m.data->Get<TermsAgreeUpdater>();
  const kit::Window w = m.ui.MakeWindow(*m.canvas, "TermsPanel", MenuLayer::kTerms, 1500);
  m.ui.Title(*w.box, "TermsTitle", "Before you play");
  m.ui.Body(*w.box, "TermsBody", kTermsText, 36.0f).align = engine::HorizontalAlign::kLeft;
  m.ui.Body(*w.box, "TermsVersion", "Terms version " + std::to_string(kTermsVersion), 30.0f).color = kit::kLeafDark;
  engine::SceneObject& row = m.ui.Buttons(*w.box, "TermsButtons");
  m.ui.Button(row, "AgreeButton", "I agree", [&terms, o = w.overlay] {
    terms.AgreeToTerms(kTermsVersion);
    o->SetActive(false);
  }, {.size = {420, 120}, .confirm = true});
  // Shown by TermsAgreeUpdater before the first frame when never agreed.
  w.overlay->SetActive(true);
  terms.termsPanel = w.overlay;
}

}  // namespace game::scenes::menu
