// RigidBody2D: a Box2D body for its scene object and the colliders on the
// object and below it. The object's transform stays the source of truth for
// position: moving it by hand teleports the body at the next step; after
// each step the body's pose is written back into the transform.
//
// Every setter may be called at any time, including before the component
// wakes and inside physics callbacks.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class b2Body;

namespace engine {

class PhysicsWorld;

enum class BodyType { Dynamic, Kinematic, Static };

// Freeze constraints, combinable with | and tested with HasFlag.
enum class Constraints2D : std::uint8_t {
  None = 0,
  FreezePositionX = 1,
  FreezePositionY = 2,
  FreezeRotation = 4,
  FreezePosition = FreezePositionX | FreezePositionY,
  FreezeAll = FreezePositionX | FreezePositionY | FreezeRotation,
};
constexpr Constraints2D operator|(Constraints2D a, Constraints2D b) {
  return static_cast<Constraints2D>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr Constraints2D operator&(Constraints2D a, Constraints2D b) {
  return static_cast<Constraints2D>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr Constraints2D operator~(Constraints2D a) {
  return static_cast<Constraints2D>(~static_cast<std::uint8_t>(a) & 7u);
}
constexpr bool HasFlag(Constraints2D set, Constraints2D flag) { return (set & flag) == flag; }

struct RigidBody2DDef {
  BodyType bodyType = BodyType::Dynamic;
  float mass = 1.0f;          // kilograms; used by dynamic bodies
  float gravityScale = 1.0f;
  Constraints2D constraints = Constraints2D::None;
  Vec2 velocity{};            // world units per second
  float linearDamping = 0.0f;
};

class RigidBody2D final : public Component {
 public:
  explicit RigidBody2D(RigidBody2DDef def = {});
  ~RigidBody2D() override;

  BodyType bodyType() const { return type_; }
  void SetBodyType(BodyType type);

  // Linear velocity in world units per second. A frozen axis reads 0.
  Vec2 velocity() const;
  void SetVelocity(Vec2 velocity);
  // Angular velocity in degrees per second (0 with FreezeRotation).
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);

  // Adds a force in newtons at the centre of mass. Forces accumulate and act
  // over the next physics step only (a force F for one 0.02 s step changes
  // the velocity by F * 0.02 / mass). Ignored by kinematic and static bodies,
  // and dropped at a step where the body is not simulated (hidden, disabled).
  void AddForce(Vec2 force);
  // Changes the velocity at once by impulse / mass (dynamic bodies only).
  void AddImpulse(Vec2 impulse);

  // Mass in kilograms, independent of the colliders' sizes; kept when the
  // colliders change. Values <= 0 are refused (kept as before).
  float mass() const { return mass_; }
  void SetMass(float mass);

  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);

  float linearDamping() const { return linearDamping_; }
  void SetLinearDamping(float damping);

  // A frozen position axis of a dynamic body holds its value exactly: the body
  // never moves along it (pushes, friction and velocity included) except when
  // the transform is moved by hand, which sets the new held value. Kinematic
  // bodies move only by their velocity and ignore the position freezes.
  Constraints2D constraints() const { return constraints_; }
  void SetConstraints(Constraints2D constraints);

  // World position of the body's object.
  Vec2 position() const;
  // Whether the body is in the simulation now (awake, enabled, object active).
  bool isSimulated() const;
  // The Box2D body, for queries this wrapper does not cover; nullptr before
  // the component wakes. Do not destroy it or change its fixtures.
  b2Body* box2dBody() const { return body_; }

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;

  BodyType type_;
  float mass_;
  float gravityScale_;
  float linearDamping_;
  Constraints2D constraints_;
  Vec2 pendingVelocity_;          // until the Box2D body exists
  float pendingAngularVelocity_ = 0.0f;
  Vec2 force_{};                  // accumulated for the next step

  PhysicsWorld* world_ = nullptr;
  b2Body* body_ = nullptr;
  bool settingsDirty_ = true;
  bool live_ = false;             // in the world's list of bodies to sync
  std::uint32_t seq_ = 0;         // registration order in the world     // type, rotation lock, mass etc. to push at the next sync
  Vec2 lastPos_{};                // pose last exchanged with Box2D
  float lastAngle_ = 0.0f;        // degrees
  Vec2 heldPos_{};                // the values frozen axes hold
  // Transform stamp (and scene hierarchy version) when lastPos_ and
  // lastAngle_ were taken: unchanged, the object was not moved by hand.
  std::uint64_t poseStamp_ = 0;
  std::uint32_t poseHierarchy_ = 0;
  bool poseStampValid_ = false;
};

}  // namespace engine
