/*
 * Turns touches and typed text into widget changes. Process matches each touch to a Pointer by
 * finger id: Began hit-tests and adds the entry, Moved drags through it, Ended removes it and may
 * click. Entries whose finger was not reported are then dropped, and keyboard text is applied
 * last, to whichever input holds the focus by then. Widgets are kept as Refs and fetched again at
 * each step, because a listener run in between may have destroyed them.
 */
#include "engine/ui/UiEventSystem.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"

namespace engine {
namespace {

template <class T>
T* Enabled(SceneObject& o) {
  T* t = o.Get<T>();
  return t && t->enabled() ? t : nullptr;
}

// SDL text input shows the on-screen keyboard on phones; on the desktop it
// only routes key presses as text. Not available without a video driver.
void StartTextInput(bool start) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (start) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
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
  // Clears the flag directly rather than through SetFocus, so no onEndEdit listener runs during
  // teardown.
  if (TextInput* t = focused_.get()) t->focused_ = false;
  if (textInputOn_) StartTextInput(false);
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
  if (input && keyboard &&
      (!keyboard->textTyped().empty() || keyboard->backspaces() > 0 || keyboard->submitPressed())) {
    input->ApplyKeyboard(keyboard->textTyped(), keyboard->backspaces(), keyboard->submitPressed());
  }
}

void UiEventSystem::Began(const Touch& t) {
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
  // A touch that pressed no button and grabbed no slider leaves no entry, so its later moves and
  // its end find no Pointer and are ignored.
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
  // Same target is not enough to stop here: when the focused input was destroyed, previous and
  // input are both null while textInputOn_ is still true, and the call must go on to stop SDL text
  // input.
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
  // Moving from one input straight to another meets neither condition, so text input stays on
  // without a restart.
  if (input && !textInputOn_) StartTextInput(true);
  if (!input && textInputOn_) StartTextInput(false);
  textInputOn_ = input != nullptr;
}

}  // namespace engine
