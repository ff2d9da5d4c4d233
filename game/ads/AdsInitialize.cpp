#include "game/ads/AdsInitialize.h"

#include "engine/ads/AdService.h"
#include "engine/core/EngineContext.h"
#include "game/Config.h"

namespace game {

AdsInitialize::AdsInitialize() : gameId(config::kAdsGameId) {}

void AdsInitialize::Start() {
  // A repeated initialization (every visit to the scene) is the service's to absorb.
  if (engine::ads::AdService* ads = Engine().ads) ads->Initialize(gameId, testMode);
}

}  // namespace game
