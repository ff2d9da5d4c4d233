// TutorialControls: the names of the tutorial scene's instruction objects and
// buttons, shared by the scene builder and the tutorial's autoplay so that
// both mean the same controls.
#pragma once

namespace game::tutorialcontrols {

// Instruction cards, in the order the script shows them.
inline constexpr const char* kWelcomeCard = "WelcomeText";        // phase 0
inline constexpr const char* kGardenCard = "GardenText";          // phase 1
inline constexpr const char* kReadyCard = "ReadyText";            // phase 2
inline constexpr const char* kJumpCard = "JumpTutorialText";      // phase 4
inline constexpr const char* kDuckCard = "DuckTutorialText";      // phase 5
inline constexpr const char* kDuckFailCard = "DuckFailText";      // after a failed duck
inline constexpr const char* kDuckRetryCard = "DuckTutorialText2";  // phase 6
inline constexpr const char* kTreatsCard = "CollectiblesInfoText";  // phase 7
inline constexpr const char* kFinishCard = "FinishText";          // phase 8

// Buttons that move the script on, one on each card that has a button.
inline constexpr const char* kWelcomeNext = "WelcomeNextButton";    // 0 -> 1
inline constexpr const char* kGardenNext = "GardenNextButton";      // 1 -> 2
inline constexpr const char* kStartRun = "StartCourseButton";       // 2 -> 3, the course starts
inline constexpr const char* kRetryDuck = "RetryDuckButton";        // failed duck -> 6, the course restarts
inline constexpr const char* kTreatsNext = "TreatsNextButton";      // 7 -> 8
inline constexpr const char* kFirstRun = "FirstRunButton";          // leaves for "MainScene"
inline constexpr const char* kToMenu = "ToMenuButton";              // leaves for "MainMenu"
inline constexpr const char* kStartOver = "StartOverButton";        // reloads the tutorial
inline constexpr const char* kExit = "TutorialCloseButton";         // back to "MainMenu", when opened from there

}  // namespace game::tutorialcontrols
