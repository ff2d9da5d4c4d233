// TutorialReport: the tutorial's fields of the --report line.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace game {

// Adds tutorialPhase, tutorialActive and tutorialReset of the live tutorial
// controller; adds nothing when no tutorial scene is loaded.
void ReportTutorial(nlohmann::json& out);

}  // namespace game
