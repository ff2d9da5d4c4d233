// AdsInitialize: starts the advertising service when its scene starts. It
// must be in every scene that asks for a placement, before the first ask.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace game {

class AdsInitialize : public engine::Component {
 public:
  AdsInitialize();

  std::string gameId;     // the game's identifier at the service (a build setting)
  bool testMode = false;  // ask for test advertisements; the scene sets it from the build

  // Initializes the service with gameId and testMode; nothing is awaited.
  void Start() override;
};

}  // namespace game
