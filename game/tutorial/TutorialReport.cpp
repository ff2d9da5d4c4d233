/*
 * Copies three fields of the live GameControllerTutorial into the caller's JSON object; without an
 * instance the object stays exactly as passed in.
 */
#include "game/tutorial/TutorialReport.h"

#include <nlohmann/json.hpp>

#include "game/tutorial/GameControllerTutorial.h"

namespace game {

void ReportTutorial(nlohmann::json& out) {
  const GameControllerTutorial* gt = GameControllerTutorial::instance.get();
  if (!gt) return;
  out["tutorialPhase"] = gt->tutorialPhase;
  out["tutorialActive"] = gt->tutorialActive;
  out["tutorialReset"] = gt->tutorialReset;
}

}  // namespace game
