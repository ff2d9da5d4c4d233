/*
 * Moves, shows and re-pictures a scene object it does not own, so that object must outlive the
 * Cloud. The renderer is looked up once, on construction; without one, ChangeCloud does nothing.
 */
#include "game/world/Cloud.h"

#include "engine/core/SceneObject.h"
#include "engine/render/SpriteRenderer.h"

namespace game {

Cloud::Cloud(engine::SceneObject& cloudObject)
    : cloudObj(&cloudObject), cloudSpriterenderer(cloudObject.Get<engine::SpriteRenderer>()) {}

void Cloud::ChangeCloud(const engine::Sprite* newSprite) {
  if (cloudSpriterenderer) cloudSpriterenderer->sprite = newSprite;
}

void Cloud::MoveCloud(float xPos, float yPos) { cloudObj->GetTransform().SetPosition({xPos, yPos, 0.0f}); }

void Cloud::Activate() { cloudObj->SetActive(true); }

void Cloud::Deactivate() { cloudObj->SetActive(false); }

}  // namespace game
