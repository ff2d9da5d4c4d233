// UiEvent: the listeners of one widget event (a click, a changed value).
// Listeners may be added or removed at any time, also from inside a listener:
// an invocation calls the listeners that were registered when it began.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  void AddListener(Listener listener) {
    if (listener) listeners_.push_back(std::move(listener));
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

  // Calls every listener in the order they were added. Called by the widget.
  void Invoke(Args... args) const {
    // A copy, so a listener that rebinds the event does not disturb this call.
    const std::vector<Listener> current = listeners_;
    for (const Listener& l : current) l(args...);
  }

 private:
  std::vector<Listener> listeners_;
};

}  // namespace engine
