/*
 * Sets up the house-ad service and reads back ad state for the report line. ConfigureHouseAds
 * hands over placements and one outfit card, and ReportAds later collects values from the run
 * controller, the current scene's data and the ad service. The two share no state of their own,
 * and the report changes nothing in the game.
 */
#include "game/ads/HouseAds.h"

#include <nlohmann/json.hpp>

#include "engine/ads/HouseAdService.h"
#include "engine/app/App.h"
#include "engine/core/Scene.h"
#include "game/data/DataController.h"
#include "game/run/GameController.h"

namespace game {

void ConfigureHouseAds(engine::ads::HouseAdService& ads) {
  ads.AddPlacement(kInterstitialPlacement);
  ads.AddPlacement(kRewardedPlacement);
  ads.AddPlacement(kContinuationPlacement);

  // The card is filled in locally and handed over whole at the end.
  engine::ads::HouseAdCreative card;
  card.title = "Lunadrift";
  card.tagline = "Hats, bow ties and fish necklaces: dress your cat for the garden run!";
  card.callToAction = "New outfits in the shop";
  // The menu's preview cat on the card's stage, its paws on the grass, trying
  // on every outfit of the shop.
  card.bodySprite = "CatPreview";
  card.bodyFeet = {560, 318};
  card.bodyHeight = 430;
  card.hatAnchor = "hat";
  card.neckwearAnchor = "neck";
  card.overlayAnchor = "ear";
  card.overlaySprite = "CatPreviewEar";
  card.itemScale = 2.0f;  // the preview cat is drawn at twice the running cat's size
  // Sprites are named by string here, so the compiler will not notice when one is renamed.
  card.hats = {"Hat_topHat_red",  "Hat_partyHat_purpleBlue", "Hat_cap_blue",       "Hat_witchhat",
               "Hat_santahat",    "Hat_topHat_purple",       "Hat_partyHat_pinkGreen", "Hat_cap_red",
               "Hat_pumpkinhead", "Hat_snowmanhead"};
  card.neckwear = {"Neck_bowtie_red",          "Neck_fishnecklace_gold",  "Neck_collar_green",
                   "Neck_candycornnecklace",   "Neck_christmaslightsnecklace", "Neck_bowtie_white",
                   "Neck_fishnecklace_silver", "Neck_collar_orange",      "Neck_spiderwebnecklace",
                   "Neck_christmaswreathnecklace"};
  // The move empties the local card, so every field has to be set before this call.
  ads.SetCreative(std::move(card));
}

void ReportAds(engine::App& app, nlohmann::json& report) {
  const GameController* gc = GameController::instance.get();
  report["adPanelShowing"] = gc != nullptr && gc->adPanelShowing;
  const engine::Scene* scene = app.scenes().current();
  // Without a current scene the search is skipped and the play time takes the null branch.
  const DataController* data = scene ? scene->FindComponent<DataController>() : nullptr;
  if (data) {
    report["playTime"] = data->GetPlayTime();
  } else {
    // An explicit null keeps the key in the report.
    report["playTime"] = nullptr;
  }
  report["adShowing"] = app.ads().showing();
  report["adShowingPlacement"] = app.ads().showingPlacement();
}

}  // namespace game
