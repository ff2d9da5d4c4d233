/*
 * Polls the record's total every frame while enabled and redraws the label when it differs from
 * the total last shown.
 */
#include "game/outfits/ShopBalanceLabel.h"

#include "engine/core/SceneObject.h"
#include "game/data/DataController.h"
#include "game/outfits/CustomizeMenusController.h"

namespace game {

void ShopBalanceLabel::Awake() {
  if (dataControllerObj) dataControllerScript = dataControllerObj->Get<DataController>();
}

void ShopBalanceLabel::RequiredFields(engine::FieldCheck& check) const {
  check.Require(shop, "shop");
  check.Require(dataControllerScript, "dataControllerObj (with a DataController)");
}

// Before Start the check has not run: OnEnable waits for it.
void ShopBalanceLabel::OnEnable() {
  if (shop && dataControllerScript) Refresh();
}

void ShopBalanceLabel::Update() {
  // known_ forces the first refresh even when the total is 0, which equals shown_'s starting
  // value.
  if (!known_ || dataControllerScript->GetTotalCollectibles() != shown_) Refresh();
}

void ShopBalanceLabel::Refresh() {
  const double total = dataControllerScript->GetTotalCollectibles();
  // Compares with the previous total, so it must precede the assignment to shown_.
  if (known_ && total > shown_ && shop->saveFailed) shop->saveFailed->SetActive(false);
  shop->UpdateCollectiblesText();
  shown_ = total;
  known_ = true;
}

}  // namespace game
