#include "engine/render/Resample.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace engine {

namespace {

// The source pixels one output pixel of an axis takes, with normalised weights.
struct Taps {
  int first = 0;               // source index of weights[0]
  std::vector<float> weights;  // consecutive source indices from `first`
};

// Tent filter of half-width max(1, in/out) source pixels around each output
// pixel's centre; indices past either end repeat the edge pixel.
std::vector<Taps> AxisTaps(int in, int out) {
  std::vector<Taps> taps(static_cast<std::size_t>(out));
  const double ratio = static_cast<double>(in) / out;
  const double radius = std::max(1.0, ratio);
  for (int i = 0; i < out; ++i) {
    const double centre = (i + 0.5) * ratio - 0.5;
    const int lo = static_cast<int>(std::ceil(centre - radius));
    const int hi = static_cast<int>(std::floor(centre + radius));
    const int first = std::clamp(lo, 0, in - 1);
    const int last = std::clamp(hi, 0, in - 1);
    Taps& t = taps[static_cast<std::size_t>(i)];
    t.first = first;
    t.weights.assign(static_cast<std::size_t>(last - first + 1), 0.0f);
    double total = 0.0;
    for (int j = lo; j <= hi; ++j) {
      const double w = 1.0 - std::abs(j - centre) / radius;
      if (w <= 0.0) continue;
      t.weights[static_cast<std::size_t>(std::clamp(j, 0, in - 1) - first)] += static_cast<float>(w);
      total += w;
    }
    if (total <= 0.0) {  // cannot happen for radius >= 1, kept for safety
      t.weights.assign(1, 1.0f);
      t.first = std::clamp(static_cast<int>(std::lround(centre)), 0, in - 1);
      continue;
    }
    for (float& w : t.weights) w = static_cast<float>(w / total);
  }
  return taps;
}

}  // namespace

PixelBuffer Resample(const PixelBuffer& source, int width, int height) {
  PixelBuffer out;
  out.width = std::max(1, width);
  out.height = std::max(1, height);
  out.bytes.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
  if (source.width <= 0 || source.height <= 0 ||
      source.bytes.size() < static_cast<std::size_t>(source.width) * source.height * 4) {
    return out;
  }

  const std::vector<Taps> columns = AxisTaps(source.width, out.width);
  const std::vector<Taps> rows = AxisTaps(source.height, out.height);

  // Source rows resized across, premultiplied (c * a, a), made as the output
  // rows first need them and dropped once no later output row can.
  std::deque<std::vector<float>> window;
  int windowFirst = 0;
  auto acrossRow = [&](int y) {
    std::vector<float> row(static_cast<std::size_t>(out.width) * 4, 0.0f);
    for (int x = 0; x < out.width; ++x) {
      const Taps& t = columns[static_cast<std::size_t>(x)];
      float acc[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const std::uint8_t* p = source.Pixel(t.first + static_cast<int>(k), y);
        const float wa = t.weights[k] * p[3];
        acc[0] += wa * p[0];
        acc[1] += wa * p[1];
        acc[2] += wa * p[2];
        acc[3] += wa;
      }
      std::copy(acc, acc + 4, row.begin() + static_cast<std::ptrdiff_t>(x) * 4);
    }
    return row;
  };

  std::vector<float> acc(static_cast<std::size_t>(out.width) * 4);
  for (int y = 0; y < out.height; ++y) {
    const Taps& t = rows[static_cast<std::size_t>(y)];
    // Output rows' taps start at non-decreasing source rows.
    while (windowFirst < t.first && !window.empty()) {
      window.pop_front();
      ++windowFirst;
    }
    if (window.empty()) windowFirst = t.first;
    const int needLast = t.first + static_cast<int>(t.weights.size()) - 1;
    while (windowFirst + static_cast<int>(window.size()) <= needLast) {
      window.push_back(acrossRow(windowFirst + static_cast<int>(window.size())));
    }
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (std::size_t k = 0; k < t.weights.size(); ++k) {
      const std::vector<float>& row = window[static_cast<std::size_t>(t.first - windowFirst) + k];
      const float w = t.weights[k];
      for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += w * row[i];
    }
    for (int x = 0; x < out.width; ++x) {
      const float* a = acc.data() + static_cast<std::size_t>(x) * 4;
      std::uint8_t* p = out.Pixel(x, y);
      const float alpha = a[3];  // 0..255
      if (alpha < 0.5f) continue;  // stays fully transparent black
      for (int c = 0; c < 3; ++c) {
        p[c] = static_cast<std::uint8_t>(std::clamp(std::lround(a[c] / alpha), 0L, 255L));
      }
      p[3] = static_cast<std::uint8_t>(std::clamp(std::lround(alpha), 0L, 255L));
    }
  }
  return out;
}

}  // namespace engine
