// About: what the game is, its version, the one-time welcome gift with its
// claim button, and the window that confirms the gift.
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/Config.h"
#include "game/ads/AboutPanelReward.h"
#include "game/scenes/menu/MenuBuild.h"
#include "game/ui/InputHint.h"
#include "game/ui/CoverWhileShown.h"

namespace game::scenes::menu {
namespace {

// The gift: a gold strip with the offer beside its claim button.
engine::SceneObject& GiftOffer(MenuBuild& m, engine::SceneObject& box, AboutPanelReward& gift) {
  auto& offer = kit::Panel(box, "RewardPanel", {0, 210}, {}, kit::kGold, 40.0f);
  auto& row = offer.Add<engine::HorizontalLayoutGroup>();
  row.spacing = 40;
  row.childAlignment = engine::ChildAlignment::kMiddleCenter;
  kit::Text(offer, "RewardOffer", "A welcome gift for you:\n<b>250 <sprite=0></b>", 44.0f, {560, 180});
  m.ui.Button(offer, "ClaimButton", "Claim", [&gift] {
    gift.ClaimReward();
    // The offer goes at once, so it cannot be claimed twice.
    gift.ShowHideRewardPanel();
  }, {.size = {300, 120}, .confirm = true});
  offer.SetActive(false);
  return offer;
}

engine::SceneObject& GiftResult(MenuBuild& m, engine::SceneObject& about) {
  const kit::Window w = m.ui.MakeWindow(about, "RewardResultWindow", MenuLayer::kAbout, 860);
  m.ui.Title(*w.box, "RewardResultTitle", "Enjoy!");
  m.ui.Body(*w.box, "RewardResultBody", "250 <sprite=0> were added\nto your fish treats.", 46.0f);
  engine::SceneObject& row = m.ui.Buttons(*w.box, "RewardResultButtons");
  kit::MarkCancel(kit::MarkDefault(
      m.ui.Button(row, "RewardResultOk", "OK", [o = w.overlay] { o->SetActive(false); }, {.size = {300, 120}})));
  return *w.overlay;
}

}  // namespace

void BuildAboutPanel(MenuBuild& m) {
  auto& gift = *m.data->Get<AboutPanelReward>();
  const kit::Window w = m.ui.MakeWindow(*m.canvas, "AboutPanel", MenuLayer::kAbout, 1240);
  m.about = w.overlay;
  m.ui.Title(*w.box, "AboutTitle", "About", 84.0f);
  // The moves are named after the input in use.
  const std::string story = "A ginger cat, a sunny garden and all the fish treats\nit can find. ";
  const std::string outfits = "\nto duck, and dress up in the outfit shop.";
  InputHint::On(m.ui.Body(*w.box, "AboutBody", "", 40.0f, 3),
                story + "Tap to jump (twice in the air), swipe down" + outfits,
                story + "Click to jump (twice in the air), drag down" + outfits,
                story + "Press Space to jump (twice in the air), hold Down" + outfits);
  m.ui.Body(*w.box, "AboutVersion", "Version " + std::string(config::kAppVersion), 40.0f);
  gift.rewardPanel = &GiftOffer(m, *w.box, gift);
  engine::SceneObject& row = m.ui.Buttons(*w.box, "AboutButtons");
  kit::MarkCancel(m.ui.Button(row, "AboutDone", "Done", [o = w.overlay] { o->SetActive(false); }, {.size = {360, 120}}));
  gift.rewardResultWindow = &GiftResult(m, *w.overlay);
  CoverWhileShown::Between(*gift.rewardResultWindow, *w.box);
}

}  // namespace game::scenes::menu
