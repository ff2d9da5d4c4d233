#include "game/run/CollectibleRare.h"

#include "engine/core/EngineContext.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "game/run/GameController.h"

namespace game {

void CollectibleRare::Awake() {
  if (!collectibleObject) collectibleObject = &Object();
}

void CollectibleRare::OnTriggerEnter(engine::Collider2D& other) {
  engine::SceneObject& o = other.Object();
  if (o.tag() == "Player") {
    // Outside play (a sleeping cat falling through a treat behind the
    // continuation offer) the treat is not taken and stays where it is.
    GameController* gc = GameController::instance.get();
    if (gc && gc->InPlay()) {
      gc->AddToScore(collectibleScore);
      gc->AddRareToCollectiblesPickedUp();
      collectibleObject->SetActive(false);
    }
  }
  if (o.tag() == "Obstacle") moveCollectible();
}

void CollectibleRare::OnTriggerStay(engine::Collider2D& other) {
  if (other.Object().tag() == "Obstacle") moveCollectible();
}

void CollectibleRare::moveCollectible() {
  spawnYPosition = Engine().random.Range(collectibleMin, collectibleMax);
  collectibleObject->SetActive(false);
  auto& t = Object().GetTransform();
  t.SetPosition({t.position().x, spawnYPosition, 0.0f});
  collectibleObject->SetActive(true);
}

}  // namespace game
