// Ring pools: a fixed array of copies of one template, made hidden off screen.
// Each placement takes the copy at the ring index, wherever it is, and the
// index wraps to 0 at the pool size.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Scene;
class SceneObject;
struct Template;
}  // namespace engine

namespace game::ring {

// Makes `size` copies of `tmpl` at `poolPosition` (z 0, no rotation), each hidden at once.
std::vector<engine::SceneObject*> Fill(engine::Scene& scene, const engine::Template& tmpl, int size,
                                       engine::Vec2 poolPosition);
// Moves ring[index] to (x, y, 0), shows it, and advances the index with wrap-around.
// Returns the placed copy (nullptr for an empty ring).
engine::SceneObject* PlaceNext(std::vector<engine::SceneObject*>& ring, int& index, float x, float y);
// Moves every copy to the pool position, hides it, and sets the index to 0.
void ReturnAll(std::vector<engine::SceneObject*>& ring, int& index, engine::Vec2 poolPosition);

}  // namespace game::ring
