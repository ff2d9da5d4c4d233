// GenerateCollider: keeps the cat's collision shape in step with its animation
// frame. One polygon collider per listed frame is made the first time that
// frame is displayed, cached, and from then on only the collider of the frame
// on screen is enabled. Frames not listed never change the collider in force.
// Outlines of the listed frames are traced when the component wakes (scene
// load) and kept for the app's lifetime; switching costs one disable and one
// enable.
#pragma once

#include <map>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class PolygonCollider2D;
class SpriteRenderer;
struct Sprite;
}  // namespace engine

namespace game {

class GenerateCollider : public engine::Component {
 public:
  // The six frames with colliders of their own, by sprite name.
  static bool IsListedFrame(const std::string& spriteName);

  bool iStrigger = false;
  engine::SpriteRenderer* spriteRenderer = nullptr;
  std::vector<const engine::Sprite*> spritesList;  // in order of first display
  std::map<int, engine::PolygonCollider2D*> spriteColliders;

  void Awake() override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;

  int Frame() const { return _frame; }
  // Selects the collider of a list position, or (-1) starts making one for
  // the displayed sprite.
  void SetFrame(int value);

  engine::Task AddSpriteCollider(const engine::Sprite* sprite);

 private:
  int PositionOfDisplayed() const;
  void EnableFrameCollider(bool enabled);

  bool _processing = false;
  int _frame = 0;
};

}  // namespace game
