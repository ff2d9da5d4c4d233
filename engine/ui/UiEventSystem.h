// UiEventSystem: turns a scene's touches into widget events, once per frame
// during the update phase (driven by the scene's canvases). It keeps which
// button each finger pressed, which slider it drags, and which text input
// has the keyboard.
//
//   began  on the front-most element that blocks touches, handled by the
//          nearest Button, Slider or TextInput at or above it: a button is
//          pressed, a slider jumps to the finger, a text input takes focus.
//          A touch that begins anywhere else ends text editing.
//   moved  a dragged slider follows the finger.
//   ended  a pressed button is clicked when the finger ends on it.
//   cancelled (or the finger vanishes) releases without a click.
//
// Keyboard and gamepad (Input::navigation) act in the current FocusScope,
// the front-most shown one (see FocusScope.h); without one they do nothing,
// so the arrows and Enter in play stay the game's. When a scope becomes the
// current one, a text field outside it stops taking keys (typing never goes
// to a field the player cannot see) and the scope's first text field takes
// the focus. A button or slider reached by the keys wears a focus ring
// (focusRingTarget); a touch takes it off. With nothing focused, Up and
// Down (the jump and duck keys) focus nothing: Tab, Left or Right do.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"
#include "engine/input/Input.h"

namespace engine {

class Button;
class FocusScope;
class Input;
class SceneObject;
class Slider;
class TextInput;
struct Touch;

class UiEventSystem : public SceneSystem {
 public:
  explicit UiEventSystem(Scene& scene) : SceneSystem(scene) {}
  ~UiEventSystem() override;

  // Handles this frame's touches and keyboard text from EngineContext::input;
  // later calls in the same frame do nothing.
  void ProcessFrame();
  // Handles the given touches and keyboard input now (`keyboard` may be null).
  void Process(const std::vector<Touch>& touches, const Input* keyboard);

  TextInput* focused() const { return focused_.get(); }
  // Moves the keyboard focus (nullptr: none), ending the previous editing.
  void SetFocus(TextInput* input);

  // The object to draw the focus ring around: the button or slider the keys
  // moved to, or the text field being edited. Null when none.
  SceneObject* focusRingTarget() const;
  // The current scope as of this frame's processing.
  FocusScope* currentScope() const { return scope_.get(); }

 private:
  struct Pointer {
    int fingerId = 0;
    Ref<Button> button;
    Ref<Slider> slider;
    bool seen = false;
  };
  void Began(const Touch& t);
  void Moved(Pointer& p, const Touch& t);
  void Ended(Pointer& p, const Touch& t, bool click);
  Pointer* FindPointer(int fingerId);
  Vec2 ScreenSize() const;
  // Keyboard and gamepad: follows the current scope, then runs `commands`.
  void Navigate(const Input* keyboard);
  void Run(NavCommand command, FocusScope& scope);
  void MoveFocus(SceneObject* to);

  std::vector<Pointer> pointers_;
  Ref<TextInput> focused_;
  Ref<FocusScope> scope_;
  unsigned scopeOpenings_ = 0;  // scope_->openings() when it became current
  Ref<SceneObject> navFocus_;  // the button or slider the keys moved to
  std::uint64_t lastFrame_ = 0;
  bool processedOnce_ = false;
  bool textInputOn_ = false;  // SDL text input started for focused_
};

// The Button, Slider or TextInput that handles a touch on `hit`: the first
// shown and enabled one at `hit` or among its parents. Null when none.
SceneObject* FindUiHandler(SceneObject* hit);

}  // namespace engine
