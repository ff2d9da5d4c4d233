// AutoplayBot: plays the game through the same touch input a player uses
// (--autoplay). In a run it looks at the obstacles ahead and taps to jump
// them, or swipes down and holds to duck under them; on the end panel it
// presses "Play again". In scenes without a run it presses the scene's play
// button. It is a player, not a cheat: it never touches game state.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "game/tutorial/TutorialAutoplay.h"

namespace engine {
class App;
class Button;
class Scene;
class SceneObject;
}  // namespace engine

namespace game {

class GameController;

class AutoplayBot {
 public:
  // The scripted finger the bot uses (scripted ids are 0..999).
  static constexpr int kFinger = 7;

  explicit AutoplayBot(engine::App& app) : app_(app) {}

  // Called at the end of every frame; queues the touches of the next one.
  void Frame();

  std::uint64_t runsStarted() const { return runsStarted_; }

 private:
  enum class Gesture { kNone, kTapDown, kTapUp, kDucking };

  void PlayRun(engine::Scene& scene, GameController& gc);
  // Taps the centre of a shown button, like a finger would.
  bool TapButton(engine::Scene& scene, const char* name);
  void Press(engine::Vec2 at);
  void Release();
  engine::Vec2 FreePoint() const;

  engine::App& app_;
  Gesture gesture_ = Gesture::kNone;
  int waitFrames_ = 0;       // frames before the next decision
  int airFrames_ = 0;        // frames since the last jump
  float duckUntilX_ = 0.0f;  // hold the duck until this obstacle edge has passed the cat
  std::uint64_t runsStarted_ = 0;
  bool sawEnd_ = false;  // the end panel has been looked at
  const void* lastScene_ = nullptr;
  TutorialAutoplay tutorial_;  // plays the guided first run
};

}  // namespace game
