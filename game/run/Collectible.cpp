/*
 * Rewards the cat for touching a treat and shifts the treat when it lands on an obstacle. The
 * other collider's tag picks the branch: a player contact reports points and a pickup to the live
 * GameController, then hides the treat, while an obstacle contact draws a new height from a range
 * chosen by ObstacleKindOf. Both MoveCollectible forms end in the same hide, move and show
 * sequence.
 */
#include "game/run/Collectible.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "game/run/GameController.h"

namespace game {

ObstacleKind ObstacleKindOf(const engine::SceneObject& obstacle) {
  const std::string& n = obstacle.name();
  if (n.find("Flower Pot Hanging") != std::string::npos) return ObstacleKind::kHangingFlowerPot;
  if (n.find("Bench") != std::string::npos) return ObstacleKind::kBench;
  if (n.find("Flower Pot") != std::string::npos) return ObstacleKind::kFlowerPot;
  return ObstacleKind::kHammock;
}

void Collectible::Awake() {
  if (!collectibleObject) collectibleObject = &Object();
}

void Collectible::OnTriggerEnter(engine::Collider2D& other) {
  engine::SceneObject& o = other.Object();
  if (o.tag() == "Player") {
    // Outside play (a sleeping cat falling through a treat behind the
    // continuation offer) the treat is not taken and stays where it is.
    GameController* gc = GameController::instance.get();
    if (gc && gc->InPlay()) {
      gc->AddToScore(collectibleScore);
      gc->AddToCollectiblesPickedUp();
      collectibleObject->SetActive(false);
    }
  }
  if (o.tag() == "Obstacle") {
    auto& random = Engine().random;
    switch (ObstacleKindOf(o)) {
      // Each kind narrows one end of the range: a hanging pot caps the height at -0.53, keeping
      // the treat low, while a bench raises the floor to -0.2, keeping it high.
      case ObstacleKind::kHangingFlowerPot: MoveCollectible(random.Range(collectibleMin, -0.53f)); break;
      case ObstacleKind::kBench: MoveCollectible(random.Range(-0.2f, collectibleMax)); break;
      case ObstacleKind::kFlowerPot: MoveCollectible(random.Range(-0.46f, collectibleMax)); break;
      // A hammock narrows nothing, so the full range is drawn again.
      case ObstacleKind::kHammock: MoveCollectible(); break;
    }
  }
}

void Collectible::MoveCollectible(float spawnYPositionNew) {
  collectibleObject->SetActive(false);
  auto& t = Object().GetTransform();
  t.SetPosition({t.position().x, spawnYPositionNew, 0.0f});
  collectibleObject->SetActive(true);
}

void Collectible::MoveCollectible() {
  spawnYPosition = Engine().random.Range(collectibleMin, collectibleMax);
  MoveCollectible(spawnYPosition);
}

}  // namespace game
