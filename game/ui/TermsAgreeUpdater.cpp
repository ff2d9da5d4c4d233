/*
 * Reads the stored agreement once, at Start, to set the panel's visibility, and writes the agreed
 * version back on request. Start uses both pointers unchecked, which is why RequiredFields lists
 * both.
 */
#include "game/ui/TermsAgreeUpdater.h"

#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"

namespace game {

void TermsAgreeUpdater::Awake() { dataControllerScript = Get<DataController>(); }

void TermsAgreeUpdater::RequiredFields(engine::FieldCheck& check) const {
  check.Require(termsPanel, "termsPanel");
  check.Require(dataControllerScript, "dataControllerScript (DataController on the same object)");
}

void TermsAgreeUpdater::Start() { termsPanel->SetActive(dataControllerScript->GetTermsAgree() == -1); }

void TermsAgreeUpdater::AgreeToTerms(int version) { dataControllerScript->SetTermsAgree(version); }

}  // namespace game
