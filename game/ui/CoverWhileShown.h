// CoverWhileShown: a window that stands on another one (a result window on
// the panel it reports for) hides that panel's box while it shows, so
// nothing of the panel peeks out around a smaller window; the panel's dimmed
// backdrop stays. On the covering window's overlay.
//
// Several windows may cover one box (an import's question, then its result):
// the box shows again once the last of them has gone.
#pragma once

#include "engine/core/Component.h"

namespace game {

// On the covered box: how many windows cover it now.
class CoveredBox : public engine::Component {
 public:
  void Cover();
  void Uncover();

 private:
  int covers_ = 0;
};

class CoverWhileShown : public engine::Component {
 public:
  CoveredBox* covered = nullptr;

  void OnEnable() override;
  void OnDisable() override;

  // Makes `window` cover `box` from now on.
  static void Between(engine::SceneObject& window, engine::SceneObject& box);

 private:
  bool covering_ = false;
};

}  // namespace game
