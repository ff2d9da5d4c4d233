// PressButtons: the maintainer's `--press NAME` and `--type NAME=TEXT`, for
// headless screenshots and checks of panels that open from buttons (the
// leaderboard, its second page, the username windows). The actions run in
// the order given, one at a time: a press waits until the named button is
// shown and interactable in the current scene, then clicks it, as a tap
// would; a type waits for the named text input and sets its text. Each
// action waits at least a few frames after the one before, so what the last
// one opened has drawn before the next.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class App;
}

namespace game {

class PressButtons {
 public:
  struct Action {
    std::string object;  // the button's or text input's object name
    bool type = false;   // set the input's text instead of pressing
    std::string text;
  };
  // "NAME=TEXT" as a type action; false when there is no "=" or no name.
  static bool ParseType(std::string_view spec, Action& out);

  PressButtons(engine::App& app, std::vector<Action> actions) : app_(app), actions_(std::move(actions)) {}

  // Called at the end of every frame.
  void Frame();
  bool done() const { return next_ >= actions_.size(); }

  static constexpr int kFramesBetween = 10;

 private:
  engine::App& app_;
  std::vector<Action> actions_;
  std::size_t next_ = 0;
  int wait_ = kFramesBetween;
};

}  // namespace game
