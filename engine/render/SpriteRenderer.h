// SpriteRenderer: draws one sprite at its object's transform (position on the
// sprite's pivot, z rotation, scale), through the scene's camera.
//
// The sprite is not owned: it comes from Assets (stable for the app's life)
// or from code that keeps it alive longer than this renderer.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteRenderer : public Component {
 public:
  SpriteRenderer() = default;
  explicit SpriteRenderer(const Sprite* sprite_) : sprite(sprite_) {}

  // The displayed sprite; nullptr draws nothing. An Animator on the same
  // object sets it in the frame's animate phase.
  const Sprite* sprite = nullptr;
  // Mirror the picture about the pivot, left-right and up-down.
  bool flipX = false;
  bool flipY = false;
  // Multiplies the picture's colour; alpha fades it (0 draws nothing).
  Color color = Color::White();
  // Lower orders draw first (behind); equal orders draw in scene order.
  int sortingOrder = 0;

  // The name of the displayed sprite, "" when none.
  const std::string& spriteName() const;
  // World-space axis-aligned box around the sprite as drawn through the
  // object's transform (pivot, flips, rotation and scale included), in world
  // units. Without a sprite: an empty box at the object's position.
  Rect bounds() const;
  // True when this renderer draws this frame: active, enabled, with a sprite
  // and some alpha.
  bool visible() const;
};

}  // namespace engine
