/*
 * Builds the windows, text blocks, button rows and input rows of the menu panels out of engine UI
 * objects. A window is a hidden overlay with one box in it; the box stacks whatever is added to it
 * and grows to fit, so callers add pieces in the order they should appear. The result window is
 * put together from the same pieces that callers use themselves. Buttons made here pass through
 * WithSound, which links them to the click sounds held in sounds_.
 */
#include "game/scenes/menu/PanelKit.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextInput.h"
#include "game/ui/PlayOnClick.h"

namespace game::kit {
namespace {

constexpr float kBoxRadius = 36.0f;
constexpr float kInputHeight = 110.0f;
constexpr engine::Color kFieldColor = engine::Color::Hex(0xF6E7CC);

engine::Color ButtonColor(ButtonKind kind) {
  switch (kind) {
    case ButtonKind::kSecondary: return kLeafDark;
    case ButtonKind::kWarning: return kTerracotta;
    case ButtonKind::kReward: return kGold;
    // Leaves the switch for the return below, so a value outside the listed kinds comes out leaf
    // green as well.
    case ButtonKind::kPrimary: break;
  }
  return kLeaf;
}

// A stacking box: pieces top to bottom, each as wide as the box inside its
// padding (rows centre what they hold), the box as tall as the pieces.
void Stack(engine::SceneObject& box) {
  auto& stack = box.Add<engine::VerticalLayoutGroup>();
  stack.padding = engine::Padding::All(kBoxPadding);
  stack.spacing = kBoxSpacing;
  stack.childAlignment = engine::ChildAlignment::kUpperCenter;
  stack.expandChildrenAcross = true;
  stack.fitHeight = true;
}

}  // namespace

void SetLayerValue(engine::SceneObject& o, int layer) {
  // An object without a RectTransform is passed over silently and keeps no layer.
  if (auto* rt = o.Get<engine::RectTransform>()) rt->layer = layer;
}

// A positive line count wins over the text; otherwise the line breaks are counted, plus one. Two
// breaks at size 40 give 3 * 40 = 120, times kLineFactor, and an empty text still gets one line.
// Wrapping is not measured, so text that wraps, or is filled in later, needs its line count passed
// in.
float TextHeight(const std::string& text, float fontSize, int lines) {
  const int n = lines > 0 ? lines : 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return static_cast<float>(n) * fontSize * kLineFactor;
}

// Without a sound player the button is returned unchanged. The listener copies the player's
// pointer and the flag, not the kit, so it still works once the kit is gone, but the player must
// outlive the button.
engine::Button& PanelKit::WithSound(engine::Button& button, bool confirm) const {
  if (PlayOnClick* s = sounds_) {
    button.AddListener([s, confirm] {
      if (confirm) {
        s->PlayConfirm();
      } else {
        s->PlayClick();
      }
    });
  }
  return button;
}

Window PanelKit::MakeWindowAt(engine::SceneObject& parent, const std::string& name, int layer, float width,
                              engine::Vec2 offset) const {
  Window w;
  w.overlay = &Overlay(parent, name);
  SetLayerValue(*w.overlay, layer);
  w.box = &Box(*w.overlay, name + "Box", width, {0.5f, 0.5f}, offset);
  // Windows start hidden and can be filled while hidden; whoever opens one activates the overlay,
  // which brings the box along.
  w.overlay->SetActive(false);
  return w;
}

engine::SceneObject& PanelKit::Box(engine::SceneObject& parent, const std::string& name, float width,
                                   engine::Vec2 anchor, engine::Vec2 offset, engine::Color color) const {
  // The starting height is just the top and bottom padding; the stack's fitHeight takes over once
  // there are pieces.
  engine::SceneObject& box = Panel(parent, name, {width, 2.0f * kBoxPadding}, offset, color, kBoxRadius);
  // Panel is given no anchor, so size and offset are set again together with it.
  box.Get<engine::RectTransform>()->SetAnchored(anchor, {width, 2.0f * kBoxPadding}, offset);
  Stack(box);
  return box;
}

engine::Label& PanelKit::Title(engine::SceneObject& box, const std::string& name, const std::string& text,
                               float fontSize) const {
  // Width 0 is deliberate here and in the other pieces: the box's stack stretches its children
  // across.
  engine::Label& label = Text(box, name, text, fontSize, {0, TextHeight(text, fontSize)});
  label.bold = true;
  return label;
}

engine::Label& PanelKit::Body(engine::SceneObject& box, const std::string& name, const std::string& text,
                              float fontSize, int lines) const {
  return Text(box, name, text, fontSize, {0, TextHeight(text, fontSize, lines)});
}

engine::SceneObject& PanelKit::Gap(engine::SceneObject& box, const std::string& name, float height) const {
  engine::RectTransform& rt = engine::CreateUiObject(box, name);
  rt.sizeDelta = {0, height};
  return rt.Object();
}

engine::SceneObject& PanelKit::Buttons(engine::SceneObject& box, const std::string& name, float spacing) const {
  engine::RectTransform& rt = engine::CreateUiObject(box, name);
  rt.sizeDelta = {0, kButtonHeight};
  auto& row = rt.Object().Add<engine::HorizontalLayoutGroup>();
  row.spacing = spacing;
  row.childAlignment = engine::ChildAlignment::kMiddleCenter;
  row.fitHeight = true;
  return rt.Object();
}

engine::Button& PanelKit::Button(engine::SceneObject& row, const std::string& name, const std::string& caption,
                                 std::function<void()> onClick, const ButtonStyle& style) const {
  engine::Button& button = TextButton(row, name, caption, style.size, {}, std::move(onClick), ButtonColor(style.kind));
  // Cream on gold is too faint to read.
  if (style.kind == ButtonKind::kReward) button.Object().GetInChildren<engine::Label>()->color = kInk;
  return WithSound(button, style.confirm);
}

engine::Button& PanelKit::CloseButton(engine::SceneObject& box, const std::string& name,
                                      std::function<void()> onClick) const {
  // Anchored to the box's top right corner and moved 24 units inwards on both axes.
  engine::Button& button =
      IconButton(box, name, "IconClose", 100.0f, {-24, -24}, std::move(onClick), {1.0f, 1.0f}, kTerracotta);
  // Keeps the stack from placing the button as one more piece, which would push the title down and
  // undo the corner position.
  button.Object().Add<engine::LayoutElement>().ignoreLayout = true;
  MarkCancel(button);
  return WithSound(button);
}

ResultWindow PanelKit::MakeResultWindowAt(engine::SceneObject& parent, const std::string& name, int layer,
                                          const std::string& successCaption, float width) const {
  ResultWindow r;
  r.window = MakeWindowAt(parent, name, layer, width, {});
  engine::SceneObject& box = *r.window.box;
  r.header = &Title(box, name + "Header", "", 72.0f);
  // Room for three lines: outcomes with a support address run that long.
  r.body = &Body(box, name + "Body", "", 38.0f, 3);
  engine::SceneObject& row = Buttons(box, name + "Buttons");
  // An empty caption means no success button, so r.success must be tested before use. It gets no
  // handler here: the caller adds one, which also has to hide the window, as only OK does that by
  // itself.
  if (!successCaption.empty()) r.success = &Button(row, name + "Success", successCaption, nullptr);
  engine::SceneObject* overlay = r.window.overlay;
  // OK steps back to the secondary colour when a success button stands beside it, and is the
  // primary button when alone.
  r.ok = &Button(row, name + "Ok", "OK", [overlay] { overlay->SetActive(false); },
                 {.kind = r.success ? ButtonKind::kSecondary : ButtonKind::kPrimary, .size = {300, kButtonHeight}});
  // Enter takes the outcome as the player would: the success button when it
  // shows, else OK; Escape dismisses it the same way.
  if (r.success) MarkDefault(*r.success);
  MarkDefault(*r.ok);
  MarkCancel(*r.ok);
  if (r.success) MarkCancel(*r.success);
  return r;
}

InputRow PanelKit::MakeInputRow(engine::SceneObject& box, const std::string& name, const std::string& placeholder,
                                int limit, const std::string& caption) const {
  InputRow r;
  engine::RectTransform& rt = engine::CreateUiObject(box, name);
  // Only a starting height: fitHeight lets the row grow when a caption stands above the field.
  rt.sizeDelta = {0, kInputHeight};
  auto& column = rt.Object().Add<engine::VerticalLayoutGroup>();
  column.spacing = 10.0f;
  column.expandChildrenAcross = true;
  column.fitHeight = true;
  r.row = &rt.Object();
  // With no caption no label is made, and r.caption stays unset.
  if (!caption.empty()) {
    r.caption = &Text(rt.Object(), name + "Caption", caption, 36.0f, {0, TextHeight(caption, 36.0f)});
    r.caption->align = engine::HorizontalAlign::kLeft;
  }
  engine::RectTransform& field = engine::CreateUiObject(rt.Object(), name + "Field");
  field.sizeDelta = {0, kInputHeight};
  auto& bg = field.Object().Add<engine::Image>();
  bg.color = kFieldColor;
  bg.cornerRadius = 24.0f;
  r.input = &field.Object().Add<engine::TextInput>();
  r.input->placeholder = placeholder;
  r.input->characterLimit = limit;
  r.input->fontSize = 44.0f;
  r.input->textColor = r.input->caretColor = kInk;
  // The ink colour again at 45 percent opacity, so the hint looks fainter than typed text.
  r.input->placeholderColor = engine::Color{kInk.r, kInk.g, kInk.b, 0.45f};
  return r;
}

}  // namespace game::kit
