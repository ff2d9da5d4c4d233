// The terms window, on whichever canvas needs it: the main menu shows it
// before anything else until the player agrees; the run's end panel shows it
// before the first online step a player takes there (making a username), so
// that nothing leaves the device before the terms are agreed.
#pragma once

#include <type_traits>

#include "game/scenes/menu/PanelKit.h"

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

namespace game::scenes::menu {

// The version of the terms the window shows; agreeing stores it.
inline constexpr int kTermsVersion = 1;

struct TermsWindow {
  engine::SceneObject* overlay = nullptr;  // "TermsPanel", hidden
  engine::Button* agree = nullptr;         // "AgreeButton": the caller stores the agreement and closes
  engine::Button* notNow = nullptr;        // "TermsNotNowButton", only when asked for: closes
};

TermsWindow BuildTermsWindowAt(const kit::PanelKit& ui, const kit::Window& window, bool offerNotNow);

template <class Layer>
  requires std::is_enum_v<Layer>
TermsWindow BuildTermsWindow(const kit::PanelKit& ui, engine::SceneObject& canvas, Layer layer, bool offerNotNow) {
  return BuildTermsWindowAt(ui, ui.MakeWindow(canvas, "TermsPanel", layer, 1500), offerNotNow);
}

}  // namespace game::scenes::menu
