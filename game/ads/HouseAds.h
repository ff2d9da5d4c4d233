// The game's set-up of the house-ad service (the placements it preloads and
// the card it shows) and its fields of the --report line.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace engine {
class App;
namespace ads {
class HouseAdService;
}
}  // namespace engine

namespace game {

// The placements the game asks for: "video" (interstitial), "rewardedVideo"
// (treats) and "rewardedVideoInGame" (run continuation).
inline constexpr const char* kInterstitialPlacement = "video";
inline constexpr const char* kRewardedPlacement = "rewardedVideo";
inline constexpr const char* kContinuationPlacement = "rewardedVideoInGame";

// Registers the three placements (they load as soon as a scene initializes
// the service) and the card: the cat trying on the shop's outfits.
void ConfigureHouseAds(engine::ads::HouseAdService& ads);

// Adds "adPanelShowing" (the live run controller's flag; false without a
// run), "playTime" (the stored play time since the last video; null without
// a player record in the scene), "adShowing" and "adShowingPlacement".
void ReportAds(engine::App& app, nlohmann::json& report);

}  // namespace game
