// "Sandbox": a maintainer's testbed (`lunadrift --scene Sandbox`) that puts
// every engine facility on one screen, all of it live:
//
//   world   dynamic bodies with box, circle and sprite-traced polygon
//           colliders dropping onto a static floor between two walls; two
//           kinematic movers going back and forth; a trigger gate (the
//           finish arch) tinted while something is inside it; the animated
//           cat with its ear and hat on the frame anchors.
//   canvas  a status line; the gate's enter and exit counts; clip buttons for
//           the cat; a slider setting the movers' speed; a text input with a
//           length limit, echoed; a rich-text label with the inline treat
//           icon; a button that drops the bodies again. Every button plays a
//           sound through an AudioSource.
//
// Layout: the world's play area is the sky above the grass line; the canvas
// keeps its cards on the soil below it and in two thin bars along the top, so
// nothing the physics does is hidden behind a widget.
#include "sandbox/Sandbox.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/RigidBody2D.h"
#include "engine/render/Animator.h"
#include "engine/render/AnimatorController.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "game/cat/CatAnimation.h"
#include "game/cat/CatOutfitAnchors.h"
#include "game/scenes/SceneKit.h"

namespace sandbox {
namespace {

namespace kit = game::kit;

using engine::Color;
using engine::Vec2;
using engine::Vec3;

constexpr const char* kBodyTag = "SandboxBody";
constexpr const char* kMoverTag = "SandboxMover";

// World layout, world units.
constexpr float kWallX = 7.35f;        // just outside the 14.2-unit-wide view
constexpr float kCatX = -5.6f;
constexpr float kGateX = 5.3f;
constexpr float kGateMoverY = -0.55f;  // mid-height of the arch
constexpr float kCloudY = 2.3f;

// Movers' speed, units per second: the slider's range and start.
constexpr float kMinSpeed = 0.0f;
constexpr float kMaxSpeed = 4.0f;
constexpr float kStartSpeed = 1.5f;

// A body counts as resting below these speeds.
constexpr float kRestSpeed = 0.05f;        // units per second
constexpr float kRestAngularSpeed = 3.0f;  // degrees per second

constexpr int kOrderGate = 0;
constexpr int kOrderBody = 5;
constexpr int kOrderMover = 15;

constexpr Color kGateEmpty = Color::White();
constexpr Color kGateOccupied = Color::Hex(0x8FE07A);  // multiplies the arch's colours: a green glow
constexpr Color kCard = Color::Hex(0xFFF4E0, 0.94f);

int CodePoints(const std::string& text) {
  int n = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++n;
  }
  return n;
}

std::string Fixed(float value, int decimals) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
  return buffer;
}

std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// Moves its kinematic body back and forth along x between minX and maxX.
class Shuttle final : public engine::Component {
 public:
  float minX = 0.0f;
  float maxX = 0.0f;
  float speed = kStartSpeed;  // units per second
  // Mirror the sprite when going left (for pictures that face their way).
  bool faceMotion = false;

  void Awake() override {
    body_ = Get<engine::RigidBody2D>();
    renderer_ = Get<engine::SpriteRenderer>();
  }

  void Update() override {
    if (!body_) return;
    // Turning on the bounds (not on a timer) keeps the path exact whatever
    // the speed and the frame time.
    const float x = body_->position().x;
    if (x >= maxX) direction_ = -1.0f;
    if (x <= minX) direction_ = 1.0f;
    body_->SetVelocity({direction_ * speed, 0.0f});
    if (faceMotion && renderer_) renderer_->flipX = direction_ < 0.0f;
  }

 private:
  engine::RigidBody2D* body_ = nullptr;
  engine::SpriteRenderer* renderer_ = nullptr;
  float direction_ = 1.0f;
};

// The trigger gate: counts what enters and leaves its trigger collider,
// tints its sprite while anything is inside and reports on a label.
class TriggerGate final : public engine::Component {
 public:
  engine::Label* status = nullptr;

  int enters() const { return enters_; }
  int exits() const { return exits_; }
  int inside() const { return inside_; }

  // Awake, not Start: the first physics step of a frame comes before Start.
  void Awake() override {
    renderer_ = Get<engine::SpriteRenderer>();
    Refresh();
  }
  void OnTriggerEnter(engine::Collider2D& /*other*/) override {
    ++enters_;
    ++inside_;
    Refresh();
  }
  void OnTriggerExit(engine::Collider2D& /*other*/) override {
    ++exits_;
    // An exit always follows its enter; never let a stray one go negative.
    if (inside_ > 0) --inside_;
    Refresh();
  }

 private:
  void Refresh() {
    if (renderer_) renderer_->color = inside_ > 0 ? kGateOccupied : kGateEmpty;
    if (!status) return;
    status->SetText(std::string("<b>Trigger gate</b>  ·  ") + (inside_ > 0 ? "occupied" : "empty") + "  ·  " +
                    Plural(enters_, "enter", "enters") + "  ·  " + Plural(exits_, "exit", "exits"));
  }

  engine::SpriteRenderer* renderer_ = nullptr;
  int enters_ = 0;
  int exits_ = 0;
  int inside_ = 0;
};

// The sandbox's own wiring: resets the bodies, switches the cat's clips,
// applies the slider and the text input, plays the click sounds and keeps
// the status labels current.
class SandboxController final : public engine::Component {
 public:
  struct Body {
    engine::RigidBody2D* body = nullptr;
    Vec3 spawn;
    float angle = 0.0f;  // degrees
  };
  std::vector<Body> bodies;
  std::vector<Shuttle*> movers;
  engine::Animator* cat = nullptr;
  engine::AudioSource* sound = nullptr;
  std::shared_ptr<engine::AudioClip> click;
  std::shared_ptr<engine::AudioClip> confirm;
  engine::Label* statusLabel = nullptr;
  engine::Label* catLabel = nullptr;
  engine::Label* speedLabel = nullptr;
  engine::Label* echoLabel = nullptr;
  engine::Label* soundLabel = nullptr;
  int nameLimit = 0;

  void RequiredFields(engine::FieldCheck& check) const override {
    check.Require(cat, "cat");
    check.Require(sound, "sound");
    check.Require(statusLabel, "statusLabel");
    check.Require(catLabel, "catLabel");
    check.Require(speedLabel, "speedLabel");
    check.Require(echoLabel, "echoLabel");
    check.Require(soundLabel, "soundLabel");
  }

  void Start() override {
    // The cat runs on the spot until a button says otherwise.
    cat->SetTrigger("Run");
    RefreshSound("");
  }

  void Update() override {
    const auto* world = GetScene().FindSystem<engine::PhysicsWorld>();
    const std::uint64_t steps = world ? world->stepCount() : 0;
    statusLabel->SetText("<b>Engine sandbox</b>  ·  t = " + Fixed(static_cast<float>(GetTime().time()), 1) +
                         " s  ·  physics step " + std::to_string(steps) + "  ·  " + std::to_string(RestingCount()) +
                         "/" + std::to_string(bodies.size()) + " at rest  ·  " +
                         Plural(static_cast<int>(movers.size()), "mover", "movers"));
  }

  // After the animators, so the label names the frame on display.
  void LateUpdate() override {
    // The run lands the cat when it touches the ground; the sandbox cat
    // lands as soon as its jump clip has played.
    if (cat->currentStateName() == "Jump" && cat->clipFinished()) cat->SetTrigger("RunLand");
    catLabel->SetText("<b>Animator</b>  ·  state <b>" + cat->currentStateName() + "</b>, frame " +
                      std::to_string(cat->frameIndex() + 1));
  }

  int RestingCount() const {
    int n = 0;
    for (const Body& b : bodies) {
      if (b.body && b.body->velocity().Length() < kRestSpeed &&
          std::fabs(b.body->angularVelocity()) < kRestAngularSpeed) {
        ++n;
      }
    }
    return n;
  }

  // Puts every dynamic body back where it started, at rest, to fall again.
  void ResetBodies() {
    for (const Body& b : bodies) {
      if (!b.body) continue;
      engine::Transform& t = b.body->Object().GetTransform();
      t.SetLocalPosition(b.spawn);
      t.SetLocalEulerAngles({0.0f, 0.0f, b.angle});
      b.body->SetVelocity({});
      b.body->SetAngularVelocity(0.0f);
    }
    Play(confirm, "Confirm");
  }

  // Fires the trigger when the controller has a transition for it from the
  // state on display, so the buttons drive the state machine the way the run
  // does; otherwise enters the state directly, so every clip can be seen
  // from anywhere. The state on display restarts.
  void PlayCatClip(const std::string& state) {
    Play(click, "Click");
    if (!cat->controller()) return;
    const std::string& current = cat->currentStateName();
    if (current != state && HasTransition(*cat->controller(), current, state)) {
      cat->SetTrigger(state);
    } else {
      cat->Play(state);
    }
  }

  void SetMoverSpeed(float speed) {
    for (Shuttle* m : movers) m->speed = speed;
    speedLabel->SetText("<b>Slider</b>  ·  movers at " + Fixed(speed, 1) + " units/s");
  }

  void EchoName(const std::string& text) {
    const std::string count = std::to_string(CodePoints(text)) + "/" + std::to_string(nameLimit);
    echoLabel->SetText(text.empty() ? "<b>Text input</b>  ·  nothing typed  ·  " + count
                                    : "<b>Text input</b>  ·  hello, <b>" + text + "</b>!  ·  " + count);
  }

 private:
  // A transition named by `trigger` that leads to the state of the same name
  // from `from` or from any state.
  static bool HasTransition(const engine::AnimatorController& c, const std::string& from, const std::string& trigger) {
    for (const engine::AnimatorTransition& t : c.transitions) {
      if (t.trigger == trigger && t.to == trigger && (t.from.empty() || t.from == from)) return true;
    }
    return false;
  }

  void Play(const std::shared_ptr<engine::AudioClip>& clip, const std::string& name) {
    if (clip) sound->PlayOneShot(clip);  // no sound device: no clips
    ++plays_;
    RefreshSound(name);
  }

  void RefreshSound(const std::string& last) {
    soundLabel->SetText(last.empty() ? "<b>Audio</b>  ·  buttons play one-shots"
                                     : "<b>Audio</b>  ·  <b>" + last + "</b>  ·  " + std::to_string(plays_) + " played");
  }

  int plays_ = 0;
};

// ---- World ------------------------------------------------------------------

engine::RigidBody2D& AddBody(engine::SceneObject& o, engine::BodyType type) {
  engine::RigidBody2DDef def;
  def.bodyType = type;
  return o.Add<engine::RigidBody2D>(def);
}

// A box over the sprite's picture (pivot and margins included).
void BoxFromSprite(engine::SceneObject& o, const engine::Sprite* sprite, float shrink = 1.0f) {
  const engine::Rect r = sprite ? sprite->LocalBounds() : engine::Rect{-0.5f, -0.5f, 1.0f, 1.0f};
  o.Add<engine::BoxCollider2D>(Vec2{r.w, r.h} * shrink).SetOffset(r.Center());
}

// The largest disc centred in the sprite's picture, a little inside it.
void CircleFromSprite(engine::SceneObject& o, const engine::Sprite* sprite) {
  const engine::Rect r = sprite ? sprite->LocalBounds() : engine::Rect{-0.5f, -0.5f, 1.0f, 1.0f};
  o.Add<engine::CircleCollider2D>(0.47f * std::fmin(r.w, r.h)).SetOffset(r.Center());
}

void PolygonFromSprite(engine::SceneObject& o, const engine::Sprite* sprite) {
  auto& poly = o.Add<engine::PolygonCollider2D>();
  if (sprite) poly.SetFromSprite(*sprite);
}

enum class Shape { kBox, kCircle, kPolygon };

struct BodySpec {
  const char* name;
  const char* sprite;
  Shape shape;
  Vec2 spawn;
  float angle;  // degrees
};

// One column each, so every body lands on the floor itself, not on another.
constexpr BodySpec kBodies[] = {
    {"Flower Pot (polygon)", "FlowerPot", Shape::kPolygon, {-3.7f, 0.9f}, 0.0f},
    {"Fish Treat (circle)", "FishTreat", Shape::kCircle, {-2.8f, 1.8f}, 0.0f},
    {"Bench (polygon)", "Bench", Shape::kPolygon, {-1.35f, 1.3f}, 0.0f},
    {"Pumpkin (circle)", "Hat_pumpkinhead", Shape::kCircle, {0.2f, 1.6f}, 0.0f},
    {"Cloud (box)", "Cloud3", Shape::kBox, {1.75f, 0.8f}, 10.0f},
    {"Snowman (circle)", "Hat_snowmanhead", Shape::kCircle, {3.2f, 1.2f}, 0.0f},
};

void BuildStage(engine::Scene& scene) {
  // The floor: the garden's ground tile on a static body, solid up to the grass line.
  auto& floor = kit::AddSpriteObject(scene, nullptr, "Floor", "GroundTile", {0.0f, kit::kGroundTileY, 0.0f},
                                     kit::kOrderGround);
  AddBody(floor, engine::BodyType::Static);
  floor.Add<engine::BoxCollider2D>(Vec2{kit::kGroundTileWidth, 2.0f * (kit::kGroundTop - kit::kGroundTileY)});
  // Walls just off screen, on implicit static bodies, so nothing leaves.
  for (const float side : {-1.0f, 1.0f}) {
    auto& wall = scene.CreateObject(side < 0.0f ? "Left Wall" : "Right Wall");
    wall.GetTransform().SetLocalPosition({side * kWallX, 1.0f, 0.0f});
    wall.Add<engine::BoxCollider2D>(Vec2{0.5f, 12.0f});
  }
}

void BuildBodies(engine::Scene& scene, SandboxController& controller) {
  for (const BodySpec& spec : kBodies) {
    auto& o = kit::AddSpriteObject(scene, nullptr, spec.name, spec.sprite, Vec3(spec.spawn), kOrderBody);
    o.SetTag(kBodyTag);
    o.GetTransform().SetLocalEulerAngles({0.0f, 0.0f, spec.angle});
    auto& body = AddBody(o, engine::BodyType::Dynamic);
    const engine::Sprite* sprite = kit::SpriteNamed(scene, spec.sprite);
    switch (spec.shape) {
      case Shape::kBox: BoxFromSprite(o, sprite, 0.9f); break;
      case Shape::kCircle: CircleFromSprite(o, sprite); break;
      case Shape::kPolygon: PolygonFromSprite(o, sprite); break;
    }
    controller.bodies.push_back({&body, Vec3(spec.spawn), spec.angle});
  }
}

void BuildMovers(engine::Scene& scene, SandboxController& controller) {
  // A cloud drifting across the sky above the drop.
  auto& cloud = kit::AddSpriteObject(scene, nullptr, "Cloud (kinematic)", "Cloud1", {-4.5f, kCloudY, 0.0f},
                                     kit::kOrderCloud + 1);
  cloud.SetTag(kMoverTag);
  AddBody(cloud, engine::BodyType::Kinematic);
  BoxFromSprite(cloud, kit::SpriteNamed(scene, "Cloud1"), 0.8f);
  auto& cloudShuttle = cloud.Add<Shuttle>();
  cloudShuttle.minX = -4.5f;
  cloudShuttle.maxX = 3.0f;
  controller.movers.push_back(&cloudShuttle);

  // A fish treat swimming through the trigger gate and back.
  auto& fish = kit::AddSpriteObject(scene, nullptr, "Fish Treat (kinematic)", "FishTreatRare",
                                    {kGateX - 0.3f, kGateMoverY, 0.0f}, kOrderMover);
  fish.SetTag(kMoverTag);
  AddBody(fish, engine::BodyType::Kinematic);
  CircleFromSprite(fish, kit::SpriteNamed(scene, "FishTreatRare"));
  auto& fishShuttle = fish.Add<Shuttle>();
  fishShuttle.minX = 4.3f;
  fishShuttle.maxX = 6.6f;
  fishShuttle.faceMotion = true;
  controller.movers.push_back(&fishShuttle);
}

TriggerGate& BuildGate(engine::Scene& scene) {
  // The finish arch, its trigger spanning the opening between the posts.
  auto& gate =
      kit::AddSpriteObject(scene, nullptr, "Trigger Gate", "FinishBanner", {kGateX, kit::kGroundTop, 0.0f}, kOrderGate);
  auto& area = gate.Add<engine::BoxCollider2D>(Vec2{0.8f, 1.5f});
  area.SetOffset({0.0f, 0.8f});
  area.SetIsTrigger(true);
  return gate.Add<TriggerGate>();
}

engine::Animator& BuildCat(engine::Scene& scene) {
  auto& cat =
      kit::AddSpriteObject(scene, nullptr, "Cat", "CatSprites_NoEar_0", {kCatX, kit::kGroundTop, 0.0f}, kit::kOrderCat);
  auto& animator = cat.Add<engine::Animator>(game::CatAnimatorController());
  auto& anchors = cat.Add<game::CatOutfitAnchors>();
  anchors.ear = &kit::AddSpriteObject(scene, &cat, "CatEar", "CatEar", {}, kit::kOrderCat + 1);
  anchors.hat = &kit::AddSpriteObject(scene, &cat, "CatHat", "Hat_partyHat_pinkGreen", {}, kit::kOrderCat + 2);
  return animator;
}

// ---- Canvas -----------------------------------------------------------------

// A card: a rounded panel placed by its anchor and pivot.
engine::SceneObject& Card(engine::SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 pivot, Vec2 size,
                          Vec2 offset) {
  engine::RectTransform& rt = engine::CreateUiObject(parent, name);
  rt.SetAnchored(anchor, size, offset);
  rt.pivot = pivot;
  auto& img = rt.Object().Add<engine::Image>();
  img.color = kCard;
  img.cornerRadius = 28.0f;
  return rt.Object();
}

// A left-aligned line inside a card, its box centred `offsetY` from the card's centre.
engine::Label& Line(engine::SceneObject& card, const std::string& name, float width, float offsetY,
                    float fontSize = 32.0f, float height = 56.0f) {
  engine::Label& label = kit::Text(card, name, "", fontSize, {width, height}, {0.0f, offsetY});
  label.align = engine::HorizontalAlign::kLeft;
  return label;
}

constexpr Vec2 kCardSize{610.0f, 318.0f};
constexpr float kCardInner = 560.0f;  // width of the lines inside a card
constexpr float kCardsY = 18.0f;      // bottom margin of the cards

void BuildAnimatorCard(engine::SceneObject& ui, SandboxController& controller) {
  auto& card = Card(ui, "AnimatorCard", {0.5f, 0.0f}, {0.5f, 0.0f}, kCardSize, {-630.0f, kCardsY});
  controller.catLabel = &Line(card, "CatStateText", kCardInner, 110.0f);
  const char* clips[] = {"Run", "Jump", "Duck", "Sleep"};
  float x = -210.0f;
  for (const char* clip : clips) {
    const std::string state = clip;
    kit::TextButton(card, std::string(clip) + "Button", clip, {130.0f, 88.0f}, {x, 10.0f},
                    [&controller, state] { controller.PlayCatClip(state); });
    x += 140.0f;
  }
  controller.soundLabel = &Line(card, "SoundText", kCardInner, -100.0f, 30.0f);
}

void BuildWidgetCard(engine::SceneObject& ui, SandboxController& controller) {
  auto& card = Card(ui, "WidgetCard", {0.5f, 0.0f}, {0.5f, 0.0f}, kCardSize, {0.0f, kCardsY});
  controller.speedLabel = &Line(card, "SpeedText", kCardInner, 110.0f);

  engine::RectTransform& sliderRt = engine::CreateUiObject(card, "SpeedSlider");
  sliderRt.SetCentered({kCardInner, 56.0f}, {0.0f, 52.0f});
  auto& slider = sliderRt.Object().Add<engine::Slider>();
  slider.fillColor = kit::kLeaf;
  slider.SetRange(kMinSpeed, kMaxSpeed);
  slider.SetValueWithoutNotify(kStartSpeed);
  slider.onValueChanged.AddListener([&controller](float v) { controller.SetMoverSpeed(v); });
  controller.SetMoverSpeed(slider.value());

  constexpr int kNameLimit = 12;
  engine::RectTransform& inputRt = engine::CreateUiObject(card, "NameInput");
  inputRt.SetCentered({kCardInner, 84.0f}, {0.0f, -34.0f});
  auto& inputBack = inputRt.Object().Add<engine::Image>();
  inputBack.color = Color::White();
  inputBack.cornerRadius = 20.0f;
  auto& input = inputRt.Object().Add<engine::TextInput>();
  input.placeholder = "Type a name (12 at most)";
  input.characterLimit = kNameLimit;
  input.fontSize = 40.0f;
  input.textColor = kit::kInk;
  controller.nameLimit = kNameLimit;
  controller.echoLabel = &Line(card, "EchoText", kCardInner, -112.0f, 30.0f);
  input.onValueChanged.AddListener([&controller](const std::string& text) { controller.EchoName(text); });
  input.SetText("Mochi", false);
  controller.EchoName(input.text());
}

void BuildRichTextCard(engine::SceneObject& ui, SandboxController& controller) {
  auto& card = Card(ui, "RichTextCard", {0.5f, 0.0f}, {0.5f, 0.0f}, kCardSize, {630.0f, kCardsY});
  engine::Label& rich = Line(card, "RichText", kCardInner, 80.0f, 36.0f, 150.0f);
  rich.SetText(
      "<b>Rich text</b>  ·  <sprite=0> <b><size=52>12</size></b> treats\n"
      "<size=30>inline icon, by set:</size> <sprite=\"FishTreat\" index=0> <size=30>and <b>bold</b></size>");
  kit::TextButton(card, "ResetButton", "Reset bodies", {420.0f, 96.0f}, {0.0f, -88.0f},
                  [&controller] { controller.ResetBodies(); }, kit::kTerracotta);
}

void BuildCanvas(engine::Scene& scene, SandboxController& controller, TriggerGate& gate) {
  engine::Canvas& canvas = engine::CreateCanvas(scene, "SandboxCanvas");
  engine::SceneObject& ui = canvas.Object();

  auto& statusBar = Card(ui, "StatusBar", {0.0f, 1.0f}, {0.0f, 1.0f}, {1130.0f, 68.0f}, {20.0f, -18.0f});
  controller.statusLabel = &Line(statusBar, "StatusText", 1090.0f, 0.0f, 30.0f);
  auto& gateBar = Card(ui, "GateBar", {1.0f, 1.0f}, {1.0f, 1.0f}, {730.0f, 68.0f}, {-20.0f, -18.0f});
  gate.status = &Line(gateBar, "GateText", 690.0f, 0.0f, 30.0f);

  BuildAnimatorCard(ui, controller);
  BuildWidgetCard(ui, controller);
  BuildRichTextCard(ui, controller);
}

}  // namespace

void BuildSandbox(engine::Scene& scene) {
  kit::AddBackdrop(scene);

  auto& control = scene.CreateObject("Sandbox");
  auto& controller = control.Add<SandboxController>();
  auto& sound = control.CreateChild("SFX").Add<engine::AudioSource>();
  sound.group = engine::AudioGroup::kEffects;
  controller.sound = &sound;
  if (engine::AudioSystem* audio = scene.engine().audio) {
    controller.click = audio->LoadClip("Click");
    controller.confirm = audio->LoadClip("Confirm");
  }

  BuildStage(scene);
  BuildBodies(scene, controller);
  BuildMovers(scene, controller);
  TriggerGate& gate = BuildGate(scene);
  controller.cat = &BuildCat(scene);
  BuildCanvas(scene, controller, gate);
}

}  // namespace sandbox
