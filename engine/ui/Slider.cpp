#include "engine/ui/Slider.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "engine/core/Log.h"
#include "engine/ui/UiDraw.h"

namespace engine {

float Slider::Constrain(float v) const {
  if (std::isnan(v)) v = minValue_;
  v = std::clamp(v, minValue_, maxValue_);
  // nearbyint rounds halves to even under the default rounding mode.
  if (wholeNumbers_) v = std::clamp(std::nearbyint(v), std::ceil(minValue_), std::floor(maxValue_));
  return v;
}

float Slider::normalizedValue() const {
  const float span = maxValue_ - minValue_;
  return span > 0.0f ? (value_ - minValue_) / span : 0.0f;
}

void Slider::SetValue(float value, bool notify) {
  const float v = Constrain(value);
  if (v == value_) return;
  value_ = v;
  if (!notify) return;
  // A listener that sets the value again is fine (it converges, as a set to
  // the same value does not notify); one that keeps moving it is cut off.
  constexpr int kMaxNesting = 8;
  if (notifyDepth_ >= kMaxNesting) {
    LogWarning("Slider: value listeners keep changing the value; notification stopped");
    return;
  }
  ++notifyDepth_;
  onValueChanged.Invoke(value_);
  --notifyDepth_;
}

void Slider::SetNormalizedValue(float t, bool notify) {
  SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(t, 0.0f, 1.0f), notify);
}

void Slider::SetRange(float minValue, float maxValue) {
  assert(minValue <= maxValue && "Slider::SetRange: minimum above maximum");
  if (minValue > maxValue) std::swap(minValue, maxValue);
  minValue_ = minValue;
  maxValue_ = maxValue;
  SetValue(value_);
}

void Slider::SetWholeNumbers(bool wholeNumbers) {
  wholeNumbers_ = wholeNumbers;
  SetValue(value_);
}

float Slider::ValueAt(Rect rect, float screenX) const {
  // The handle's centre travels between half a handle from either end, so
  // the handle never leaves the rectangle.
  const float r = rect.h * 0.5f;
  const float travel = rect.w - 2.0f * r;
  const float t = travel > 0.0f ? (screenX - (rect.x + r)) / travel : 0.0f;
  return Constrain(minValue_ + (maxValue_ - minValue_) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::Draw(const UiDraw& draw, const UiFrame& frame) const {
  const Rect& rc = frame.rect;
  const float r = rc.h * 0.5f;
  const float thick = rc.h * std::clamp(trackThickness, 0.05f, 1.0f);
  const float ty = rc.y + (rc.h - thick) * 0.5f;
  const Color dim{1.0f, 1.0f, 1.0f, interactable ? 1.0f : 0.5f};
  auto tinted = [&](Color c) { return Color{c.r, c.g, c.b, c.a * dim.a}; };
  draw.FillRect({rc.x + r - thick * 0.5f, ty, rc.w - 2.0f * r + thick, thick}, tinted(trackColor), thick * 0.5f);
  const float hx = rc.x + r + (rc.w - 2.0f * r) * normalizedValue();
  if (hx > rc.x + r) {
    draw.FillRect({rc.x + r - thick * 0.5f, ty, hx - (rc.x + r) + thick * 0.5f, thick}, tinted(fillColor),
                  thick * 0.5f);
  }
  // A soft shadow under the handle so it reads on light tracks.
  draw.FillRect({hx - r, rc.y - rc.h * 0.04f, rc.h, rc.h}, tinted({0.0f, 0.0f, 0.0f, 0.18f}), r);
  draw.FillRect({hx - r * 0.92f, rc.y + r * 0.08f, r * 1.84f, r * 1.84f}, tinted(handleColor), r * 0.92f);
}

}  // namespace engine
