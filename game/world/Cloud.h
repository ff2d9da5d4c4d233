// Cloud: a plain record wrapping one pooled cloud object and its renderer.
#pragma once

namespace engine {
class SceneObject;
class SpriteRenderer;
struct Sprite;
}  // namespace engine

namespace game {

class Cloud {
 public:
  explicit Cloud(engine::SceneObject& cloudObject);

  engine::SceneObject* cloudObj;
  engine::SpriteRenderer* cloudSpriterenderer;

  void ChangeCloud(const engine::Sprite* newSprite);
  void MoveCloud(float xPos, float yPos);
  void Activate();
  void Deactivate();
};

}  // namespace game
