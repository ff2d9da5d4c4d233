#include "engine/ui/UiRenderer.h"

namespace engine {
void DrawUI(Renderer& /*renderer*/, Scene& /*scene*/) {}
}  // namespace engine
