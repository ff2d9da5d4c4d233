#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace engine {
namespace {

// Left stick: pushed down past kStickOn starts the swipe, back above kStickOff
// ends it (the gap keeps a resting stick near the edge from flickering).
constexpr Sint16 kStickOn = 16000;
constexpr Sint16 kStickOff = 12000;

enum class OpKind {
  kPress,
  kMove,
  kRelease,
  kCancel,
  // Ends this frame's processing of the finger, so the move before it is seen
  // for at least one frame before what follows.
  kBarrier,
};

// The coordinate space an operation's position is given in; resolved at
// BeginFrame against that frame's viewport.
enum class Space {
  kView,          // view pixels, y up
  kWindowPixels,  // window (renderer output) pixels, y down
  kNormalized,    // 0..1 of the window, y down; window size unknown at event time
  kVirtual,       // offset from the virtual finger's anchor, in view heights
};

struct Op {
  OpKind kind = OpKind::kMove;
  Space space = Space::kView;
  Vec2 pos;
};

struct Finger {
  int id = 0;
  std::deque<Op> pending;
  bool present = false;
  Vec2 pos;
  Vec2 anchor;  // virtual fingers: the point they went down at
  TouchPhase phase = TouchPhase::kBegan;
  std::uint64_t order = 0;
};

// A finger driven by keys or buttons: taps (Space, Up, A) and a swipe held
// down by `swipes` (a key, or a controller's button or stick).
struct VirtualFinger {
  int id = 0;
  std::set<long long> swipes;  // what holds the swipe down
  bool down = false;
  bool swiped = false;
};

Vec2 ClampToView(Vec2 p, const Rect& vp) {
  const float w = std::max(vp.w, 0.0f);
  const float h = std::max(vp.h, 0.0f);
  return {std::clamp(p.x, 0.0f, w), std::clamp(p.y, 0.0f, h)};
}

}  // namespace

struct Input::Impl {
  std::vector<Finger> fingers;  // few at a time; order of first event
  std::uint64_t nextOrder = 1;
  Rect viewport{0, 0, 1280, 720};

  std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> sdlFingers;
  int nextDeviceId = kFirstDeviceFingerId;
  bool mouseDown = false;
  VirtualFinger keyboard{kKeyboardFingerId, {}, false, false};
  VirtualFinger gamepad{kGamepadFingerId, {}, false, false};
  std::map<SDL_JoystickID, SDL_GameController*> controllers;

  bool hasPreferredPoint = false;
  Vec2 preferredPoint;
  std::function<bool(Vec2)> probe;
  bool textActive = false;
  bool needsClaim = false;
  bool claimed = false;        // ClaimVirtualFinger since the last BeginFrame
  bool fingerAllowed = true;   // this BeginFrame: the keys may put the finger down

  // Collected since the last BeginFrame.
  std::optional<InputSource> pressedSource;
  bool anyPress = false;
  bool menu = false;
  bool submit = false;
  std::vector<TextEdit> edits;
  std::vector<NavCommand> nav;

  void Edit(TextEdit::Kind kind, std::string text = {}) {
    if (kind == TextEdit::Kind::kType && !edits.empty() && edits.back().kind == kind) {
      edits.back().text += text;  // one run of typing stays one edit
      return;
    }
    edits.push_back({kind, std::move(text)});
  }

  Finger& FingerFor(int id) {
    for (auto& f : fingers) {
      if (f.id == id) return f;
    }
    fingers.push_back(Finger{});
    fingers.back().id = id;
    return fingers.back();
  }
  void Queue(int id, Op op) { FingerFor(id).pending.push_back(op); }

  std::function<std::string()> clipboard;

  // The clipboard's text as one edit.
  void Paste() {
    std::string text = clipboard ? clipboard() : std::string();
    if (!text.empty()) Edit(TextEdit::Kind::kPaste, std::move(text));
  }

  // --- virtual fingers -----------------------------------------------------
  // A key press is a whole tap at once: the finger goes down this frame and
  // lifts on the next, however long the key stays down, so whatever reacts
  // to a tap's release (a jump) does so one frame after the key-down rather
  // than on key-up. While the finger is down for a swipe, a tap key does
  // nothing, as a second finger on the same spot would not either.
  void Tap(VirtualFinger& v) {
    if (v.down) return;
    Queue(v.id, {OpKind::kPress, Space::kVirtual, {}});
    Queue(v.id, {OpKind::kRelease, Space::kView, {}});
  }

  void Swipe(VirtualFinger& v, long long source, bool on) {
    const Op down{OpKind::kMove, Space::kVirtual, {0.0f, -kVirtualSwipeFraction}};
    if (on) {
      if (!v.swipes.insert(source).second) return;
      if (!v.down) {
        Queue(v.id, {OpKind::kPress, Space::kVirtual, {}});
        v.down = true;
      }
      if (!v.swiped) {
        Queue(v.id, down);
        Queue(v.id, {OpKind::kBarrier, Space::kView, {}});
        v.swiped = true;
      }
      return;
    }
    if (v.swipes.erase(source) == 0) return;
    if (v.down && v.swipes.empty()) Lift(v, OpKind::kRelease);
  }

  void Lift(VirtualFinger& v, OpKind how) {
    if (v.down) Queue(v.id, {how, Space::kView, {}});
    v.down = false;
    v.swiped = false;
    if (how == OpKind::kCancel) v.swipes.clear();
  }

  // Drops the swipes a controller holds on the gamepad finger.
  void ReleaseController(SDL_JoystickID instance) {
    for (int n = 1; n < 3; ++n) Swipe(gamepad, static_cast<long long>(instance) * 4 + n, false);
  }

  // Every device touch loses its source (focus lost): cancel them all.
  void CancelDevices() {
    for (const auto& [key, id] : sdlFingers) Queue(id, {OpKind::kCancel, Space::kView, {}});
    sdlFingers.clear();
    if (mouseDown) Queue(kMouseFingerId, {OpKind::kCancel, Space::kView, {}});
    mouseDown = false;
    Lift(keyboard, OpKind::kCancel);
    Lift(gamepad, OpKind::kCancel);
  }

  // --- positions -----------------------------------------------------------
  // Where a key's finger goes down; nothing when every candidate is over
  // the interface (a key must not press a button).
  std::optional<Vec2> VirtualAnchor() const {
    const float w = viewport.w;
    const float h = viewport.h;
    std::vector<Vec2> candidates;
    if (hasPreferredPoint) candidates.push_back(ClampToView(preferredPoint, viewport));
    static constexpr Vec2 kFractions[] = {{0.5f, 0.35f}, {0.5f, 0.5f}, {0.33f, 0.35f}, {0.67f, 0.35f},
                                          {0.2f, 0.5f},  {0.8f, 0.5f}, {0.5f, 0.7f}};
    for (Vec2 f : kFractions) candidates.push_back({f.x * w, f.y * h});
    if (!probe) return candidates.front();
    const Vec2 swipe{0.0f, kVirtualSwipeFraction * h};
    for (Vec2 c : candidates) {
      if (!probe(c) && !probe(ClampToView(c - swipe, viewport))) return c;
    }
    for (Vec2 c : candidates) {
      if (!probe(c)) return c;
    }
    return std::nullopt;
  }

  Vec2 Resolve(const Op& op, const Finger& f) const {
    switch (op.space) {
      case Space::kView:
        return ClampToView(op.pos, viewport);
      case Space::kNormalized: {
        // No window to ask: assume the view is centred in the window.
        const float ww = viewport.w + 2.0f * viewport.x;
        const float wh = viewport.h + 2.0f * viewport.y;
        return WindowToView({op.pos.x * ww, op.pos.y * wh});
      }
      case Space::kWindowPixels:
        return WindowToView(op.pos);
      case Space::kVirtual:
        return ClampToView(f.anchor + Vec2{op.pos.x * viewport.h, op.pos.y * viewport.h}, viewport);
    }
    return {};
  }

  Vec2 WindowToView(Vec2 p) const {
    return ClampToView({p.x - viewport.x, viewport.y + viewport.h - p.y}, viewport);
  }

  // --- the frame -----------------------------------------------------------
  void Advance(Finger& f) {
    if (f.present && (f.phase == TouchPhase::kEnded || f.phase == TouchPhase::kCanceled)) f.present = false;
    const bool wasPresent = f.present;
    const Vec2 before = f.pos;
    bool decided = false;  // the phase is set by a press, release or cancel
    bool stop = false;
    while (!f.pending.empty() && !stop) {
      const Op op = f.pending.front();
      f.pending.pop_front();
      switch (op.kind) {
        case OpKind::kPress:
          if (!f.present) {
            if (op.space == Space::kVirtual) {
              // Unclaimed, or no free point: the key does nothing, and the
              // release or moves that follow find no finger.
              const std::optional<Vec2> anchor = fingerAllowed ? VirtualAnchor() : std::nullopt;
              if (!anchor) break;
              f.anchor = *anchor;
            }
            f.present = true;
            f.pos = Resolve(op, f);
            f.phase = TouchPhase::kBegan;
            f.order = nextOrder++;
            decided = stop = true;
          } else {
            f.pos = Resolve(op, f);
          }
          break;
        case OpKind::kMove:
          if (f.present) f.pos = Resolve(op, f);
          break;
        case OpKind::kRelease:
        case OpKind::kCancel:
          if (f.present) {
            f.phase = op.kind == OpKind::kRelease ? TouchPhase::kEnded : TouchPhase::kCanceled;
            decided = stop = true;
          }
          break;
        case OpKind::kBarrier:
          stop = f.present;
          break;
      }
    }
    if (f.present && wasPresent && !decided) {
      f.phase = f.pos == before ? TouchPhase::kStationary : TouchPhase::kMoved;
    }
  }
};

Input::Input() : impl_(std::make_unique<Impl>()) {}

Input::~Input() {
  // After SDL_Quit the controllers are already closed (and freed) by SDL.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
    for (auto& [id, pad] : impl_->controllers) SDL_GameControllerClose(pad);
  }
}

namespace {

Vec2 WindowPointToPixels(Uint32 windowId, float x, float y) {
  SDL_Window* window = windowId != 0 ? SDL_GetWindowFromID(windowId) : nullptr;
  if (window == nullptr) return {x, y};
  int ww = 0;
  int wh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  SDL_Renderer* renderer = SDL_GetRenderer(window);
  int pw = 0;
  int ph = 0;
  if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &pw, &ph) != 0 || ww <= 0 || wh <= 0) {
    return {x, y};
  }
  // High-DPI windows: events come in points, the viewport is in pixels.
  return {x * static_cast<float>(pw) / static_cast<float>(ww), y * static_cast<float>(ph) / static_cast<float>(wh)};
}

// A finger's position as an operation: window pixels when the window is
// known, else normalized, to be resolved against the viewport.
Op FingerOp(OpKind kind, const SDL_TouchFingerEvent& t) {
  SDL_Window* window = t.windowID != 0 ? SDL_GetWindowFromID(t.windowID) : nullptr;
  if (window != nullptr) {
    int w = 0;
    int h = 0;
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &w, &h) != 0) SDL_GetWindowSize(window, &w, &h);
    if (w > 0 && h > 0) {
      return {kind, Space::kWindowPixels, {t.x * static_cast<float>(w), t.y * static_cast<float>(h)}};
    }
  }
  return {kind, Space::kNormalized, {t.x, t.y}};
}

// The device an event presses, if it is a press that says which device the
// player is using: mouse moves, key-ups, repeats and typing do not.
std::optional<InputSource> PressSource(const SDL_Event& event, bool textActive) {
  switch (event.type) {
    case SDL_FINGERDOWN:
      return InputSource::kTouch;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which == SDL_TOUCH_MOUSEID) return std::nullopt;
      return InputSource::kMouse;
    case SDL_KEYDOWN:
      if (event.key.repeat != 0 || textActive) return std::nullopt;
      switch (event.key.keysym.sym) {
        case SDLK_SPACE:
        case SDLK_UP:
        case SDLK_DOWN:
        case SDLK_ESCAPE:
          return InputSource::kKeyboard;
        default:
          return std::nullopt;
      }
    case SDL_CONTROLLERBUTTONDOWN:
      return InputSource::kKeyboard;
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY && event.caxis.value > kStickOn) return InputSource::kKeyboard;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

void Input::HandleEvent(const SDL_Event& event) {
  Impl& s = *impl_;
  if (const std::optional<InputSource> source = PressSource(event, s.textActive)) s.pressedSource = source;
  switch (event.type) {
    case SDL_FINGERDOWN: {
      const auto key = std::make_pair(event.tfinger.touchId, event.tfinger.fingerId);
      auto it = s.sdlFingers.find(key);
      if (it != s.sdlFingers.end()) {
        s.Queue(it->second, FingerOp(OpKind::kMove, event.tfinger));
        break;
      }
      const int id = s.nextDeviceId;
      s.nextDeviceId = s.nextDeviceId == INT32_MAX ? kFirstDeviceFingerId : s.nextDeviceId + 1;
      s.sdlFingers.emplace(key, id);
      s.Queue(id, FingerOp(OpKind::kPress, event.tfinger));
      break;
    }
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      auto it = s.sdlFingers.find(std::make_pair(event.tfinger.touchId, event.tfinger.fingerId));
      if (it == s.sdlFingers.end()) break;
      s.Queue(it->second, FingerOp(OpKind::kMove, event.tfinger));
      if (event.type == SDL_FINGERUP) {
        s.Queue(it->second, {OpKind::kRelease, Space::kView, {}});
        s.sdlFingers.erase(it);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const auto& b = event.button;
      if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) break;
      const Op at{OpKind::kMove, Space::kWindowPixels,
                  WindowPointToPixels(b.windowID, static_cast<float>(b.x), static_cast<float>(b.y))};
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (s.mouseDown) break;
        s.Queue(kMouseFingerId, {OpKind::kPress, at.space, at.pos});
        s.mouseDown = true;
      } else if (s.mouseDown) {
        s.Queue(kMouseFingerId, at);
        s.Queue(kMouseFingerId, {OpKind::kRelease, Space::kView, {}});
        s.mouseDown = false;
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      const auto& m = event.motion;
      if (m.which == SDL_TOUCH_MOUSEID || !s.mouseDown) break;
      s.Queue(kMouseFingerId, {OpKind::kMove, Space::kWindowPixels,
                               WindowPointToPixels(m.windowID, static_cast<float>(m.x), static_cast<float>(m.y))});
      break;
    }
    case SDL_KEYDOWN: {
      const SDL_Keycode sym = event.key.keysym.sym;
      const Uint16 mod = event.key.keysym.mod;
      const bool ctrl = (mod & KMOD_CTRL) != 0;
      const bool shift = (mod & KMOD_SHIFT) != 0;
      // Editing and moving the focus repeat while the key is held.
      switch (sym) {
        case SDLK_BACKSPACE:
          s.Edit(ctrl ? TextEdit::Kind::kDeleteWord : TextEdit::Kind::kBackspace);
          break;
        case SDLK_TAB:
          s.nav.push_back(shift ? NavCommand::kPrevious : NavCommand::kNext);
          break;
        case SDLK_UP:
          s.nav.push_back(NavCommand::kUp);
          break;
        case SDLK_DOWN:
          s.nav.push_back(NavCommand::kDown);
          break;
        case SDLK_LEFT:
          s.nav.push_back(NavCommand::kLeft);
          break;
        case SDLK_RIGHT:
          s.nav.push_back(NavCommand::kRight);
          break;
        case SDLK_a:
          if (ctrl) s.Edit(TextEdit::Kind::kSelectAll);
          break;
        case SDLK_v:
        case SDLK_INSERT:
          if ((sym == SDLK_v && ctrl && !shift) || (sym == SDLK_INSERT && shift && !ctrl)) s.Paste();
          break;
        default:
          break;
      }
      if (event.key.repeat != 0) break;
      switch (sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
          s.menu = true;
          s.nav.push_back(NavCommand::kCancel);
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          s.submit = true;
          s.nav.push_back(NavCommand::kActivate);
          break;
        case SDLK_SPACE:
        case SDLK_UP:
          if (!s.textActive) s.Tap(s.keyboard);
          break;
        case SDLK_DOWN:
          if (!s.textActive) s.Swipe(s.keyboard, sym, true);
          break;
        default:
          break;
      }
      break;
    }
    case SDL_KEYUP: {
      if (event.key.keysym.sym == SDLK_DOWN) s.Swipe(s.keyboard, SDLK_DOWN, false);
      break;
    }
    case SDL_TEXTINPUT:
      s.Edit(TextEdit::Kind::kType, event.text.text);
      break;
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which);
      if (pad == nullptr) break;
      const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
      if (!s.controllers.emplace(instance, pad).second) SDL_GameControllerClose(pad);  // already open: drop the extra reference
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const SDL_JoystickID instance = event.cdevice.which;
      s.ReleaseController(instance);
      auto it = s.controllers.find(instance);
      if (it != s.controllers.end()) {
        SDL_GameControllerClose(it->second);
        s.controllers.erase(it);
      }
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
      const long long base = static_cast<long long>(event.cbutton.which) * 4;
      switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A:
          if (down) s.Tap(s.gamepad);
          if (down) s.nav.push_back(NavCommand::kActivate);
          break;
        case SDL_CONTROLLER_BUTTON_B:
          if (down) s.nav.push_back(NavCommand::kCancel);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
          s.Swipe(s.gamepad, base + 1, down);
          if (down) s.nav.push_back(NavCommand::kDown);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
          if (down) s.nav.push_back(NavCommand::kUp);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
          if (down) s.nav.push_back(NavCommand::kLeft);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
          if (down) s.nav.push_back(NavCommand::kRight);
          break;
        case SDL_CONTROLLER_BUTTON_START:
          if (down) s.menu = true;
          break;
        default:
          break;
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      if (event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) break;
      const long long key = static_cast<long long>(event.caxis.which) * 4 + 2;
      // SDL's stick y grows downwards.
      if (event.caxis.value > kStickOn) s.Swipe(s.gamepad, key, true);
      if (event.caxis.value < kStickOff) s.Swipe(s.gamepad, key, false);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.CancelDevices();
      break;
    case SDL_APP_WILLENTERBACKGROUND:  // phones: the up events will not come
      s.CancelDevices();
      break;
    default:
      break;
  }
}

void Input::BeginFrame(Rect viewport) {
  Impl& s = *impl_;
  s.viewport = viewport;
  s.fingerAllowed = !s.needsClaim || std::exchange(s.claimed, false);
  for (auto& f : s.fingers) s.Advance(f);
  std::erase_if(s.fingers, [](const Finger& f) { return !f.present && f.pending.empty(); });

  std::vector<const Finger*> present;
  for (const auto& f : s.fingers) {
    if (f.present) present.push_back(&f);
  }
  std::sort(present.begin(), present.end(), [](const Finger* a, const Finger* b) { return a->order < b->order; });
  touches_.clear();
  for (const Finger* f : present) touches_.push_back({f->id, f->pos, f->phase});

  if (s.pressedSource) {
    lastSource_ = *std::exchange(s.pressedSource, std::nullopt);
    s.anyPress = true;
  }
  menuPressed_ = std::exchange(s.menu, false);
  submitPressed_ = std::exchange(s.submit, false);
  textEdits_ = std::exchange(s.edits, {});
  navigation_ = std::exchange(s.nav, {});
}

void Input::SetInitialSource(InputSource source) {
  if (!impl_->anyPress) lastSource_ = source;
}

void Input::StartTextInput() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StartTextInput();
  impl_->textActive = true;
  impl_->Lift(impl_->keyboard, OpKind::kCancel);
}

void Input::StopTextInput() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StopTextInput();
  impl_->textActive = false;
}

bool Input::textInputActive() const { return impl_->textActive; }

void Input::PressFinger(int id, Vec2 viewPos) { impl_->Queue(id, {OpKind::kPress, Space::kView, viewPos}); }
void Input::MoveFinger(int id, Vec2 viewPos) { impl_->Queue(id, {OpKind::kMove, Space::kView, viewPos}); }
void Input::ReleaseFinger(int id) { impl_->Queue(id, {OpKind::kRelease, Space::kView, {}}); }
void Input::CancelFinger(int id) { impl_->Queue(id, {OpKind::kCancel, Space::kView, {}}); }

void Input::SetVirtualFingerPoint(Vec2 viewPos) {
  impl_->hasPreferredPoint = true;
  impl_->preferredPoint = viewPos;
}

void Input::SetNoUiProbe(std::function<bool(Vec2)> isOverUi) { impl_->probe = std::move(isOverUi); }

void Input::SetVirtualFingerNeedsClaim(bool needsClaim) { impl_->needsClaim = needsClaim; }

void Input::ClaimVirtualFinger() { impl_->claimed = true; }

void Input::SetClipboardReader(std::function<std::string()> reader) { impl_->clipboard = std::move(reader); }

Rect Input::viewport() const { return impl_->viewport; }

}  // namespace engine
