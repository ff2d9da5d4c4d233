#include "engine/render/WorldRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScaledSprites.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

namespace {

struct DrawItem {
  int order;
  int sequence;  // scene order, breaks ties
  const SpriteRenderer* renderer;
};

// Per-scene scratch space, kept so that drawing a frame allocates nothing
// once the list has grown to the scene's size.
class WorldDrawList final : public SceneSystem {
 public:
  using SceneSystem::SceneSystem;
  std::vector<DrawItem> items;
};

void Collect(const SceneObject& o, std::vector<DrawItem>& out, Camera*& camera) {
  if (!o.activeInHierarchy() || o.destroyPending()) return;  // hides the whole subtree
  for (const auto& c : o.Components()) {
    Component* comp = c.get();
    if (auto* sr = dynamic_cast<SpriteRenderer*>(comp)) {
      if (sr->enabled() && sr->sprite && sr->sprite->HasTexture() && sr->color.a > 0.0f) {
        out.push_back({sr->sortingOrder, static_cast<int>(out.size()), sr});
      }
    } else if (!camera) {
      if (auto* cam = dynamic_cast<Camera*>(comp); cam && cam->enabled()) camera = cam;
    }
  }
  for (const auto& child : o.Children()) Collect(*child, out, camera);
}

Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void DrawSprite(SDL_Renderer* sdl, ScaledSprites* scaled, const SpriteRenderer& sr, const CameraView& view, float vpW,
                float vpH) {
  const Sprite& sprite = *sr.sprite;
  const Affine2 m = sr.Object().GetTransform().LocalToWorld();
  // Split the object's linear map into rotation, scale and a mirror. SDL can
  // draw rotation plus axis scale; a skew from a non-uniformly scaled,
  // rotated parent is approximated by its nearest such map.
  const float sx = std::sqrt(m.a * m.a + m.b * m.b);
  if (sx < 1e-6f) return;
  float sy = (m.a * m.d - m.b * m.c) / sx;
  const bool mirrored = sy < 0.0f;
  sy = std::abs(sy);
  if (sy < 1e-6f) return;
  const float angle = std::atan2(m.b, m.a);  // radians, counter-clockwise in the world

  const float k = vpH / view.height;  // viewport pixels per world unit
  const float dw = static_cast<float>(sprite.width) / sprite.pixelsPerUnit * sx * k;
  const float dh = static_cast<float>(sprite.height) / sprite.pixelsPerUnit * sy * k;
  // The pivot in viewport pixels (y down, as SDL has it).
  const float px = (m.tx - view.centre.x) * k + vpW * 0.5f;
  const float py = vpH * 0.5f - (m.ty - view.centre.y) * k;
  // Nothing of the picture is further from its pivot than its diagonal.
  const float reach = dw + dh;
  if (px + reach < 0.0f || px - reach > vpW || py + reach < 0.0f || py - reach > vpH) return;

  const bool flipX = sr.flipX;
  const bool flipY = sr.flipY != mirrored;
  // Where the pivot sits in the drawn (possibly mirrored) picture, from its top-left.
  const SDL_FPoint centre{(flipX ? 1.0f - sprite.pivot.x : sprite.pivot.x) * dw,
                          (flipY ? sprite.pivot.y : 1.0f - sprite.pivot.y) * dh};
  const SDL_FRect dst{px - centre.x, py - centre.y, dw, dh};
  const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);

  const Uint8 r = ToByte(sr.color.r);
  const Uint8 g = ToByte(sr.color.g);
  const Uint8 b = ToByte(sr.color.b);
  const Uint8 a = ToByte(sr.color.a);
  // Upright and unmirrored: a copy at the drawn size is a plain blit.
  if (scaled && flip == 0 && std::abs(angle) < 1e-5f &&
      scaled->Draw(sdl, sprite, WholePixels(dst), SDL_Color{r, g, b, a})) {
    return;
  }
  SDL_Texture* texture = sprite.Texture();
  if (!texture) return;
  SDL_SetTextureColorMod(texture, r, g, b);
  SDL_SetTextureAlphaMod(texture, a);
  // SDL turns clockwise on a y-down screen; the world turns counter-clockwise with y up.
  SDL_RenderCopyExF(sdl, texture, nullptr, &dst, -angle / kDegToRad, &centre,
                    static_cast<SDL_RendererFlip>(flip));
}

}  // namespace

void DrawWorld(Renderer& renderer, Scene& scene) {
  std::vector<DrawItem>& items = scene.System<WorldDrawList>().items;
  items.clear();
  Camera* camera = nullptr;
  for (const auto& root : scene.Roots()) Collect(*root, items, camera);
  if (items.empty()) return;

  if (!camera) {
    SceneManager* scenes = scene.engine().scenes;
    if (scenes && scenes->current() && scenes->current() != &scene) camera = Camera::Main(*scenes->current());
  }
  const CameraView view = camera ? camera->View() : CameraView{};

  std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
  });

  SDL_Renderer* sdl = renderer.sdl();
  const Rect vp = renderer.viewport();
  const SDL_Rect vpRect{static_cast<int>(vp.x), static_cast<int>(vp.y), static_cast<int>(vp.w),
                        static_cast<int>(vp.h)};
  SDL_RenderSetViewport(sdl, &vpRect);
  for (const DrawItem& item : items) DrawSprite(sdl, renderer.scaledSprites(), *item.renderer, view, vp.w, vp.h);
  SDL_RenderSetViewport(sdl, nullptr);
}

}  // namespace engine
