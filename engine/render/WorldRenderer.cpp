#include "engine/render/WorldRenderer.h"

namespace engine {
void DrawWorld(Renderer& /*renderer*/, Scene& /*scene*/) {}
}  // namespace engine
