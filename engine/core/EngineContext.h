// EngineContext: the engine services a component can reach, owned by the app
// (or by the test fixture). Components reach it through Component::Engine().
#pragma once

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace engine {

class SceneManager;
class Input;
class AudioSystem;
class PreferenceStore;
class Platform;
class Assets;
namespace ads {
class AdService;
}
namespace net {
class Network;
}

// The size of the game's view in pixels: the letterboxed area of the window,
// or the offscreen target when headless. Touch positions use this space.
struct Screen {
  int width = 1280;
  int height = 720;
};

class EngineContext {
 public:
  Time time;
  Random random;
  Screen screen;

  // An object of type T that lives as long as this context and is shared by
  // every scene (a cache that should survive scene loads), made on first use.
  // T must be default-constructible.
  template <class T>
  T& Shared() {
    std::shared_ptr<void>& slot = shared_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  Clock& clock() const { return *clock_; }
  void SetClock(Clock* clock) { clock_ = clock ? clock : &systemClock_; }

  SceneManager* scenes = nullptr;
  Input* input = nullptr;
  AudioSystem* audio = nullptr;
  PreferenceStore* store = nullptr;
  Platform* platform = nullptr;
  Assets* assets = nullptr;
  ads::AdService* ads = nullptr;
  net::Network* network = nullptr;  // HTTP and ping (the real one, or a test's script)

 private:
  SystemClock systemClock_;
  Clock* clock_ = &systemClock_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> shared_;
};

}  // namespace engine
