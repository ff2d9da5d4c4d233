/*
 * Builds one animation state machine on first use and hands the same object to its callers. Clips
 * and states share their names, and a transition is looked up by source state and trigger. CatMove
 * fires the triggers: a jump goes from Run to Jump, to Land on "RunLand", then back to Run by the
 * exit transition.
 */
#include "game/cat/CatAnimation.h"

#include "engine/render/AnimatorController.h"

namespace game {

std::shared_ptr<const engine::AnimatorController> CatAnimatorController() {
  // The function-local static runs the lambda once, so later calls only copy the shared pointer;
  // const keeps one user from altering the table for the others.
  static const std::shared_ptr<const engine::AnimatorController> shared = [] {
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddClip("Idle", {"CatSprites_NoEar_0"}, 0.0f)
        .AddClip("Run", {"CatSprites_NoEar_0", "CatSprites_NoEar_2", "CatSprites_NoEar_1", "CatSprites_NoEar_3"},
                 10.0f)
        .AddClip("Jump", {"CatSprites_NoEar_10", "CatSprites_NoEar_11"}, 2.2f, false)
        .AddClip("Land", {"CatLanding_0"}, 10.0f, false)
        .AddClip("Duck", {"CatDuckingSprites_NoEar_1", "CatDuckingSprites_NoEar_0"}, 16.0f, false)
        .AddClip("Sleep", {"CatPieces_2", "CatPieces_3"}, 1.2f);
    c->AddState("Idle").AddState("Run").AddState("Jump").AddState("Land").AddState("Duck").AddState("Sleep");
    // No transition leads back to Idle, so the cat does not return to it once it has started
    // running.
    c->defaultState = "Idle";
    // Transitions leave from the states where the trigger makes sense, so a
    // trigger fired elsewhere (a landing while asleep) is taken harmlessly.
    c->AddTransition("Idle", "Run", "Run")
        .AddTransition("Run", "Jump", "Jump")
        .AddTransition("Jump", "Jump", "Jump")
        .AddTransition("Land", "Jump", "Jump")
        .AddTransition("Jump", "RunLand", "Land")
        .AddExitTransition("Land", "Run")
        .AddTransition("Run", "Duck", "Duck")
        .AddTransition("Land", "Duck", "Duck")
        .AddTransition("Duck", "Run", "Run")
        .AddTransition("Sleep", "Run", "Run")
        .AddTransition("Sleep", "RunLand", "Sleep")
        .AddTransition("Run", "Run", "Run")
        .AddTransition("Land", "Run", "Run")
        .AddTransition("Jump", "Run", "Run")
        .AddAnyStateTransition("Sleep", "Sleep", false);
    return c;
  }();
  return shared;
}

}  // namespace game
