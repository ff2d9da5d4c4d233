/*
 * Records each link and clipboard text before handing it to the installed callback, and forwards
 * focus changes to the listeners whose owners still live.
 */
#include "engine/core/Platform.h"

namespace engine {

bool Platform::OpenURL(const std::string& url) {
  opened_.push_back(url);
  return !opener_ || opener_(url);
}

bool Platform::SetClipboardText(const std::string& text) {
  clipboard_ = text;
  return !clipboardWriter_ || clipboardWriter_(text);
}

void Platform::AddFocusListener(std::weak_ptr<const void> owner, std::function<void(bool)> fn) {
  listeners_.push_back({std::move(owner), std::move(fn)});
}

void Platform::NotifyFocus(bool focused) {
  std::erase_if(listeners_, [](const Listener& l) { return l.owner.expired(); });
  auto copy = listeners_;  // a listener may add another
  for (auto& l : copy) {
    // Checked again because an earlier listener in this pass may have destroyed this owner.
    if (!l.owner.expired()) l.fn(focused);
  }
}

}  // namespace engine
