// AboutPanelReward: the about panel's one-time gift of 250 fish treats. The
// offer shows while the record's aboutReward is false; claiming it adds the
// treats, marks the gift as claimed (stored at once) and shows the
// confirmation. ClaimReward does not test the flag: the scene keeps the claim
// button reachable only while the offer shows.
//
// Lives on the menu's player-data object beside DataController and LoadUIElements.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class DataController;
class LoadUIElements;

class AboutPanelReward : public engine::Component {
 public:
  static constexpr double kGift = 250;

  engine::SceneObject* rewardPanel = nullptr;         // the offer
  engine::SceneObject* rewardResultWindow = nullptr;  // the confirmation
  DataController* dataControllerScript = nullptr;
  LoadUIElements* loadUIElementsScript = nullptr;

  // Finds its partners on its own object.
  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;

  // Shows the offer exactly while the gift is unclaimed.
  void ShowHideRewardPanel();
  void ClaimReward();
};

}  // namespace game
