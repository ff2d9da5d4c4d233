// LoadUIElements: prepares the main menu when its scene starts (the
// fish-treat counter, the connection status, the version check and the
// code-entry button) and keeps the counter label current for the components
// that change the balance (the shop, the rewards, the import).
//
// The status check (written into internetResults) and the version check run
// side by side on the one CheckInternetConnection; neither is waited for.
// The pings reach the score server's host, not its program: when the status
// check ended in "Connection successful." and the version request then got
// no HTTP answer at all, the status line says the server is not answering.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Task.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace game {

class CheckInternetConnection;
class DataController;
class IsUpdated;

class LoadUIElements : public engine::Component {
 public:
  engine::SceneObject* collectiblesTextObj = nullptr;  // holds the counter label
  engine::Label* internetResults = nullptr;            // connection status
  engine::SceneObject* enterCodeButton = nullptr;      // opens code entry
  DataController* dataControllerScript = nullptr;
  engine::Label* collectiblesText = nullptr;  // the label of collectiblesTextObj
  CheckInternetConnection* internetCheck = nullptr;
  IsUpdated* updatedCheck = nullptr;

  // Finds DataController, CheckInternetConnection and IsUpdated on its own object.
  void Awake() override;
  // The counter's holder, the record, the status label and the two checks'
  // components; the code button is shown when the scene has one.
  void RequiredFields(engine::FieldCheck& check) const override;
  // Fills the counter, starts the status and version checks, shows the code button.
  void Start() override;

  // "<sprite=0> " followed by the record's fish treats.
  void UpdateCollectiblesText();

  static constexpr const char* kServerNotAnsweringText = "Score server not answering.";

 private:
  engine::Task StatusCheck();
};

}  // namespace game
