// Resample: high-quality resizing of 32-bit pictures for renderers that would
// otherwise scale every draw themselves.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// A tightly packed picture of 4-byte pixels whose fourth byte is alpha
// (straight, not premultiplied); the order of the other three does not matter.
struct PixelBuffer {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;  // width * height * 4

  std::uint8_t* Pixel(int x, int y) { return bytes.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const std::uint8_t* Pixel(int x, int y) const {
    return bytes.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// `source` resized to `width` x `height` (both at least 1) with a tent filter
// that widens with the reduction, so shrinking averages every source pixel
// (no skipped rows, no shimmering edges) and enlarging interpolates
// linearly. Colours are weighted by alpha, so transparent pixels lend no
// colour to the edges beside them. An empty source gives a transparent picture.
PixelBuffer Resample(const PixelBuffer& source, int width, int height);

}  // namespace engine
