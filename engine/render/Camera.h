// Camera: the orthographic view of the world, centred on its object's
// position, a fixed number of world units tall, with the game's 16:9 aspect.
//
// Screen space is the game's view as EngineContext::screen gives it: pixels,
// origin at the bottom-left corner, y up (the space of touch positions).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Scene;

// What a camera sees: a world rectangle of `height` units (and height × 16/9
// wide) centred on `centre`. Plain data, so drawing code and tests can map
// points without a scene.
struct CameraView {
  static constexpr float kAspect = 16.0f / 9.0f;

  Vec2 centre{0.0f, 0.0f};
  float height = 8.0f;

  float width() const { return height * kAspect; }
  // The world rectangle in view.
  Rect WorldRect() const { return {centre.x - width() * 0.5f, centre.y - height * 0.5f, width(), height}; }
  // World → pixels of a view `screenW` × `screenH` pixels, origin bottom-left, y up.
  Vec2 WorldToScreen(Vec2 world, float screenW, float screenH) const;
  Vec2 ScreenToWorld(Vec2 screen, float screenW, float screenH) const;
};

class Camera : public Component {
 public:
  static constexpr float kDefaultHeight = 8.0f;
  static constexpr Color kDefaultBackground = Color::Hex(0xBFE3F2);

  // Height of the view in world units (its width follows from the 16:9 aspect).
  float viewHeight = kDefaultHeight;
  // Fills the view behind the world's sprites (the sky).
  Color backgroundColor = kDefaultBackground;

  float viewWidth() const { return viewHeight * CameraView::kAspect; }
  CameraView View() const;

  // World position → screen pixels (origin bottom-left, y up) of the game's view.
  Vec2 WorldToScreen(Vec3 world) const;
  // Screen pixels → world position on the plane z = 0.
  Vec3 ScreenToWorld(Vec2 screen) const;

  // The scene's camera: the first active and enabled Camera in scene order,
  // or nullptr. Walks the scene; look it up once (in Awake or Start), not
  // every frame.
  static Camera* Main(Scene& scene);
};

}  // namespace engine
