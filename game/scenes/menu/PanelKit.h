// PanelKit: the shared pieces of the game's panels and windows (a cream box
// that grows with what it holds, a title, body text, the standard buttons, a
// result window with header, body and buttons, a text-input row), in the
// game's look, with the click sounds of the scene that builds them.
//
// How a new panel is made (a window of the online side that asks for a
// name, say; `Feature` stands for the component it serves):
//
//   // game/scenes/menu/NamePanel.cpp: one builder function a panel,
//   // declared in MenuBuild.h and called from BuildMainMenu
//   void BuildNamePanel(MenuBuild& m) {
//     auto& feature = *m.data->Get<Feature>();
//     const kit::Window w = m.ui.MakeWindow(*m.canvas, "NamePanel", MenuLayer::kOnline, 1080);
//     m.ui.Title(*w.box, "NameTitle", "Choose a name");
//     m.ui.Body(*w.box, "NameBody", "Others see it on the leaderboards.");
//     const kit::InputRow name = m.ui.MakeInputRow(*w.box, "NameInput", "Your name", 16);
//     engine::SceneObject& row = m.ui.Buttons(*w.box, "NameButtons");
//     m.ui.Button(row, "NameCancel", "Cancel", [o = w.overlay] { o->SetActive(false); },
//                 {.kind = kit::ButtonKind::kWarning});
//     m.ui.Button(row, "NameSave", "Save", [&feature] { feature.Save(); }, {.confirm = true});
//     feature.panel = w.overlay;
//     feature.input = name.input;
//   }
//
// (with kOnline added to MenuLayer where the window belongs among the others).
// An outcome window is one call: MakeResultWindow(*m.canvas, "NameResult",
// MenuLayer::kOnline, "Done") gives its header and body labels, the OK that
// hides it and the success button the feature binds.
//
// Pieces stack from the top of the box in the order they are made; the box
// fits their height and the builder places nothing by hand. A piece that must
// sit elsewhere (the close button in the box's corner) leaves the stack with
// a LayoutElement. The window's layer (an enum of the scene, such as
// MenuLayer) puts it in front of what lies under it. The component the panel
// serves names the fields it needs in RequiredFields, so one the builder
// forgot is reported when the scene starts.
//
// Keyboard and gamepad: every window is a focus scope (engine/ui/FocusScope):
// its first text field has the focus when it opens, Tab and the arrows move
// among its buttons. The close button and a result window's OK are its
// cancel (Escape) on their own; a form marks the button Enter presses with
// MarkDefault(button), and a window closed by a button of its own (not the
// corner close) names it with MarkCancel(button). A window with no cancel
// (the first terms) must be answered.
#pragma once

#include <functional>
#include <string>
#include <type_traits>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/scenes/SceneKit.h"

namespace engine {
class Button;
class Label;
class SceneObject;
class TextInput;
}  // namespace engine

namespace game {
class PlayOnClick;
}

namespace game::kit {

// Sizes of the standard pieces, reference pixels.
inline constexpr float kTitleSize = 80.0f;
inline constexpr float kBodySize = 42.0f;
inline constexpr float kButtonHeight = 120.0f;
inline constexpr float kButtonWidth = 380.0f;
inline constexpr float kBoxPadding = 50.0f;
inline constexpr float kBoxSpacing = 28.0f;
// A text line's height for a font size (the fonts' line skip, rounded up).
inline constexpr float kLineFactor = 1.3f;

enum class ButtonKind {
  kPrimary,    // leaf green, the usual choice
  kSecondary,  // dark leaf, the quieter choice beside it
  kWarning,    // terracotta: discard, leave, cancel
  kReward,     // gold with dark text: treats for a video
};

// How a standard button looks and sounds; with designated initializers:
// `{.kind = ButtonKind::kWarning}`, `{.confirm = true}`.
struct ButtonStyle {
  ButtonKind kind = ButtonKind::kPrimary;
  engine::Vec2 size{kButtonWidth, kButtonHeight};
  bool confirm = false;  // the confirm sound instead of the click
};

// A dimmed full-screen window: `overlay` is the whole (shown or hidden as
// one), `box` the cream box its pieces go into.
struct Window {
  engine::SceneObject* overlay = nullptr;
  engine::SceneObject* box = nullptr;
};

// A result window: the header and body an outcome is told in, the button
// that dismisses it and, where the feature has one, the button for success.
struct ResultWindow {
  Window window;
  engine::Label* header = nullptr;
  engine::Label* body = nullptr;
  engine::Button* ok = nullptr;
  engine::Button* success = nullptr;  // null unless asked for
};

// A labelled one-line text field.
struct InputRow {
  engine::SceneObject* row = nullptr;
  engine::Label* caption = nullptr;  // null without a caption
  engine::TextInput* input = nullptr;
};

class PanelKit {
 public:
  // `sounds` clicks for every button made here (nullptr: silent buttons).
  explicit PanelKit(PlayOnClick* sounds = nullptr) : sounds_(sounds) {}

  // A hidden window at `layer` among the parent's children, its box `width`
  // wide and as tall as its pieces, centred (moved by `offset`).
  template <class Layer>
    requires std::is_enum_v<Layer>
  Window MakeWindow(engine::SceneObject& parent, const std::string& name, Layer layer, float width,
                    engine::Vec2 offset = {}) const {
    return MakeWindowAt(parent, name, static_cast<int>(layer), width, offset);
  }
  // A cream box that stacks its pieces, without an overlay (a card on a
  // screen). Its pivot sits at `anchor` of the parent, moved by `offset`.
  engine::SceneObject& Box(engine::SceneObject& parent, const std::string& name, float width,
                           engine::Vec2 anchor = {0.5f, 0.5f}, engine::Vec2 offset = {},
                           engine::Color color = kCream) const;

  // A bold title line.
  engine::Label& Title(engine::SceneObject& box, const std::string& name, const std::string& text,
                       float fontSize = kTitleSize) const;
  // Centred text, as tall as its lines (counted from the text's line
  // breaks, or `lines` when the text changes later).
  engine::Label& Body(engine::SceneObject& box, const std::string& name, const std::string& text,
                      float fontSize = kBodySize, int lines = 0) const;
  // Empty room of a height.
  engine::SceneObject& Gap(engine::SceneObject& box, const std::string& name, float height) const;
  // A centred row for buttons, as tall as its tallest one.
  engine::SceneObject& Buttons(engine::SceneObject& box, const std::string& name, float spacing = 40.0f) const;
  // A standard button with a caption, clicking (or confirming) when pressed.
  engine::Button& Button(engine::SceneObject& row, const std::string& name, const std::string& caption,
                         std::function<void()> onClick, const ButtonStyle& style = {}) const;
  // The round close button in the box's top-right corner, out of the stack.
  engine::Button& CloseButton(engine::SceneObject& box, const std::string& name, std::function<void()> onClick) const;
  // A window telling an outcome: header, body and an "OK" that hides it;
  // `successCaption` adds a second button (left of OK) for the feature to bind.
  template <class Layer>
    requires std::is_enum_v<Layer>
  ResultWindow MakeResultWindow(engine::SceneObject& parent, const std::string& name, Layer layer,
                                const std::string& successCaption = {}, float width = 1080.0f) const {
    return MakeResultWindowAt(parent, name, static_cast<int>(layer), successCaption, width);
  }
  // A text field with an optional caption above it; `limit` code points.
  InputRow MakeInputRow(engine::SceneObject& box, const std::string& name, const std::string& placeholder,
                        int limit, const std::string& caption = {}) const;

  // Adds the click sound (or the confirm sound) to a button made elsewhere.
  engine::Button& WithSound(engine::Button& button, bool confirm = false) const;

 private:
  Window MakeWindowAt(engine::SceneObject& parent, const std::string& name, int layer, float width,
                      engine::Vec2 offset) const;
  ResultWindow MakeResultWindowAt(engine::SceneObject& parent, const std::string& name, int layer,
                                  const std::string& successCaption, float width) const;

  PlayOnClick* sounds_;
};

// A layout group of the kind `Group` (a stack or a grid) on a new object
// fitted to its content, its pivot at `anchor` of the parent, moved by
// `offset`: a cluster of widgets held to a corner or the middle.
template <class Group>
Group& Cluster(engine::SceneObject& parent, const std::string& name, engine::Vec2 anchor, engine::Vec2 offset,
               float spacing) {
  engine::RectTransform& rt = engine::CreateUiObject(parent, name);
  rt.SetAnchored(anchor, {0, 0}, offset);
  auto& group = rt.Object().Add<Group>();
  group.spacing = spacing;
  group.fitWidth = group.fitHeight = true;
  return group;
}

// Puts a UI object at a drawing layer among its siblings.
void SetLayerValue(engine::SceneObject& o, int layer);
template <class Layer>
  requires std::is_enum_v<Layer>
void SetLayer(engine::SceneObject& o, Layer layer) {
  SetLayerValue(o, static_cast<int>(layer));
}

// A label's height for its text: lines × the line height of its size.
float TextHeight(const std::string& text, float fontSize, int lines = 0);

}  // namespace game::kit
