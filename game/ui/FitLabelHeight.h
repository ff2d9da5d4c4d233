// FitLabelHeight: keeps a label's height that of its text as laid out at its
// width (line breaks, word wrap, rich-text sizes), so a stack of panel
// pieces closes up under a line whose text grows or shrinks (a one-line
// rank, then a two-line one). On the label's object, inside a layout group.
//
// It measures in Update, so a text written by a task later in a frame moves
// its neighbours from the next frame on.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace game {

class FitLabelHeight : public engine::Component {
 public:
  float minHeight = 0.0f;  // reference pixels; the height of an empty text

  void Start() override { Fit(); }
  void Update() override { Fit(); }

 private:
  void Fit();
  std::string measuredText_;
  float measuredWidth_ = -1.0f;
};

}  // namespace game
