// TermsAgreeUpdater: the terms window, shown on every start of its scene
// until the player has agreed to any version once (the stored value -1 means
// never agreed).
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class DataController;

class TermsAgreeUpdater : public engine::Component {
 public:
  DataController* dataControllerScript = nullptr;
  engine::SceneObject* termsPanel = nullptr;

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;
  // Shows termsPanel exactly when the terms were never agreed to.
  void Start() override;
  // Stores the version agreed to; the caller hides the panel.
  void AgreeToTerms(int version);
};

}  // namespace game
