// Small helpers of the online components for their panels: show or hide a
// scene object and write a label, each doing nothing when the scene left the
// field unset, and the support address that ends every message about server
// trouble.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "game/Config.h"

namespace game::online {

inline void Show(engine::SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

inline void Write(engine::Label* label, std::string text) {
  if (label) label->SetText(std::move(text));
}

// `prefix`, the support e-mail address (a build setting) and ".".
inline std::string WithSupportAddress(std::string_view prefix) {
  return std::string(prefix) + config::kSupportEmail + ".";
}

}  // namespace game::online
