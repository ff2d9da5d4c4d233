// Widgets driven through the frame loop with scripted touches and keys.
#include <gtest/gtest.h>

#include <deque>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiEventSystem.h"
#include "tests/support/SceneFixture.h"

namespace {

using engine::TouchPhase;
using engine::Vec2;

// Feeds one queued frame of touches and keys per BeginFrame.
class ScriptedInput final : public engine::Input {
 public:
  struct Frame {
    std::vector<engine::Touch> touches;
    std::string text;
    int backspaces = 0;
    bool submit = false;
  };
  void BeginFrame(engine::Rect /*viewport*/) override {
    Frame f;
    if (!frames.empty()) {
      f = std::move(frames.front());
      frames.pop_front();
    }
    touches_ = std::move(f.touches);
    textEdits_.assign(static_cast<std::size_t>(f.backspaces), {engine::TextEdit::Kind::kBackspace, {}});
    if (!f.text.empty()) textEdits_.push_back({engine::TextEdit::Kind::kType, std::move(f.text)});
    submitPressed_ = f.submit;
    navigation_.clear();
    if (f.submit) navigation_.push_back(engine::NavCommand::kActivate);
  }
  void Touch(int finger, Vec2 at, TouchPhase phase) { frames.push_back({{{finger, at, phase}}, "", 0, false}); }
  void Tap(Vec2 at) {
    Touch(0, at, TouchPhase::kBegan);
    Touch(0, at, TouchPhase::kEnded);
  }
  void Keys(std::string text, int backspaces = 0, bool submit = false) {
    frames.push_back({{}, std::move(text), backspaces, submit});
  }
  std::deque<Frame> frames;
};

// The headless view is 1280 × 720: screen pixel = reference pixel × 2/3.
Vec2 ToScreen(Vec2 reference) { return reference * (2.0f / 3.0f); }

class WidgetInputTest : public testsupport::SceneFixture {
 protected:
  WidgetInputTest() {
    auto owned = std::make_unique<ScriptedInput>();
    input = owned.get();
    app().SetInput(std::move(owned));
    Build("UiWidgets", [](engine::Scene& scene) {
      engine::SceneObject& canvas = engine::CreateCanvas(scene, "Canvas").Object();
      auto& play = engine::CreateUiObject(canvas, "Play").SetCentered({300, 120}, {-400, 0});
      play.Object().Add<engine::Image>();
      play.Object().Add<engine::Button>();
      engine::CreateUiObject(canvas, "Volume").SetCentered({600, 60}, {400, 0}).Object().Add<engine::Slider>();
      engine::CreateUiObject(canvas, "Name").SetCentered({600, 100}, {0, -300}).Object().Add<engine::TextInput>();
    });
    button = Find("Play")->Get<engine::Button>();
    slider = Find("Volume")->Get<engine::Slider>();
    text = Find("Name")->Get<engine::TextInput>();
    button->AddListener([this] { ++clicks; });
  }
  void StepAll() { Step(static_cast<int>(input->frames.size()) + 1); }

  // Centres of the widgets in reference pixels.
  const Vec2 kPlay{960 - 400, 540};
  const Vec2 kName{960, 240};

  ScriptedInput* input = nullptr;
  engine::Button* button = nullptr;
  engine::Slider* slider = nullptr;
  engine::TextInput* text = nullptr;
  int clicks = 0;
};

TEST_F(WidgetInputTest, ButtonClicksOnATouchThatBeginsAndEndsOnIt) {
  input->Touch(0, ToScreen(kPlay), TouchPhase::kBegan);
  Step();
  EXPECT_TRUE(button->pressed());
  EXPECT_EQ(clicks, 0);  // not before the finger lifts
  input->Touch(0, ToScreen(kPlay + Vec2{100, 0}), TouchPhase::kMoved);
  input->Touch(0, ToScreen(kPlay + Vec2{100, 0}), TouchPhase::kEnded);
  StepAll();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->pressed());

  // Slid off before lifting, cancelled, or begun elsewhere: no click.
  input->Touch(0, ToScreen(kPlay), TouchPhase::kBegan);
  input->Touch(0, ToScreen({100, 100}), TouchPhase::kEnded);
  input->Touch(1, ToScreen(kPlay), TouchPhase::kBegan);
  input->Touch(1, ToScreen(kPlay), TouchPhase::kCanceled);
  input->Touch(2, ToScreen({100, 100}), TouchPhase::kBegan);
  input->Touch(2, ToScreen(kPlay), TouchPhase::kEnded);
  StepAll();
  EXPECT_EQ(clicks, 1);

  // Not interactable, or hidden between press and release: no click.
  button->interactable = false;
  input->Tap(ToScreen(kPlay));
  StepAll();
  button->interactable = true;
  input->Touch(0, ToScreen(kPlay), TouchPhase::kBegan);
  Step(2);
  button->Object().SetActive(false);
  input->Touch(0, ToScreen(kPlay), TouchPhase::kEnded);
  StepAll();
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetInputTest, HandlersBoundAtRunTimeAndRebindingFromAHandler) {
  int second = 0;
  button->RemoveAllListeners();
  // A handler that replaces the button's handlers runs once; the new one
  // answers the next click.
  button->AddListener([&] {
    ++clicks;
    button->RemoveAllListeners();
    button->AddListener([&] { ++second; });
  });
  input->Tap(ToScreen(kPlay));
  input->Tap(ToScreen(kPlay));
  StepAll();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(second, 2);
}

TEST_F(WidgetInputTest, SliderFollowsTheFingerInWholeSteps) {
  slider->SetRange(0, 10);
  slider->SetWholeNumbers(true);
  std::vector<float> changes;
  slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });
  // Track: 600 wide, handle 60 → the centre travels 540 reference pixels
  // from x = 960 + 400 - 270.
  const float left = 960 + 400 - 270;
  input->Touch(0, ToScreen({left + 540 * 0.33f, 540}), TouchPhase::kBegan);
  input->Touch(0, ToScreen({left + 540 * 0.36f, 540}), TouchPhase::kMoved);  // still rounds to 4
  input->Touch(0, ToScreen({left + 540 * 0.92f, 560}), TouchPhase::kMoved);
  input->Touch(0, ToScreen({left + 900, 540}), TouchPhase::kEnded);  // past the end: clamped
  StepAll();
  EXPECT_EQ(changes, (std::vector<float>{3, 4, 9, 10}));
  EXPECT_EQ(slider->value(), 10);

  // From code: rounding halves to even, clamping, and silent sets.
  slider->SetValue(2.5f);
  EXPECT_EQ(slider->value(), 2);
  slider->SetValue(-3);
  EXPECT_EQ(slider->value(), 0);
  slider->SetValueWithoutNotify(7.4f);
  EXPECT_EQ(slider->value(), 7);
  EXPECT_EQ(changes.size(), 6u);
  slider->SetValue(7);  // unchanged: no notification
  EXPECT_EQ(changes.size(), 6u);
}

TEST_F(WidgetInputTest, SliderListenerThatSnapsTheValueSettles) {
  // The volume sliders store a quantised value and set the slider to it
  // from inside their change handler.
  int calls = 0;
  slider->onValueChanged.AddListener([&](float v) {
    ++calls;
    slider->SetValue(std::nearbyint(v * 10.0f) * 0.1f);
  });
  slider->SetValue(0.25f);
  EXPECT_FLOAT_EQ(slider->value(), 0.2f);
  EXPECT_EQ(calls, 2);  // 0.25, then the snap to 0.2 (which sets the same again: silent)
}

TEST_F(WidgetInputTest, TextInputFocusTypingLimitAndSubmit) {
  text->characterLimit = 5;
  std::vector<std::string> changes;
  std::string submitted;
  text->onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
  text->onSubmit.AddListener([&](const std::string& s) { submitted = s; });

  input->Keys("ignored");  // nothing focused yet
  StepAll();
  EXPECT_EQ(text->text(), "");

  input->Tap(ToScreen(kName));
  StepAll();
  ASSERT_TRUE(text->focused());
  EXPECT_EQ(scene().System<engine::UiEventSystem>().focused(), text);
  input->Keys("Mi\tlo");
  input->Keys("ü猫🐟x");   // the font has no 猫 or 🐟, and x is past the limit
  input->Keys("", 2);
  input->Keys("z", 0, true);
  StepAll();
  EXPECT_EQ(changes, (std::vector<std::string>{"Milo", "Miloü", "Mil", "Milz"}));
  EXPECT_EQ(submitted, "Milz");
  EXPECT_FALSE(text->focused());  // Enter ends the editing

  text->SetText("abcdefgh");
  EXPECT_EQ(text->text(), "abcde");

  // A touch elsewhere ends editing; hiding the input does too.
  input->Tap(ToScreen(kName));
  input->Touch(0, ToScreen({100, 1000}), TouchPhase::kBegan);
  StepAll();
  EXPECT_FALSE(text->focused());
  text->Focus();
  EXPECT_TRUE(text->focused());
  text->Object().SetActive(false);
  EXPECT_FALSE(text->focused());
  input->Keys("q");
  StepAll();
  EXPECT_EQ(text->text(), "abcde");
}

}  // namespace
