#include "engine/ui/UiEventSystem.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiTraversal.h"

namespace engine {
namespace {

template <class T>
T* Enabled(SceneObject& o) {
  T* t = o.Get<T>();
  return t && t->enabled() ? t : nullptr;
}

// SDL text input shows the on-screen keyboard on phones; on the desktop it
// only routes key presses as text (and the input then leaves Space and the
// arrows to the text). Not available without a video driver.
void StartTextInput(Input* input, bool start) {
  if (input) {
    if (start) {
      input->StartTextInput();
    } else {
      input->StopTextInput();
    }
    return;
  }
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (start) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

// What the keys can focus: a shown, enabled and interactable button, slider
// or text field.
bool Selectable(SceneObject& o) {
  if (Button* b = Enabled<Button>(o)) return b->interactable;
  if (Slider* s = Enabled<Slider>(o)) return s->interactable;
  if (TextInput* t = Enabled<TextInput>(o)) return t->interactable;
  return false;
}

struct Place {
  SceneObject* object;
  Rect rect;
};

Vec2 Centre(const Rect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

// The nearest place from `from` in direction `dir` (screen y grows up):
// ahead of it, and with the least sideways offset (counted double).
SceneObject* Nearest(const std::vector<Place>& places, const Rect& from, Vec2 dir) {
  const Vec2 c = Centre(from);
  SceneObject* best = nullptr;
  float bestScore = 0.0f;
  for (const Place& p : places) {
    const Vec2 v = Centre(p.rect) - c;
    const float ahead = v.x * dir.x + v.y * dir.y;
    if (ahead <= 1.0f) continue;
    const float aside = std::abs(v.x * dir.y - v.y * dir.x);
    const float score = ahead + 2.0f * aside;
    if (!best || score < bestScore) {
      best = p.object;
      bestScore = score;
    }
  }
  return best;
}

}  // namespace

SceneObject* FindUiHandler(SceneObject* hit) {
  for (SceneObject* o = hit; o; o = o->Parent()) {
    if (!o->activeInHierarchy()) return nullptr;
    // interactable is not tested here, so a button that is not interactable still takes the touch
    // instead of leaving it to a handler further up. A disabled component is passed over and the
    // climb goes on.
    if (Enabled<Button>(*o) || Enabled<Slider>(*o) || Enabled<TextInput>(*o)) return o;
  }
  return nullptr;
}

UiEventSystem::~UiEventSystem() {
  if (TextInput* t = focused_.get()) t->focused_ = false;
  if (textInputOn_) StartTextInput(scene().engine().input, false);
}

Vec2 UiEventSystem::ScreenSize() const {
  const Screen& s = scene().engine().screen;
  return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

void UiEventSystem::ProcessFrame() {
  EngineContext& ctx = scene().engine();
  const std::uint64_t frame = ctx.time.frameCount();
  // lastFrame_ starts at 0, so without processedOnce_ a first call in frame 0 would pass for a
  // repeat and be skipped.
  if (processedOnce_ && frame == lastFrame_) return;
  processedOnce_ = true;
  lastFrame_ = frame;
  static const std::vector<Touch> kNoTouches;
  Process(ctx.input ? ctx.input->touches() : kNoTouches, ctx.input);
}

UiEventSystem::Pointer* UiEventSystem::FindPointer(int fingerId) {
  for (Pointer& p : pointers_) {
    if (p.fingerId == fingerId) return &p;
  }
  return nullptr;
}

void UiEventSystem::Process(const std::vector<Touch>& touches, const Input* keyboard) {
  for (Pointer& p : pointers_) p.seen = false;
  for (const Touch& t : touches) {
    Pointer* p = FindPointer(t.fingerId);
    switch (t.phase) {
      case TouchPhase::kBegan:
        if (p) Ended(*p, t, false);  // a new touch on a finger we still tracked
        Began(t);
        break;
      case TouchPhase::kMoved:
      case TouchPhase::kStationary:
        if (p) Moved(*p, t);
        break;
      case TouchPhase::kEnded:
        if (p) Ended(*p, t, true);
        break;
      case TouchPhase::kCanceled:
        if (p) Ended(*p, t, false);
        break;
    }
    // Ended erases from pointers_; look the finger up again.
    if (Pointer* still = FindPointer(t.fingerId)) still->seen = true;
  }
  // A finger that vanished without ending releases without a click.
  for (Pointer& p : pointers_) {
    if (!p.seen && p.button) p.button->pressed_ = false;
  }
  pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(), [](const Pointer& p) { return !p.seen; }),
                  pointers_.end());

  TextInput* input = focused_.get();
  if (!input && textInputOn_) SetFocus(nullptr);  // the focused input was destroyed
  if (input && (!input->IsActiveAndEnabled() || !input->interactable)) {
    SetFocus(nullptr);
    input = nullptr;
  }
  Navigate(keyboard);
}

void UiEventSystem::Navigate(const Input* keyboard) {
  // The current scope: the front-most shown one.
  FocusScope* scope = nullptr;
  ForEachUiObject(scene(), ScreenSize(), [&scope](SceneObject& o, const UiFrame&) {
    if (auto* s = o.Get<FocusScope>(); s && s->enabled()) scope = s;
  });
  if (scope != scope_.get() || (scope && scope->openings() != scopeOpenings_)) {
    scope_ = scope;
    scopeOpenings_ = scope ? scope->openings() : 0;
    navFocus_ = nullptr;
    TextInput* input = focused_.get();
    if (input && scope && ScopeOf(input->Object()) != scope) SetFocus(nullptr);
    if (scope && !focused_) {
      // A panel that asks for text opens ready to type.
      TextInput* first = nullptr;
      ForEachUiObject(scene(), ScreenSize(), [&](SceneObject& o, const UiFrame&) {
        if (!first && ScopeOf(o) == scope && Selectable(o)) first = Enabled<TextInput>(o);
      });
      if (first) SetFocus(first);
    }
  }
  if (SceneObject* f = navFocus_.get(); f && (!Selectable(*f) || ScopeOf(*f) != scope)) navFocus_ = nullptr;
  if (!keyboard) return;

  if (TextInput* input = focused_.get(); input && !keyboard->textEdits().empty()) {
    input->ApplyEdits(keyboard->textEdits());
  }
  for (NavCommand command : keyboard->navigation()) {
    if (scope) {
      Run(command, *scope);
    } else if (TextInput* input = focused_.get(); input && command == NavCommand::kActivate) {
      input->Submit();  // a field on its own still takes Enter
    }
  }
}

void UiEventSystem::Run(NavCommand command, FocusScope& scope) {
  std::vector<Place> places;
  ForEachUiObject(scene(), ScreenSize(), [&](SceneObject& o, const UiFrame& frame) {
    if (ScopeOf(o) == &scope && Selectable(o)) places.push_back({&o, frame.rect});
  });
  SceneObject* current = navFocus_.get();
  if (!current && focused_) current = &focused_->Object();
  const auto at = std::find_if(places.begin(), places.end(), [current](const Place& p) { return p.object == current; });
  if (at == places.end()) current = nullptr;
  Button* focusedButton = current ? Enabled<Button>(*current) : nullptr;
  TextInput* focusedInput = current ? Enabled<TextInput>(*current) : nullptr;
  Slider* focusedSlider = current ? Enabled<Slider>(*current) : nullptr;

  switch (command) {
    case NavCommand::kNext:
    case NavCommand::kPrevious: {
      if (places.empty()) return;
      const auto n = static_cast<std::ptrdiff_t>(places.size());
      std::ptrdiff_t i = current ? at - places.begin() : (command == NavCommand::kNext ? -1 : 0);
      i = (i + (command == NavCommand::kNext ? 1 : n - 1)) % n;
      MoveFocus(places[static_cast<std::size_t>(i)].object);
      return;
    }
    case NavCommand::kUp:
    case NavCommand::kDown:
    case NavCommand::kLeft:
    case NavCommand::kRight: {
      const bool sideways = command == NavCommand::kLeft || command == NavCommand::kRight;
      const float sign = command == NavCommand::kRight || command == NavCommand::kUp ? 1.0f : -1.0f;
      if (focusedSlider && sideways) {
        // A tenth of the range a press (a whole step at least for whole numbers).
        const float step = std::max((focusedSlider->maxValue() - focusedSlider->minValue()) * 0.1f,
                                    focusedSlider->wholeNumbers() ? 1.0f : 0.0f);
        focusedSlider->SetValue(focusedSlider->value() + sign * step);
        return;
      }
      if (focusedInput && sideways) return;  // the caret stays at the end of the text
      if (!current) {
        // Up and Down are also the jump and duck keys (the D-pad's down
        // too): a key kept in the game's rhythm must not put the focus on a
        // window's button for the next A to press. The focus comes first
        // with Tab or Left / Right.
        if (!sideways || places.empty()) return;
        Button* d = scope.DefaultButton();
        MoveFocus(d && ScopeOf(d->Object()) == &scope ? &d->Object() : places.front().object);
        return;
      }
      const Vec2 dir = sideways ? Vec2{sign, 0.0f} : Vec2{0.0f, sign};
      if (SceneObject* next = Nearest(places, at->rect, dir)) MoveFocus(next);
      return;
    }
    case NavCommand::kActivate:
      if (focusedButton) {
        focusedButton->Click();
        return;
      }
      if (focusedInput && focusedInput->Submit()) return;
      if (Button* d = scope.DefaultButton()) d->Click();
      return;
    case NavCommand::kCancel:
      if (Button* c = scope.CancelButton()) c->Click();
      return;
  }
}

void UiEventSystem::MoveFocus(SceneObject* to) {
  TextInput* input = to ? Enabled<TextInput>(*to) : nullptr;
  SetFocus(input);
  navFocus_ = input ? nullptr : to;
}

SceneObject* UiEventSystem::focusRingTarget() const {
  if (SceneObject* f = navFocus_.get()) return f;
  if (TextInput* t = focused_.get()) return &t->Object();
  return nullptr;
}

void UiEventSystem::Began(const Touch& t) {
  navFocus_ = nullptr;  // pointing, not the keys, from here on
  SceneObject* handler = FindUiHandler(UiHitTest(scene(), t.position));
  TextInput* input = handler ? Enabled<TextInput>(*handler) : nullptr;
  if (input != focused_.get()) SetFocus(nullptr);
  if (!handler) return;

  Pointer p;
  p.fingerId = t.fingerId;
  p.seen = true;
  if (Button* b = Enabled<Button>(*handler); b && b->interactable) {
    b->pressed_ = true;
    p.button = b;
  }
  if (Slider* s = Enabled<Slider>(*handler); s && s->interactable) {
    p.slider = s;
    s->SetValue(s->ValueAt(ResolveUiFrame(*handler, ScreenSize()).rect, t.position.x));
  }
  if (input && input->interactable && !input->focused()) input->Focus();
  if (p.button || p.slider) pointers_.push_back(p);
}

void UiEventSystem::Moved(Pointer& p, const Touch& t) {
  Slider* s = p.slider.get();
  if (!s || !s->interactable || !s->IsActiveAndEnabled()) return;
  const UiFrame f = ResolveUiFrame(s->Object(), ScreenSize());
  s->SetValue(s->ValueAt(f.rect, t.position.x));
}

void UiEventSystem::Ended(Pointer& p, const Touch& t, bool click) {
  // p refers into pointers_ and is invalid after the erase below, so the last drag position is
  // applied and the button and finger id are copied out first. A cancelled drag leaves the slider
  // at its last value.
  if (p.slider && click) Moved(p, t);
  Button* b = p.button.get();
  // Take the pointer out first: a click handler may start touches of its own
  // processing (or change the scene) without seeing a stale entry.
  const int finger = p.fingerId;
  pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(),
                                 [finger](const Pointer& q) { return q.fingerId == finger; }),
                  pointers_.end());
  if (!b) return;
  b->pressed_ = false;
  if (!click || !b->interactable || !b->IsActiveAndEnabled()) return;
  // The release must resolve to the object that was pressed. Ending on a child of the button
  // counts, since FindUiHandler climbs to it; sliding off and back before lifting still clicks.
  if (FindUiHandler(UiHitTest(scene(), t.position)) != &b->Object()) return;
  b->Click();
}

void UiEventSystem::SetFocus(TextInput* input) {
  TextInput* previous = focused_.get();
  if (previous == input && (input != nullptr) == textInputOn_) return;
  focused_ = input;
  if (previous) {
    previous->focused_ = false;
    previous->onEndEdit.Invoke(previous->text());
  }
  if (input) {
    input->focused_ = true;
    input->focusTime_ = scene().engine().time.unscaledTime();
  }
  if (input && !textInputOn_) StartTextInput(scene().engine().input, true);
  if (!input && textInputOn_) StartTextInput(scene().engine().input, false);
  textInputOn_ = input != nullptr;
}

}  // namespace engine
