#include "game/ui/TermsAgreeUpdater.h"

#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"

namespace game {

void TermsAgreeUpdater::Awake() { dataControllerScript = Get<DataController>(); }

void TermsAgreeUpdater::Start() {
  if (termsPanel) termsPanel->SetActive(dataControllerScript && dataControllerScript->GetTermsAgree() == -1);
}

void TermsAgreeUpdater::AgreeToTerms(int version) {
  if (dataControllerScript) dataControllerScript->SetTermsAgree(version);
}

}  // namespace game
