/*
 * Finds a scene's camera and maps points between world and screen. The mapping lives in
 * CameraView, which is plain data; Camera builds a fresh view from its object's position on each
 * call and passes in the engine's current screen size.
 */
#include "engine/render/Camera.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {

// Depth first in scene order, skipping hidden subtrees; no allocation.
Camera* FirstCamera(const SceneObject& o) {
  if (!o.activeInHierarchy() || o.destroyPending()) return nullptr;
  for (const auto& c : o.Components()) {
    // A disabled camera is passed over, but the search still goes on into this object's children.
    if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled()) return cam;
  }
  for (const auto& child : o.Children()) {
    if (Camera* cam = FirstCamera(*child)) return cam;
  }
  return nullptr;
}

}  // namespace

Vec2 CameraView::WorldToScreen(Vec2 world, float screenW, float screenH) const {
  // The scale comes from the height alone, so the width only shifts the origin. With height 8 on a
  // 1280 × 720 screen k is 90, and a point one unit right of the centre lands at x = 730.
  const float k = height > 0.0f ? screenH / height : 0.0f;  // pixels per world unit
  return {(world.x - centre.x) * k + screenW * 0.5f, (world.y - centre.y) * k + screenH * 0.5f};
}

Vec2 CameraView::ScreenToWorld(Vec2 screen, float screenW, float screenH) const {
  // A screen without height has no scale to invert, so every point maps to the centre.
  if (screenH <= 0.0f) return centre;
  const float unitsPerPixel = height / screenH;
  return {(screen.x - screenW * 0.5f) * unitsPerPixel + centre.x,
          (screen.y - screenH * 0.5f) * unitsPerPixel + centre.y};
}

CameraView Camera::View() const {
  // A zero or negative height would divide by zero; fall back to the default.
  const float h = viewHeight > 0.0f ? viewHeight : kDefaultHeight;
  return {Object().GetTransform().position().XY(), h};
}

Vec2 Camera::WorldToScreen(Vec3 world) const {
  const Screen& s = Engine().screen;
  return View().WorldToScreen(world.XY(), static_cast<float>(s.width), static_cast<float>(s.height));
}

Vec3 Camera::ScreenToWorld(Vec2 screen) const {
  const Screen& s = Engine().screen;
  return Vec3(View().ScreenToWorld(screen, static_cast<float>(s.width), static_cast<float>(s.height)), 0.0f);
}

Camera* Camera::Main(Scene& scene) {
  for (const auto& root : scene.Roots()) {
    if (Camera* cam = FirstCamera(*root)) return cam;
  }
  return nullptr;
}

}  // namespace engine
