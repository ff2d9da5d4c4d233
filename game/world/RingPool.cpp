/*
 * Hands out copies in strict rotation, with the index kept by the caller. Nothing records which
 * copies are in use: in a ring of three, the fourth placement takes the first copy back even if it
 * is still in view, so the size must cover all that can be visible at once.
 */
#include "game/world/RingPool.h"

#include "engine/core/Scene.h"

namespace game::ring {

std::vector<engine::SceneObject*> Fill(engine::Scene& scene, const engine::Template& tmpl, int size,
                                       engine::Vec2 poolPosition) {
  std::vector<engine::SceneObject*> out;
  // A negative size counts as 0; cast directly, it would become a huge reservation.
  out.reserve(static_cast<std::size_t>(size > 0 ? size : 0));
  for (int i = 0; i < size; ++i) {
    engine::SceneObject& copy = scene.Instantiate(tmpl, engine::Vec3(poolPosition, 0.0f));
    copy.SetActive(false);
    out.push_back(&copy);
  }
  return out;
}

engine::SceneObject* PlaceNext(std::vector<engine::SceneObject*>& ring, int& index, float x, float y) {
  if (ring.empty()) return nullptr;
  if (index < 0 || index >= static_cast<int>(ring.size())) index = 0;
  engine::SceneObject* copy = ring[static_cast<std::size_t>(index)];
  copy->GetTransform().SetPosition({x, y, 0.0f});
  copy->SetActive(true);
  if (++index >= static_cast<int>(ring.size())) index = 0;
  return copy;
}

void ReturnAll(std::vector<engine::SceneObject*>& ring, int& index, engine::Vec2 poolPosition) {
  for (engine::SceneObject* copy : ring) {
    copy->GetTransform().SetPosition(engine::Vec3(poolPosition, 0.0f));
    copy->SetActive(false);
  }
  index = 0;
}

}  // namespace game::ring
