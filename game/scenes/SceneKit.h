// SceneKit: the building blocks every scene builder shares: the garden's
// look (palette, sky, far layer, ground), and UI pieces in the game's style
// (panels, buttons with labels, icon buttons, labels). Values are reference
// pixels of the 1920 × 1080 canvas unless said otherwise.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/physics/RigidBody2D.h"

namespace engine {
class Button;
class Image;
class Label;
class RectTransform;
class Scene;
class SceneObject;
class Slider;
struct Sprite;
}  // namespace engine

namespace game {
class SFXController;
}

namespace game::kit {

// Palette.
inline constexpr engine::Color kInk = engine::Color::Hex(0x3B2F3F);
inline constexpr engine::Color kCream = engine::Color::Hex(0xFFF4E0);
inline constexpr engine::Color kLeaf = engine::Color::Hex(0x6FAE52);
inline constexpr engine::Color kLeafDark = engine::Color::Hex(0x4F8F3E);
inline constexpr engine::Color kTerracotta = engine::Color::Hex(0xD9764A);
inline constexpr engine::Color kSky = engine::Color::Hex(0xBFE3F2);
inline constexpr engine::Color kShade = engine::Color::Hex(0x3B2F3F, 0.55f);
inline constexpr engine::Color kGold = engine::Color::Hex(0xF2B33D);

// World layout, world units.
inline constexpr float kGroundTop = -1.35f;
inline constexpr float kGroundTileY = -2.60f;  // the tile's pivot: its grass line sits at kGroundTop
inline constexpr float kGroundTileWidth = 16.0f;
inline constexpr float kCatX = -4.0f;
// The cat's gravity scale: two jumps clear every obstacle, one clears all but
// the tallest benches at their highest (the cat leaves the ground at 5 units/s).
inline constexpr float kCatGravityScale = 0.65f;
// The hanging flower pot's basket bottom, relative to its pivot.
inline constexpr float kHangingPotBottom = -3.5f;

// Sorting orders of the world's layers.
inline constexpr int kOrderSky = -100;
inline constexpr int kOrderFar = -90;
inline constexpr int kOrderCloud = -80;
inline constexpr int kOrderObstacle = 0;
inline constexpr int kOrderCat = 10;
inline constexpr int kOrderTreat = 15;
inline constexpr int kOrderGround = 20;

const engine::Sprite* SpriteNamed(engine::Scene& scene, const std::string& name);

// The camera, the sky and the far layer (static backdrop).
void AddBackdrop(engine::Scene& scene);
// The effects source (a child "SFX" of `data`) and the seven effect clips of
// the run and the tutorial, wired into `sfx`. Clips stay empty without audio.
void AddEffects(engine::Scene& scene, SFXController& sfx, engine::SceneObject& data);
// A sprite-only object (no physics).
engine::SceneObject& AddSpriteObject(engine::Scene& scene, engine::SceneObject* parent, const std::string& name,
                                     const std::string& sprite, engine::Vec3 position, int order);

// The cat of the run and the tutorial: tagged "Player", a dynamic body (mass 1,
// kCatGravityScale, the given constraints), a frictionless collider traced
// from its base frame (so the scrolling ground never drags it), the shared
// animation, and the ear, hat and neckwear kept on each frame's anchors (hat
// and neckwear hidden until an outfit shows them). Its controller and frame
// colliders are the scene's to add.
struct CatParts {
  engine::SceneObject* object = nullptr;
  engine::SceneObject* ear = nullptr;
  engine::SceneObject* hat = nullptr;
  engine::SceneObject* neckwear = nullptr;
};
CatParts AddCat(engine::Scene& scene, engine::Constraints2D constraints);

// UI. Every helper makes a child of `parent` with a RectTransform.
// A flat rounded panel that blocks touches.
engine::SceneObject& Panel(engine::SceneObject& parent, const std::string& name, engine::Vec2 size,
                           engine::Vec2 offset = {}, engine::Color color = kCream, float radius = 36.0f);
// A full-screen dimmed overlay that blocks touches to what lies beneath.
// A dimmed full-screen layer that blocks touches and is a focus scope (the
// keys move among its buttons; see kit::MarkDefault and MarkCancel).
engine::SceneObject& Overlay(engine::SceneObject& parent, const std::string& name, engine::Color color = kShade);
// Enter (or A) presses `button` in the window (focus scope) it sits in when
// no other button has the focus; Escape (or B) presses its cancel. Of
// several, the first shown counts. Call once the button is in its window.
engine::Button& MarkDefault(engine::Button& button);
engine::Button& MarkCancel(engine::Button& button);
// A label; `anchor` and `offset` place its box like RectTransform::SetAnchored.
engine::Label& Text(engine::SceneObject& parent, const std::string& name, const std::string& text, float fontSize,
                    engine::Vec2 size, engine::Vec2 offset = {}, engine::Vec2 anchor = {0.5f, 0.5f});
// A rounded button with a centred caption.
engine::Button& TextButton(engine::SceneObject& parent, const std::string& name, const std::string& caption,
                           engine::Vec2 size, engine::Vec2 offset, std::function<void()> onClick,
                           engine::Color color = kLeaf, engine::Vec2 anchor = {0.5f, 0.5f});
// A round button showing an icon sprite.
engine::Button& IconButton(engine::SceneObject& parent, const std::string& name, const std::string& icon,
                           float size, engine::Vec2 offset, std::function<void()> onClick, engine::Vec2 anchor,
                           engine::Color color = kLeaf);
// A rounded box (fully rounded ends) whose pivot sits at `anchor` of the
// parent, like RectTransform::SetAnchored; blocks touches like a panel.
engine::SceneObject& Pill(engine::SceneObject& parent, const std::string& name, engine::Vec2 size,
                          engine::Vec2 offset = {}, engine::Color color = kCream, engine::Vec2 anchor = {0.5f, 0.5f});
// A 0..1 slider in the game's colours.
engine::Slider& SliderBar(engine::SceneObject& parent, const std::string& name, engine::Vec2 size,
                          engine::Vec2 offset = {}, engine::Vec2 anchor = {0.5f, 0.5f});
// An image showing a sprite, preserving its aspect; does not block touches.
engine::Image& Picture(engine::SceneObject& parent, const std::string& name, const std::string& sprite,
                       engine::Vec2 size, engine::Vec2 offset = {}, engine::Vec2 anchor = {0.5f, 0.5f});

}  // namespace game::kit
