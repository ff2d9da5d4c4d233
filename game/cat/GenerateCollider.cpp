#include "game/cat/GenerateCollider.h"

#include <array>
#include <string_view>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/render/Assets.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace game {
namespace {
constexpr std::array<std::string_view, 6> kListedFrames = {
    "CatSprites_NoEar_0", "CatSprites_NoEar_1", "CatDuckingSprites_NoEar_0",
    "CatSprites_NoEar_10", "CatPieces_3",       "CatPieces_2"};
constexpr std::string_view kBaseFrame = "CatSprites_NoEar_0";
}  // namespace

bool GenerateCollider::IsListedFrame(const std::string& spriteName) {
  for (std::string_view n : kListedFrames) {
    if (n == spriteName) return true;
  }
  return false;
}

void GenerateCollider::Awake() {
  spriteRenderer = Get<engine::SpriteRenderer>();
  // Trace the listed frames' outlines now, while the scene loads, instead of
  // in the run's first frames as each frame is first shown. The outlines are
  // kept for the app's lifetime, so later runs find them ready.
  if (const engine::Assets* assets = Engine().assets) {
    auto& world = GetScene().System<engine::PhysicsWorld>();
    for (std::string_view name : kListedFrames) {
      if (!assets->HasSprite(name)) continue;
      if (const engine::Sprite* sprite = assets->GetSprite(name)) (void)world.ShapeFor(*sprite);
    }
  }
  spritesList.clear();
  spriteColliders.clear();
  SetFrame(PositionOfDisplayed());
}

void GenerateCollider::LateUpdate() {
  if (!_processing) SetFrame(PositionOfDisplayed());
}

int GenerateCollider::PositionOfDisplayed() const {
  const engine::Sprite* shown = spriteRenderer ? spriteRenderer->sprite : nullptr;
  for (std::size_t i = 0; i < spritesList.size(); ++i) {
    if (spritesList[i] == shown) return static_cast<int>(i);
  }
  return -1;
}

void GenerateCollider::SetFrame(int value) {
  if (value == _frame) return;
  const engine::Sprite* shown = spriteRenderer ? spriteRenderer->sprite : nullptr;
  if (!shown || !IsListedFrame(shown->name)) return;
  if (value < 0) {
    _processing = true;
    StartTask(AddSpriteCollider(shown));
    return;
  }
  EnableFrameCollider(false);
  _frame = value;
  EnableFrameCollider(true);
}

engine::Task GenerateCollider::AddSpriteCollider(const engine::Sprite* sprite) {
  spritesList.push_back(sprite);
  const int index = static_cast<int>(spritesList.size()) - 1;
  engine::PolygonCollider2D* base = Get<engine::PolygonCollider2D>();
  engine::PolygonCollider2D* collider = base;
  if (!collider || sprite->name != kBaseFrame) {
    // A new collider, shaped from the sprite on display, enabled from the
    // start, of the same material as the cat's own (frictionless).
    collider = &Object().Add<engine::PolygonCollider2D>();
    collider->SetFromSprite(*sprite);
    if (base) collider->SetFriction(base->friction());
  }
  collider->SetIsTrigger(iStrigger);
  spriteColliders[index] = collider;
  co_await engine::EndOfFrame();
  SetFrame(index);
  _processing = false;
}

void GenerateCollider::EnableFrameCollider(bool enabled) {
  auto it = spriteColliders.find(_frame);
  if (it != spriteColliders.end() && it->second) it->second->SetEnabled(enabled);
}

void GenerateCollider::OnEnable() { EnableFrameCollider(true); }

void GenerateCollider::OnDisable() { EnableFrameCollider(false); }

}  // namespace game
