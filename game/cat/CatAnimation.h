// The cat's animation state machine, shared by the run and the tutorial.
// States: Idle (before the first touch), Run, Jump, Land, Duck, Sleep; driven
// by the triggers "Run", "Jump", "Duck", "Sleep" and "RunLand".
#pragma once

#include <memory>

namespace engine {
struct AnimatorController;
}

namespace game {

std::shared_ptr<const engine::AnimatorController> CatAnimatorController();

}  // namespace game
