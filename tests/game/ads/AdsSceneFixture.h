// A run of "MainScene" with the house-ad service set up as the game sets it
// up, and the moves a test needs: start the run, put a bench on the cat,
// tap a button or the ad's skip button like a player.
#pragma once

#include <string>

#include "engine/ads/HouseAdService.h"
#include "engine/core/Math.h"
#include "game/data/DataController.h"
#include "game/run/GameController.h"
#include "tests/support/SceneFixture.h"

namespace testsupport {

class AdsSceneFixture : public SceneFixture {
 protected:
  // Sets the app up as the game does (assets, fonts, scenes, placements); loads nothing.
  AdsSceneFixture();

  engine::ads::HouseAdService& ads() { return app().ads(); }
  game::GameController& gc();
  game::DataController& data();

  // Loads "MainScene" in `mode` and runs until the continuation and the
  // interstitial placements are ready (unless the mode never makes them so).
  void LoadRun(engine::ads::AdMode mode);
  // A tap on the garden: the first one starts the run.
  void StartRun();
  // Puts a bench from its pool onto the cat and runs until the contact has
  // been handled (the run paused or over). Returns whether it was. The
  // bench's scoring band is switched off unless `keepScoringBand`, when the
  // sleeping cat stays inside it (as after landing on a bench from above).
  bool HitObstacle(bool keepScoringBand = false);
  // Presses and releases a finger on the centre of a shown UI object.
  void TapObject(const std::string& name);
  void TapAt(engine::Vec2 at);
  // Runs frames of 1/60 s for `seconds`.
  void StepSeconds(float seconds);
  bool Shown(const std::string& name);
  // Shown objects with the tag whose x is below `x` (world units).
  int ActiveWithTagLeftOf(const std::string& tag, float x);
};

}  // namespace testsupport
