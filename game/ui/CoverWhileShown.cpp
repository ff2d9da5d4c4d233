/*
 * Counts the windows over a box, hiding it on the first cover and showing it after the last
 * uncover.
 */
#include "game/ui/CoverWhileShown.h"

#include "engine/core/SceneObject.h"

namespace game {

void CoveredBox::Cover() {
  if (covers_++ == 0) Object().SetActive(false);
}

void CoveredBox::Uncover() {
  if (covers_ == 0) return;
  if (--covers_ == 0) Object().SetActive(true);
}

void CoverWhileShown::OnEnable() {
  // covering_ lets each window count once, which keeps its Cover and Uncover calls paired.
  if (!covered || covering_) return;
  covering_ = true;
  covered->Cover();
}

void CoverWhileShown::OnDisable() {
  if (!covered || !covering_) return;
  covering_ = false;
  covered->Uncover();
}

void CoverWhileShown::Between(engine::SceneObject& window, engine::SceneObject& box) {
  CoveredBox* covered = box.Get<CoveredBox>();
  if (!covered) covered = &box.Add<CoveredBox>();
  window.Add<CoverWhileShown>().covered = covered;
}

}  // namespace game
