// The Sandbox: a maintainer's testbed of the engine facilities
// (`lunadrift --scene Sandbox`). Development builds only: the executable adds
// it after the game's scenes when built with LUNADRIFT_SANDBOX, and the
// shipped game does not contain it.
#pragma once

#include "game/Game.h"

namespace engine {
class Scene;
}

namespace sandbox {

inline constexpr const char* kSandbox = "Sandbox";

void BuildSandbox(engine::Scene& scene);

// For game::RegisterScenes and game::SceneNames: registered after the game's own.
inline constexpr game::SceneEntry kScenes[] = {{kSandbox, BuildSandbox}};

}  // namespace sandbox
