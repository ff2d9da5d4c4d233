// Slider: a value between minValue and maxValue (whole numbers only, or any
// value), set by dragging along it with a touch or from code. Drawn as a
// rounded track, the filled part left of the handle, and a round handle.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class UiDraw;

class Slider : public Component {
 public:
  bool interactable = true;
  Color trackColor = Color::Hex(0xD9D4CC);
  Color fillColor = Color::Hex(0x7FB77E);
  Color handleColor = Color::Hex(0xFFFFFF);
  // Track thickness as a fraction of the rectangle's height.
  float trackThickness = 0.35f;
  // Called with the new value whenever it changes (by a touch or SetValue with
  // notification); not called when a set leaves the value as it was.
  UiEvent<float> onValueChanged;

  float value() const { return value_; }
  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  // 0 at minValue, 1 at maxValue.
  float normalizedValue() const;

  // Clamps to the range, rounds when whole numbers are on (halves to even),
  // and notifies the listeners when the value changed and `notify` is true.
  void SetValue(float value, bool notify = true);
  void SetValueWithoutNotify(float value) { SetValue(value, false); }
  void SetNormalizedValue(float t, bool notify = true);
  // Sets the range (swapped when given backwards) and re-clamps the value,
  // with notification when it moves.
  void SetRange(float minValue, float maxValue);
  void SetWholeNumbers(bool wholeNumbers);

  // The value a touch at screen x (pixels) on a slider laid out in `rect` sets.
  float ValueAt(Rect rect, float screenX) const;

  void Draw(const UiDraw& draw, const UiFrame& frame) const;

 private:
  float Constrain(float v) const;

  float value_ = 0.0f;
  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
  bool wholeNumbers_ = false;
  int notifyDepth_ = 0;
};

}  // namespace engine
