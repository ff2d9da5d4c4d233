/*
 * Both searches stop at the first match in order, so list position ranks buttons and nearness
 * ranks scopes.
 */
#include "engine/ui/FocusScope.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"

namespace engine {

Button* FocusScope::FirstUsable(const std::vector<Ref<Button>>& buttons) {
  for (const Ref<Button>& b : buttons) {
    if (Button* p = b.get(); p && p->interactable && p->IsActiveAndEnabled()) return p;
  }
  return nullptr;
}

FocusScope* ScopeOf(SceneObject& o) {
  for (SceneObject* p = &o; p; p = p->Parent()) {
    // A disabled scope is passed over, so its objects belong to the next enabled one above.
    if (auto* scope = p->Get<FocusScope>(); scope && scope->enabled()) return scope;
  }
  return nullptr;
}

}  // namespace engine
