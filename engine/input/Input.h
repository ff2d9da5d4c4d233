// Input: the touches of this frame. Every source (SDL fingers, the mouse, the
// keyboard and gamepad as a virtual finger, scripted touches in tests and the
// autoplay bot) ends up as touches; game code sees nothing else.
//
// How it runs: the app feeds every SDL event to HandleEvent, then calls
// BeginFrame once per frame with the game's view inside the window. Events
// only queue work; BeginFrame turns the queue into this frame's touches, so
// every touch has a began frame and an ended (or cancelled) frame even when the
// finger went down and up between two frames.
//
// Sources and their finger ids:
// - SDL fingers (touch screens): ids from kFirstDeviceFingerId upwards.
// - The mouse (left button): kMouseFingerId. Mouse events that SDL synthesizes
//   from touches (which == SDL_TOUCH_MOUSEID) are ignored, so nothing doubles.
// - Keyboard: kKeyboardFingerId. Space or Up pressed = a whole tap at the
//   virtual finger point at once (the finger begins on the next frame and
//   ends on the one after, whenever the key comes up), so a game that acts
//   on a tap's release acts a frame after key-down; Down = a finger that
//   begins at the point, moves down by kVirtualSwipeFraction of the view
//   height on the next frame, stays there while Down is held and lifts on
//   key-up. Escape (and the Android back key) = menuPressed(). Key repeats
//   never drive the finger. The keys drive the finger only for a scene that
//   claims it (ClaimVirtualFinger, once the app asks for claims) and only at
//   a point no interface element would catch: a key never presses a button.
// - Gamepad (SDL_GameController): kGamepadFingerId. A = like Space; D-pad down
//   or the left stick pushed down past a dead zone = like Down; Start =
//   menuPressed().
// - Interface navigation (navigation()): Tab / Shift+Tab, the arrow keys and
//   the D-pad move the focus, Enter and A activate, Escape and B cancel.
//   These come on top of what the same keys do to the virtual finger; the
//   UI acts on them only where a focus scope is shown.
// - Text editing (textEdits()), in the order typed: SDL's text, Backspace
//   (repeats too), Ctrl+Backspace (a word), Ctrl+A (select all), and Ctrl+V
//   or Shift+Insert (the clipboard's text).
// - Scripted: PressFinger/MoveFinger/ReleaseFinger/CancelFinger with the
//   caller's ids (use ids 0..999; the other ranges belong to the sources above).
//
// Besides the touches, the input layer tells which kind of device the player
// pressed last (lastSource), so texts can name the input in use ("Click" at
// a desktop, "Tap" on a phone). It changes nothing about the touches.
//
// Losing window focus cancels every device touch (its phase is kCanceled for
// one frame) because the matching up events may never arrive.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

union SDL_Event;

namespace engine {

enum class TouchPhase { kBegan, kMoved, kStationary, kEnded, kCanceled };

struct Touch {
  int fingerId = 0;
  // Screen pixels of the game's view, origin bottom-left, y growing upwards,
  // clamped to the view.
  Vec2 position;
  TouchPhase phase = TouchPhase::kBegan;
};

// The device behind the latest press. kKeyboard stands for the keyboard and
// the gamepad alike (both drive the virtual finger).
enum class InputSource { kTouch, kMouse, kKeyboard };

inline constexpr int kMouseFingerId = -1;
inline constexpr int kKeyboardFingerId = -2;
inline constexpr int kGamepadFingerId = -3;
inline constexpr int kFirstDeviceFingerId = 1000;
// How far the keyboard / gamepad swipe moves down, as a share of the view
// height. Larger than the game's 15 % swipe threshold with room to spare.
inline constexpr float kVirtualSwipeFraction = 0.20f;

// A keyboard or gamepad command for the interface's focus.
enum class NavCommand {
  kNext,      // Tab
  kPrevious,  // Shift+Tab
  kUp,
  kDown,
  kLeft,
  kRight,
  kActivate,  // Enter, keypad Enter, gamepad A
  kCancel,    // Escape, Android back, gamepad B
};

// One editing step for the focused text field.
struct TextEdit {
  enum class Kind { kType, kBackspace, kDeleteWord, kSelectAll, kPaste };
  Kind kind = Kind::kType;
  std::string text;  // kType and kPaste: UTF-8 as typed or as on the clipboard
};

class Input {
 public:
  Input();
  virtual ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Feeds one SDL event. Events are turned into touches at the next BeginFrame.
  virtual void HandleEvent(const SDL_Event& event);
  // Takes the snapshot of touches for this frame. `viewport` is the game's
  // view inside the window in window pixels (y down). Call once per frame,
  // before anything reads touches().
  virtual void BeginFrame(Rect viewport);

  // This frame's touches; index 0 is the oldest touch still present.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_[static_cast<std::size_t>(index)]; }
  const std::vector<Touch>& touches() const { return touches_; }

  // The source of the latest press, as of this frame's BeginFrame: a finger
  // down on a touch screen, a mouse button (not one SDL made up from a
  // touch), or a key or gamepad control that drives the virtual finger or
  // opens the menu (not while text input is active). Scripted touches leave
  // it alone. Before the first press it is the initial source.
  InputSource lastSource() const { return lastSource_; }
  // The source to assume until the first press (the app sets it from the
  // devices it finds; touch until then). Changes lastSource only while
  // nothing has been pressed yet.
  void SetInitialSource(InputSource source);

  // Escape / Android back / gamepad Start went down since the last frame.
  bool menuPressed() const { return menuPressed_; }

  // Text for the UI, collected since the last frame, in order: the UTF-8
  // text of SDL_TEXTINPUT events, Backspace presses (key repeats count here,
  // so holding Backspace deletes on), word deletes, select-all and pastes.
  const std::vector<TextEdit>& textEdits() const { return textEdits_; }
  // Return / keypad Enter went down since the last frame.
  bool submitPressed() const { return submitPressed_; }
  // The interface commands since the last frame, in order (Tab and the
  // arrows repeat while held).
  const std::vector<NavCommand>& navigation() const { return navigation_; }
  // Wrap SDL_StartTextInput / SDL_StopTextInput (the on-screen keyboard on
  // phones). While text input is active, Space, Up and Down type instead of
  // driving the virtual finger; starting it lifts a keyboard swipe.
  void StartTextInput();
  void StopTextInput();
  bool textInputActive() const;

  // Scripted touches (tests, the autoplay bot), in view pixels. Applied at the
  // next BeginFrame exactly like a real finger: a press and a release queued
  // before one frame give a began frame and then an ended frame. Pressing an id
  // that is down moves it; moving or releasing an id that is up does nothing.
  void PressFinger(int id, Vec2 viewPos);
  void MoveFinger(int id, Vec2 viewPos);
  void ReleaseFinger(int id);
  void CancelFinger(int id);

  // The keyboard / gamepad finger's preferred point, in view pixels. Until it
  // is set the lower middle of the view is used. Keep it more than
  // kVirtualSwipeFraction of the view height above the bottom edge, or the
  // swipe is cut short by the clamp to the view.
  void SetVirtualFingerPoint(Vec2 viewPos);
  // Optional: `isOverUi(viewPos)` tells whether an interface element would
  // catch a touch there. With a probe, the virtual finger goes down at the
  // first of a few candidate points (the preferred point, lower middle,
  // centre, lower left and right thirds, ...) where neither the point nor the
  // swipe's end point is over UI, else at the first where the point is not;
  // when every candidate is over UI the key does nothing. Pass nullptr to
  // remove it. The probe is called from BeginFrame.
  void SetNoUiProbe(std::function<bool(Vec2)> isOverUi);
  // With claims required (the app turns this on), the keys and the gamepad
  // drive the virtual finger only when the previous frame called
  // ClaimVirtualFinger: gameplay that reads a touch at a free point claims
  // it each frame it would act on one (a run in play), and everywhere else
  // (menus, end panels, offers) the keys press nothing. Without (the
  // default) the finger always follows the keys.
  void SetVirtualFingerNeedsClaim(bool needsClaim);
  // Where Ctrl+V and Shift+Insert take their text from (the app sets the
  // platform's clipboard); without one nothing pastes.
  void SetClipboardReader(std::function<std::string()> reader);
  void ClaimVirtualFinger();

  // The viewport of the last BeginFrame.
  Rect viewport() const;

  // Replaces this frame's touches and menu key after BeginFrame: a run's
  // recorder snaps positions to the steps its replay stores, and a replay
  // supplies the recorded ones. Changes nothing about the fingers' state.
  void ReplaceFrame(std::vector<Touch> touches, bool menuPressed) {
    touches_ = std::move(touches);
    menuPressed_ = menuPressed;
  }

 protected:
  // This frame's snapshot; BeginFrame fills it (test inputs may fill it themselves).
  std::vector<Touch> touches_;
  bool menuPressed_ = false;
  bool submitPressed_ = false;
  InputSource lastSource_ = InputSource::kTouch;
  std::vector<TextEdit> textEdits_;
  std::vector<NavCommand> navigation_;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
