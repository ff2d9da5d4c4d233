/*
 * Builds the objects that scene builders have in common, from world sprites and the cat to
 * windows, texts and buttons. World pieces go through AddSpriteObject, which places a renderer
 * with a sorting order, while interface pieces each create a rect under a parent, position it and
 * then add their visual components. The helpers return references or pointers to what they made,
 * so a builder can nest further pieces under it or wire it into game components. Parents must
 * therefore exist before their contents, and a window before the buttons marked as its default or
 * cancel.
 */
#include "game/scenes/SceneKit.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/render/Animator.h"
#include "engine/render/Assets.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/cat/CatAnimation.h"
#include "game/cat/CatOutfitAnchors.h"
#include "game/ui/SFXController.h"

namespace game::kit {

// Gives null when the engine has no asset store or the name is empty, so callers that use the
// sprite directly must check it first, as AddCat does before shaping its collider.
const engine::Sprite* SpriteNamed(engine::Scene& scene, const std::string& name) {
  engine::Assets* assets = scene.engine().assets;
  return assets && !name.empty() ? assets->GetSprite(name) : nullptr;
}

// A null parent makes a root object of the scene. With a parent, the position is local to it, so
// the piece follows the parent when that moves.
engine::SceneObject& AddSpriteObject(engine::Scene& scene, engine::SceneObject* parent, const std::string& name,
                                     const std::string& sprite, engine::Vec3 position, int order) {
  engine::SceneObject& o = parent ? parent->CreateChild(name) : scene.CreateObject(name);
  o.GetTransform().SetLocalPosition(position);
  auto& r = o.Add<engine::SpriteRenderer>(SpriteNamed(scene, sprite));
  r.sortingOrder = order;
  return o;
}

void AddEffects(engine::Scene& scene, SFXController& sfx, engine::SceneObject& data) {
  auto& source = data.CreateChild("SFX").Add<engine::AudioSource>();
  source.group = engine::AudioGroup::kEffects;
  // Wired before the audio check, so without an audio system the effects component still has its
  // source object and just keeps its clips as they were.
  sfx.audioObject = &source.Object();
  engine::AudioSystem* audio = scene.engine().audio;
  if (!audio) return;
  sfx.catPurr = audio->LoadClip("CatPurr");
  sfx.catPurrShort = audio->LoadClip("CatPurrShort");
  sfx.jumpSound = audio->LoadClip("Jump");
  sfx.landingSound = audio->LoadClip("Landing");
  sfx.duckingSound = audio->LoadClip("Ducking");
  sfx.crunchSoundShort = audio->LoadClip("CrunchShort");
  sfx.crunchSoundLong = audio->LoadClip("CrunchLong");
}

// The caller picks the body constraints; the run scene passes FreezeRotation to keep the physics
// from tipping the cat over. The returned pointers refer to objects living in the scene, so they
// are good only as long as those objects are.
CatParts AddCat(engine::Scene& scene, engine::Constraints2D constraints) {
  CatParts cat;
  auto& o = AddSpriteObject(scene, nullptr, "Cat", "CatSprites_NoEar_0", {kCatX, kGroundTop, 0.0f}, kOrderCat);
  o.SetTag("Player");
  engine::RigidBody2DDef def;
  def.bodyType = engine::BodyType::Dynamic;
  def.mass = 1.0f;
  def.gravityScale = kCatGravityScale;
  def.constraints = constraints;
  o.Add<engine::RigidBody2D>(def);
  auto& poly = o.Add<engine::PolygonCollider2D>();
  // The collider takes its outline from the same sprite that is drawn first. If that sprite is not
  // found, the collider is still added but gets no outline here.
  if (const engine::Sprite* s = SpriteNamed(scene, "CatSprites_NoEar_0")) poly.SetFromSprite(*s);
  poly.SetFriction(0.0f);
  o.Add<engine::Animator>(CatAnimatorController());
  cat.object = &o;
  // The ear, hat and neckwear are children, so they travel with the cat, and orders one to three
  // above it stack them in that sequence over the body.
  cat.ear = &AddSpriteObject(scene, &o, "CatEar", "CatEar", {}, kOrderCat + 1);
  cat.hat = &AddSpriteObject(scene, &o, "CatHat", "", {}, kOrderCat + 2);
  cat.neckwear = &AddSpriteObject(scene, &o, "CatNeckwear", "", {}, kOrderCat + 3);
  // Both start hidden because no outfit has been chosen at this point; the scene builders pass
  // these objects on to CustomizationSpriteChanger.
  cat.hat->SetActive(false);
  cat.neckwear->SetActive(false);
  auto& anchors = o.Add<CatOutfitAnchors>();
  anchors.ear = cat.ear;
  anchors.hat = cat.hat;
  anchors.neckwear = cat.neckwear;
  return cat;
}

void AddBackdrop(engine::Scene& scene) {
  scene.CreateObject("Main Camera").Add<engine::Camera>();
  // Both layers sit at depth zero, so their sorting orders, not their positions, decide which one
  // is in front.
  AddSpriteObject(scene, nullptr, "Sky", "Sky", {0.0f, 0.0f, 0.0f}, kOrderSky);
  AddSpriteObject(scene, nullptr, "FarLayer", "FarLayer", {0.0f, -1.60f, 0.0f}, kOrderFar);
}

engine::SceneObject& Panel(engine::SceneObject& parent, const std::string& name, engine::Vec2 size,
                           engine::Vec2 offset, engine::Color color, float radius) {
  engine::RectTransform& rt = engine::CreateUiObject(parent, name);
  rt.SetCentered(size, offset);
  auto& img = rt.Object().Add<engine::Image>();
  img.color = color;
  img.cornerRadius = radius;
  return rt.Object();
}

engine::SceneObject& Overlay(engine::SceneObject& parent, const std::string& name, engine::Color color) {
  engine::RectTransform& rt = engine::CreateUiObject(parent, name);
  // Stretches with the parent instead of taking a size, so the image covers the whole parent rect
  // behind the window's contents.
  rt.SetStretch();
  rt.Object().Add<engine::Image>().color = color;
  // A window the keyboard and the gamepad move in while it shows.
  rt.Object().Add<engine::FocusScope>();
  return rt.Object();
}

// The scope is looked up from the button's own object, so the button must already be inside an
// Overlay or other scope. When none is found, it comes back unmarked and nothing is reported.
engine::Button& MarkDefault(engine::Button& button) {
  if (engine::FocusScope* scope = engine::ScopeOf(button.Object())) scope->AddDefault(button);
  return button;
}

engine::Button& MarkCancel(engine::Button& button) {
  if (engine::FocusScope* scope = engine::ScopeOf(button.Object())) scope->AddCancel(button);
  return button;
}

engine::Label& Text(engine::SceneObject& parent, const std::string& name, const std::string& text, float fontSize,
                    engine::Vec2 size, engine::Vec2 offset, engine::Vec2 anchor) {
  engine::RectTransform& rt = engine::CreateUiObject(parent, name);
  rt.SetAnchored(anchor, size, offset);
  auto& label = rt.Object().Add<engine::Label>();
  label.SetText(text);
  label.fontSize = fontSize;
  label.color = kInk;
  label.align = engine::HorizontalAlign::kCenter;
  label.verticalAlign = engine::VerticalAlign::kMiddle;
  return label;
}

// Corner radius and caption size both follow from the height: a 300 by 120 button gets a radius of
// 60, which makes its ends half circles, and a caption of 50.4. An empty handler adds no listener,
// leaving the returned button for the caller to wire.
engine::Button& TextButton(engine::SceneObject& parent, const std::string& name, const std::string& caption,
                           engine::Vec2 size, engine::Vec2 offset, std::function<void()> onClick, engine::Color color,
                           engine::Vec2 anchor) {
  engine::RectTransform& rt = engine::CreateUiObject(parent, name);
  rt.SetAnchored(anchor, size, offset);
  auto& img = rt.Object().Add<engine::Image>();
  img.color = color;
  img.cornerRadius = size.y * 0.5f;
  auto& button = rt.Object().Add<engine::Button>();
  if (onClick) button.AddListener(std::move(onClick));
  auto& label = Text(rt.Object(), name + " Label", caption, size.y * 0.42f, size);
  label.color = kCream;
  label.bold = true;
  return button;
}

// Width and height are equal and the radius is half of them, so the background is a circle. At
// size 100 the icon's box is 62 wide; the largest square inside that circle is about 71, so the
// icon's corners stay within it.
engine::Button& IconButton(engine::SceneObject& parent, const std::string& name, const std::string& icon, float size,
                           engine::Vec2 offset, std::function<void()> onClick, engine::Vec2 anchor,
                           engine::Color color) {
  engine::RectTransform& rt = engine::CreateUiObject(parent, name);
  rt.SetAnchored(anchor, {size, size}, offset);
  auto& img = rt.Object().Add<engine::Image>();
  img.color = color;
  img.cornerRadius = size * 0.5f;
  auto& button = rt.Object().Add<engine::Button>();
  if (onClick) button.AddListener(std::move(onClick));
  auto& pic = Picture(rt.Object(), name + " Icon", icon, {size * 0.62f, size * 0.62f});
  pic.raycastTarget = false;
  return button;
}

// The rounded background of TextButton without a button or caption; the returned object is the
// parent for whatever goes inside.
engine::SceneObject& Pill(engine::SceneObject& parent, const std::string& name, engine::Vec2 size, engine::Vec2 offset,
                          engine::Color color, engine::Vec2 anchor) {
  engine::RectTransform& rt = engine::CreateUiObject(parent, name);
  rt.SetAnchored(anchor, size, offset);
  auto& img = rt.Object().Add<engine::Image>();
  img.color = color;
  img.cornerRadius = size.y * 0.5f;
  return rt.Object();
}

// Sets only placement and colours; the caller sets the value and reacts to changes through the
// returned slider.
engine::Slider& SliderBar(engine::SceneObject& parent, const std::string& name, engine::Vec2 size, engine::Vec2 offset,
                          engine::Vec2 anchor) {
  engine::RectTransform& rt = engine::CreateUiObject(parent, name);
  rt.SetAnchored(anchor, size, offset);
  auto& slider = rt.Object().Add<engine::Slider>();
  slider.fillColor = kLeaf;
  slider.trackColor = engine::Color::Hex(0xE3D5BE);
  slider.handleColor = kCream;
  return slider;
}

engine::Image& Picture(engine::SceneObject& parent, const std::string& name, const std::string& sprite,
                       engine::Vec2 size, engine::Vec2 offset, engine::Vec2 anchor) {
  engine::RectTransform& rt = engine::CreateUiObject(parent, name);
  rt.SetAnchored(anchor, size, offset);
  auto& img = rt.Object().Add<engine::Image>();
  img.SetSprite(sprite);
  img.preserveAspect = true;
  // Keeps the picture from catching pointer hits, so a tap on an icon reaches the button beneath
  // it.
  img.raycastTarget = false;
  return img;
}

}  // namespace game::kit
