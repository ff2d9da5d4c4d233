// RepeatingBackground: on each of the three equal ground tiles. A tile that
// has scrolled one width past the origin jumps three widths to the right, less
// one unit, so the tiles cycle on a loop one unit shorter than their combined
// width and a wrapped tile never leaves a gap. Requires exactly three tiles.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
class SpriteRenderer;
}  // namespace engine

namespace game {

class RepeatingBackground : public engine::Component {
 public:
  engine::SceneObject* groundObj = nullptr;  // the tile whose sprite gives the width (its own when unset)
  engine::SpriteRenderer* groundSprite = nullptr;
  float groundHorizontalLength = 0.0f;  // world units

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;
  void Update() override;

 private:
  void RepositionBackground();
};

}  // namespace game
