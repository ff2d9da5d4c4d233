// ShopBalanceLabel: keeps the shop's balance label true to the record while
// the shop is open. The shop's own refreshes come with its purchases, but
// treats also arrive from elsewhere while the menu is up (the about gift, a
// rewarded video, later codes and imports), so the label is refreshed when
// the shop opens and whenever the record's total differs from what it
// shows. When the balance has grown, a "not enough fish treats" message from
// before is out of date and goes.
//
// Lives on the shop panel, so it runs only while the shop is shown.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class CustomizeMenusController;
class DataController;

class ShopBalanceLabel : public engine::Component {
 public:
  CustomizeMenusController* shop = nullptr;
  engine::SceneObject* dataControllerObj = nullptr;
  DataController* dataControllerScript = nullptr;  // taken from dataControllerObj

  void Awake() override;
  void RequiredFields(engine::FieldCheck& check) const override;
  void OnEnable() override;
  void Update() override;

 private:
  void Refresh();
  double shown_ = 0;
  bool known_ = false;
};

}  // namespace game
