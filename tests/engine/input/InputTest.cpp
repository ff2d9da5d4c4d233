#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

namespace {

using engine::Input;
using engine::Rect;
using engine::Touch;
using engine::TouchPhase;
using engine::Vec2;

// A 1000 x 800 window showing a 1000 x 600 view between two 100-pixel bars.
constexpr Rect kLetterbox{0, 100, 1000, 600};

SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 7;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event PadButton(Uint32 type, Uint8 button, SDL_JoystickID which = 0) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.which = which;
  e.cbutton.button = button;
  return e;
}

SDL_Event PadAxis(Uint8 axis, Sint16 value, SDL_JoystickID which = 0) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = which;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}

SDL_Event FocusLost() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  return e;
}

class InputTest : public ::testing::Test {
 protected:
  // Runs one frame and returns its touches.
  const std::vector<Touch>& Frame(Rect vp = kLetterbox) {
    input.BeginFrame(vp);
    return input.touches();
  }
  // Runs one frame and returns the phases of its touches.
  std::vector<TouchPhase> Phases(Rect vp = kLetterbox) {
    std::vector<TouchPhase> out;
    for (const Touch& t : Frame(vp)) out.push_back(t.phase);
    return out;
  }
  void Send(const SDL_Event& e) { input.HandleEvent(e); }

  Input input;
};

using P = TouchPhase;
using Seq = std::vector<TouchPhase>;

TEST_F(InputTest, ScriptedTouchGoesThroughEveryPhase) {
  input.PressFinger(3, {100, 200});
  const auto& began = Frame();
  ASSERT_EQ(began.size(), 1u);
  EXPECT_EQ(began[0].fingerId, 3);
  EXPECT_EQ(began[0].phase, P::kBegan);
  EXPECT_EQ(began[0].position, Vec2(100, 200));

  EXPECT_EQ(Phases(), Seq{P::kStationary});
  input.MoveFinger(3, {100, 150});
  input.MoveFinger(3, {120, 140});  // moves between frames coalesce
  const auto& moved = Frame();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].phase, P::kMoved);
  EXPECT_EQ(moved[0].position, Vec2(120, 140));
  input.MoveFinger(3, {120, 140});  // same place: not a move
  EXPECT_EQ(Phases(), Seq{P::kStationary});

  input.ReleaseFinger(3);
  const auto& ended = Frame();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].phase, P::kEnded);
  EXPECT_EQ(ended[0].position, Vec2(120, 140));
  EXPECT_TRUE(Frame().empty());
}

TEST_F(InputTest, TapBetweenTwoFramesIsNeverLost) {
  input.PressFinger(1, {10, 20});
  input.MoveFinger(1, {10, 5});
  input.ReleaseFinger(1);
  input.PressFinger(1, {50, 60});  // a second tap of the same finger, still before the frame
  input.ReleaseFinger(1);

  const auto& first = Frame();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].phase, P::kBegan);
  EXPECT_EQ(first[0].position, Vec2(10, 20));  // where it went down, so a swipe is measurable
  const auto& second = Frame();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].phase, P::kEnded);
  EXPECT_EQ(second[0].position, Vec2(10, 5));
  const auto& third = Frame();
  ASSERT_EQ(third.size(), 1u);
  EXPECT_EQ(third[0].phase, P::kBegan);
  EXPECT_EQ(third[0].position, Vec2(50, 60));
  EXPECT_EQ(Phases(), Seq{P::kEnded});
  EXPECT_TRUE(Frame().empty());
}

TEST_F(InputTest, IndexZeroIsTheOldestTouchStillPresent) {
  input.PressFinger(1, {1, 1});
  Frame();
  input.PressFinger(2, {2, 2});
  auto ids = [&] {
    std::vector<int> out;
    for (const Touch& t : Frame()) out.push_back(t.fingerId);
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
  input.ReleaseFinger(1);
  EXPECT_EQ(ids(), (std::vector<int>{1, 2}));  // 1 still reports its ended frame
  EXPECT_EQ(ids(), (std::vector<int>{2}));
  input.PressFinger(1, {1, 1});
  EXPECT_EQ(ids(), (std::vector<int>{2, 1}));
}

TEST_F(InputTest, CancelGivesOneCanceledFrameAndMovesOrReleasesOfAbsentFingersDoNothing) {
  input.MoveFinger(9, {5, 5});
  input.ReleaseFinger(9);
  EXPECT_TRUE(Frame().empty());
  input.PressFinger(4, {5, 5});
  Frame();
  input.CancelFinger(4);
  EXPECT_EQ(Phases(), Seq{P::kCanceled});
  EXPECT_TRUE(Frame().empty());
}

TEST_F(InputTest, PositionsAreClampedToTheView) {
  input.PressFinger(1, {-50, 2000});
  ASSERT_EQ(Frame().size(), 1u);
  EXPECT_EQ(input.GetTouch(0).position, Vec2(0, 600));
}

// Window pixels (y down) to view pixels (origin bottom-left of the view, y up).
struct MappingCase {
  Rect viewport;
  Vec2 window;
  Vec2 view;
};

TEST_F(InputTest, MouseMapsWindowPixelsIntoTheLetterboxedView) {
  const MappingCase cases[] = {
      {kLetterbox, {250, 400}, {250, 300}},              // inside: y flips about the view
      {kLetterbox, {0, 700}, {0, 0}},                    // bottom-left corner of the view
      {kLetterbox, {1000, 100}, {1000, 600}},            // top-right corner
      {kLetterbox, {500, 30}, {500, 600}},               // in the top bar: clamped
      {kLetterbox, {500, 790}, {500, 0}},                // in the bottom bar: clamped
      {{140, 0, 720, 405}, {140, 405}, {0, 0}},          // pillarbox: left bar edge
      {{140, 0, 720, 405}, {500, 100}, {360, 305}},      // pillarbox: inside
      {{140, 0, 720, 405}, {20, 200}, {0, 205}},         // pillarbox: in the left bar
  };
  for (const auto& c : cases) {
    Send(MouseButton(SDL_MOUSEBUTTONDOWN, static_cast<int>(c.window.x), static_cast<int>(c.window.y)));
    const auto& touches = Frame(c.viewport);
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].fingerId, engine::kMouseFingerId);
    EXPECT_EQ(touches[0].position, c.view) << "window " << c.window.x << "," << c.window.y;
    Send(MouseButton(SDL_MOUSEBUTTONUP, static_cast<int>(c.window.x), static_cast<int>(c.window.y)));
    Frame(c.viewport);
    ASSERT_TRUE(Frame(c.viewport).empty());
  }
}

TEST_F(InputTest, MouseDragIsOneFingerAndOnlyTheLeftButtonCounts) {
  Send(MouseMotion(300, 300));  // hovering is not a touch
  Send(MouseButton(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_BUTTON_RIGHT));
  EXPECT_TRUE(Frame().empty());

  Send(MouseButton(SDL_MOUSEBUTTONDOWN, 300, 300));
  Send(MouseButton(SDL_MOUSEBUTTONDOWN, 300, 300));  // a second down of a held button changes nothing
  EXPECT_EQ(Phases(), Seq{P::kBegan});
  Send(MouseMotion(300, 600));
  const auto& moved = Frame();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].phase, P::kMoved);
  EXPECT_EQ(moved[0].position, Vec2(300, 100));
  Send(MouseButton(SDL_MOUSEBUTTONUP, 310, 650));
  const auto& ended = Frame();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].phase, P::kEnded);
  EXPECT_EQ(ended[0].position, Vec2(310, 50));  // the release point counts
}

TEST_F(InputTest, MouseEventsSynthesizedFromTouchAreIgnored) {
  Send(MouseButton(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  Send(MouseMotion(300, 400, SDL_TOUCH_MOUSEID));
  Send(Finger(SDL_FINGERDOWN, 1, 0.3f, 0.375f));
  const auto& touches = Frame();
  ASSERT_EQ(touches.size(), 1u);
  EXPECT_EQ(touches[0].fingerId, engine::kFirstDeviceFingerId);
  Send(MouseButton(SDL_MOUSEBUTTONUP, 300, 300, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  EXPECT_EQ(Phases(), Seq{P::kStationary});
}

TEST_F(InputTest, SdlFingersMapFromNormalizedWindowCoordinates) {
  // No window exists here, so the view is taken to be centred in the window
  // (1000 x 800 for the letterbox).
  Send(Finger(SDL_FINGERDOWN, 11, 0.5f, 0.5f));
  Send(Finger(SDL_FINGERDOWN, 12, 0.25f, 0.125f));
  const auto& down = Frame();
  ASSERT_EQ(down.size(), 2u);
  EXPECT_EQ(down[0].position, Vec2(500, 300));
  EXPECT_EQ(down[1].position, Vec2(250, 600));
  EXPECT_NE(down[0].fingerId, down[1].fingerId);
  Send(Finger(SDL_FINGERMOTION, 11, 0.5f, 0.75f));
  Send(Finger(SDL_FINGERUP, 12, 0.25f, 0.125f));
  const auto& next = Frame();
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[0].phase, P::kMoved);
  EXPECT_EQ(next[0].position, Vec2(500, 100));
  EXPECT_EQ(next[1].phase, P::kEnded);
  Send(Finger(SDL_FINGERMOTION, 12, 0.9f, 0.9f));  // a finger already lifted
  EXPECT_EQ(Phases(), Seq{P::kStationary});
}

// A key press is a whole tap at once: down on the next frame, up on the one
// after, whether the key is still held or came up in between.
TEST_F(InputTest, SpaceOrUpIsAWholeTapAtTheVirtualPoint) {
  for (SDL_Keycode key : {SDLK_SPACE, SDLK_UP}) {
    Send(Key(SDL_KEYDOWN, key));
    const auto& began = Frame();
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0].fingerId, engine::kKeyboardFingerId);
    EXPECT_EQ(began[0].phase, P::kBegan);
    EXPECT_EQ(began[0].position, Vec2(500, 210));  // lower middle by default
    Send(Key(SDL_KEYDOWN, key, 1));  // key repeat
    EXPECT_EQ(Phases(), Seq{P::kEnded}) << "lifted although the key is still down";
    EXPECT_TRUE(Frame().empty());
    Send(Key(SDL_KEYUP, key));  // the tap is over already
    EXPECT_TRUE(Frame().empty());
  }

  // Down and up between two frames: the same whole tap.
  Send(Key(SDL_KEYDOWN, SDLK_SPACE));
  Send(Key(SDL_KEYUP, SDLK_SPACE));
  EXPECT_EQ(Phases(), Seq{P::kBegan});
  EXPECT_EQ(Phases(), Seq{P::kEnded});
  // Two presses between two frames: two taps, one after the other.
  Send(Key(SDL_KEYDOWN, SDLK_SPACE));
  Send(Key(SDL_KEYDOWN, SDLK_UP));
  EXPECT_EQ(Phases(), Seq{P::kBegan});
  EXPECT_EQ(Phases(), Seq{P::kEnded});
  EXPECT_EQ(Phases(), Seq{P::kBegan});
  EXPECT_EQ(Phases(), Seq{P::kEnded});
  // A repeat that arrives without its first press starts nothing.
  Send(Key(SDL_KEYDOWN, SDLK_SPACE, 1));
  EXPECT_TRUE(Frame().empty());
}

TEST_F(InputTest, DownIsASwipePastTheDistanceHeldUntilKeyUp) {
  input.SetVirtualFingerPoint({400, 300});
  Send(Key(SDL_KEYDOWN, SDLK_DOWN));
  const auto& began = Frame();
  ASSERT_EQ(began.size(), 1u);
  EXPECT_EQ(began[0].phase, P::kBegan);
  const Vec2 start = began[0].position;
  EXPECT_EQ(start, Vec2(400, 300));

  const auto& moved = Frame();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].phase, P::kMoved);
  EXPECT_EQ(moved[0].position.x, start.x);
  const float travel = start.y - moved[0].position.y;
  EXPECT_FLOAT_EQ(travel, 0.2f * kLetterbox.h);
  EXPECT_GT(travel, static_cast<float>(static_cast<int>(kLetterbox.h) * 15 / 100));  // past the game's swipe

  Send(Key(SDL_KEYDOWN, SDLK_DOWN, 1));
  EXPECT_EQ(Phases(), Seq{P::kStationary});
  EXPECT_EQ(Phases(), Seq{P::kStationary});
  Send(Key(SDL_KEYUP, SDLK_DOWN));
  const auto& ended = Frame();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].phase, P::kEnded);
  EXPECT_EQ(ended[0].position, Vec2(400, 180));  // lifts where the swipe went
  EXPECT_TRUE(Frame().empty());
}

TEST_F(InputTest, QuickDownStillShowsTheSwipeForAFrameBeforeLifting) {
  Send(Key(SDL_KEYDOWN, SDLK_DOWN));
  Send(Key(SDL_KEYUP, SDLK_DOWN));
  EXPECT_EQ(Phases(), Seq{P::kBegan});
  EXPECT_EQ(Phases(), Seq{P::kMoved});
  EXPECT_EQ(Phases(), Seq{P::kEnded});
  EXPECT_TRUE(Frame().empty());
}

TEST_F(InputTest, SpaceDuringASwipeDoesNothingAndDownStillDucksWhileHeld) {
  Send(Key(SDL_KEYDOWN, SDLK_DOWN));
  EXPECT_EQ(Phases(), Seq{P::kBegan});
  EXPECT_EQ(Phases(), Seq{P::kMoved});
  Send(Key(SDL_KEYDOWN, SDLK_SPACE));  // the finger is down for the swipe
  EXPECT_EQ(Phases(), Seq{P::kStationary});
  EXPECT_EQ(Phases(), Seq{P::kStationary});
  Send(Key(SDL_KEYUP, SDLK_SPACE));
  EXPECT_EQ(Phases(), Seq{P::kStationary});
  Send(Key(SDL_KEYUP, SDLK_DOWN));
  EXPECT_EQ(Phases(), Seq{P::kEnded});
  EXPECT_TRUE(Frame().empty());
}

TEST_F(InputTest, EscapeIsMenuPressedForOneFrameAndNotATouch) {
  Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
  EXPECT_TRUE(Frame().empty());
  EXPECT_TRUE(input.menuPressed());
  Frame();
  EXPECT_FALSE(input.menuPressed());
  Send(Key(SDL_KEYDOWN, SDLK_ESCAPE, 1));
  Frame();
  EXPECT_FALSE(input.menuPressed());
}

TEST_F(InputTest, TextInputCollectsTextAndKeepsTheKeysFromTheFinger) {
  Send(Key(SDL_KEYDOWN, SDLK_DOWN));
  input.StartTextInput();  // lifts the keyboard's swipe
  EXPECT_EQ(Phases(), Seq{P::kBegan});
  EXPECT_EQ(Phases(), Seq{P::kMoved});
  EXPECT_EQ(Phases(), Seq{P::kCanceled});
  EXPECT_TRUE(input.textInputActive());

  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "K\xC3\xA4t", sizeof(text.text.text));
  Send(text);
  SDL_strlcpy(text.text.text, "ze ", sizeof(text.text.text));
  Send(text);
  Send(Key(SDL_KEYUP, SDLK_SPACE));
  Send(Key(SDL_KEYDOWN, SDLK_SPACE));
  Send(Key(SDL_KEYDOWN, SDLK_DOWN));
  Send(Key(SDL_KEYDOWN, SDLK_BACKSPACE));
  Send(Key(SDL_KEYDOWN, SDLK_BACKSPACE, 1));
  Send(Key(SDL_KEYDOWN, SDLK_KP_ENTER));
  EXPECT_TRUE(Frame().empty());
  using K = engine::TextEdit::Kind;
  const std::vector<engine::TextEdit>& edits = input.textEdits();
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_EQ(edits[0].kind, K::kType);
  EXPECT_EQ(edits[0].text, "K\xC3\xA4tze ");
  EXPECT_EQ(edits[1].kind, K::kBackspace);
  EXPECT_EQ(edits[2].kind, K::kBackspace);
  EXPECT_TRUE(input.submitPressed());

  Frame();
  EXPECT_TRUE(input.textEdits().empty());
  EXPECT_FALSE(input.submitPressed());

  input.StopTextInput();
  Send(Key(SDL_KEYUP, SDLK_SPACE));
  Send(Key(SDL_KEYUP, SDLK_DOWN));
  Send(Key(SDL_KEYDOWN, SDLK_SPACE));
  EXPECT_EQ(Phases(), Seq{P::kBegan});
  EXPECT_EQ(Phases(), Seq{P::kEnded});
}

TEST_F(InputTest, VirtualFingerAvoidsPointsOverUi) {
  // A bottom bar of buttons covers everything below 40 % of the view height.
  input.SetNoUiProbe([](Vec2 p) { return p.y < 0.4f * kLetterbox.h; });
  input.SetVirtualFingerPoint({100, 100});  // preferred, but over the bar
  Send(Key(SDL_KEYDOWN, SDLK_DOWN));
  const Vec2 start = Frame().at(0).position;
  const Vec2 end = Frame().at(0).position;
  EXPECT_GE(end.y, 0.4f * kLetterbox.h);  // the whole swipe stays clear of the bar
  EXPECT_FLOAT_EQ(start.y - end.y, 0.2f * kLetterbox.h);
  Send(Key(SDL_KEYUP, SDLK_DOWN));
  Frame();
  Frame();

  input.SetVirtualFingerPoint({700, 500});  // free: taken as it is
  Send(Key(SDL_KEYDOWN, SDLK_SPACE));
  EXPECT_EQ(Frame().at(0).position, Vec2(700, 500));
  Frame();

  // Nothing free (a window over everything): the key presses nothing at all.
  input.SetNoUiProbe([](Vec2) { return true; });
  Send(Key(SDL_KEYDOWN, SDLK_SPACE));
  EXPECT_TRUE(Frame().empty());
  EXPECT_TRUE(Frame().empty());
  Send(Key(SDL_KEYDOWN, SDLK_DOWN));
  EXPECT_TRUE(Frame().empty());
  Send(Key(SDL_KEYUP, SDLK_DOWN));
  EXPECT_TRUE(Frame().empty());
}

TEST_F(InputTest, WithClaimsRequiredTheKeysDriveTheFingerOnlyForAFrameAfterAClaim) {
  input.SetVirtualFingerNeedsClaim(true);
  Frame();
  Send(Key(SDL_KEYDOWN, SDLK_SPACE));
  Send(PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A));
  EXPECT_TRUE(Frame().empty()) << "nothing claimed the finger: a menu, an end panel";
  EXPECT_TRUE(Frame().empty());
  Send(Key(SDL_KEYUP, SDLK_SPACE));
  input.ClaimVirtualFinger();  // gameplay reads touches this frame
  Frame();
  input.ClaimVirtualFinger();
  Send(Key(SDL_KEYDOWN, SDLK_SPACE));
  EXPECT_EQ(Phases(), Seq{P::kBegan});
  EXPECT_EQ(Phases(), Seq{P::kEnded});
  Send(Key(SDL_KEYUP, SDLK_SPACE));
  Send(Key(SDL_KEYDOWN, SDLK_SPACE));  // the claim lasted one frame
  EXPECT_TRUE(Frame().empty());
}

TEST_F(InputTest, NavigationAndEditingKeysComeInTheOrderPressed) {
  using N = engine::NavCommand;
  using K = engine::TextEdit::Kind;
  auto key = [](SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e = Key(SDL_KEYDOWN, sym, repeat);
    e.key.keysym.mod = mod;
    return e;
  };
  for (const SDL_Event& e : {key(SDLK_TAB), key(SDLK_TAB, KMOD_LSHIFT), key(SDLK_TAB, KMOD_NONE, 1), key(SDLK_LEFT),
                             key(SDLK_RIGHT, KMOD_NONE, 1), key(SDLK_UP), key(SDLK_DOWN), key(SDLK_RETURN),
                             key(SDLK_RETURN, KMOD_NONE, 1), key(SDLK_ESCAPE)}) {
    Send(e);
  }
  Send(PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
  Send(PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A));
  Send(PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B));
  Send(key(SDLK_BACKSPACE, KMOD_LCTRL));
  Send(key(SDLK_a, KMOD_RCTRL));
  Send(key(SDLK_a));  // a plain "a" is text, which SDL_TEXTINPUT brings
  Send(key(SDLK_BACKSPACE, KMOD_NONE, 1));
  Frame();
  EXPECT_EQ(input.navigation(), (std::vector<N>{N::kNext, N::kPrevious, N::kNext, N::kLeft, N::kRight, N::kUp,
                                                N::kDown, N::kActivate, N::kCancel, N::kLeft, N::kActivate,
                                                N::kCancel}));
  std::vector<K> kinds;
  for (const auto& e : input.textEdits()) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<K>{K::kDeleteWord, K::kSelectAll, K::kBackspace}));
  Frame();
  EXPECT_TRUE(input.navigation().empty());
}

TEST_F(InputTest, GamepadDrivesItsOwnVirtualFinger) {
  Send(PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A));
  const auto& began = Frame();
  ASSERT_EQ(began.size(), 1u);
  EXPECT_EQ(began[0].fingerId, engine::kGamepadFingerId);
  EXPECT_EQ(Phases(), Seq{P::kEnded}) << "a whole tap, the button still down";
  Send(PadButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A));
  EXPECT_TRUE(Frame().empty());

  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 8000));  // inside the dead zone
  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 32000));  // sideways does nothing
  EXPECT_TRUE(Frame().empty());
  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 30000));
  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 32767));
  EXPECT_EQ(Phases(), Seq{P::kBegan});
  EXPECT_EQ(Phases(), Seq{P::kMoved});
  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 14000));  // easing off a little keeps the swipe
  EXPECT_EQ(Phases(), Seq{P::kStationary});
  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 0));
  EXPECT_EQ(Phases(), Seq{P::kEnded});
  Frame();

  Send(PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
  EXPECT_EQ(Phases(), Seq{P::kBegan});
  EXPECT_EQ(Phases(), Seq{P::kMoved});
  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  removed.cdevice.which = 0;
  Send(removed);  // unplugged mid-swipe: lifted
  EXPECT_EQ(Phases(), Seq{P::kEnded});

  Send(PadButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START));
  EXPECT_TRUE(Frame().empty());
  EXPECT_TRUE(input.menuPressed());
}

TEST_F(InputTest, FocusLossCancelsDeviceTouchesButNotScriptedOnes) {
  input.PressFinger(5, {10, 10});
  Send(MouseButton(SDL_MOUSEBUTTONDOWN, 200, 200));
  Send(Key(SDL_KEYDOWN, SDLK_SPACE));
  Send(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
  EXPECT_EQ(Frame().size(), 4u);
  Send(FocusLost());
  const auto& after = Frame();
  ASSERT_EQ(after.size(), 4u);
  for (const Touch& t : after) {
    // The keyboard's tap ends by itself; the touches held by devices are cut off.
    const P expected = t.fingerId == 5                         ? P::kStationary
                       : t.fingerId == engine::kKeyboardFingerId ? P::kEnded
                                                                 : P::kCanceled;
    EXPECT_EQ(t.phase, expected) << "finger " << t.fingerId;
  }
  // The up events that arrive later belong to touches already gone.
  Send(MouseButton(SDL_MOUSEBUTTONUP, 200, 200));
  Send(Key(SDL_KEYUP, SDLK_SPACE));
  Send(Finger(SDL_FINGERUP, 1, 0.5f, 0.5f));
  EXPECT_EQ(Phases(), Seq{P::kStationary});
}

}  // namespace
