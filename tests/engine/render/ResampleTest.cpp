// Resizing pictures: averages on the way down, interpolation on the way up,
// and no colour bleeding out of transparent pixels.
#include "engine/render/Resample.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using engine::PixelBuffer;
using Px = std::array<int, 4>;

PixelBuffer Filled(int w, int h, Px px) {
  PixelBuffer b;
  b.width = w;
  b.height = h;
  b.bytes.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) b.Pixel(x, y)[c] = static_cast<std::uint8_t>(px[c]);
    }
  }
  return b;
}

Px At(const PixelBuffer& b, int x, int y) {
  const std::uint8_t* p = b.Pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

TEST(Resample, UniformPicturesStayUniformAtEverySize) {
  const PixelBuffer source = Filled(37, 23, {10, 200, 90, 255});
  for (auto [w, h] : {std::pair{37, 23}, {26, 16}, {9, 5}, {1, 1}, {60, 41}, {37, 46}}) {
    const PixelBuffer out = engine::Resample(source, w, h);
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) ASSERT_EQ(At(out, x, y), (Px{10, 200, 90, 255})) << w << "x" << h << " at " << x << "," << y;
    }
  }
}

TEST(Resample, HalvingAveragesEveryPixel) {
  // A one-pixel checkerboard of black and white becomes even grey: a
  // point-sampling shrink would keep only one of the two.
  PixelBuffer source = Filled(8, 8, {0, 0, 0, 255});
  for (int y = 0; y < 8; ++y) {
    for (int x = (y % 2); x < 8; x += 2) {
      for (int c = 0; c < 3; ++c) source.Pixel(x, y)[c] = 255;
    }
  }
  const PixelBuffer out = engine::Resample(source, 4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const Px p = At(out, x, y);
      // The border repeats its edge pixel, which tips those a little.
      const bool border = x == 0 || y == 0 || x == 3 || y == 3;
      EXPECT_NEAR(p[0], 128, border ? 12 : 1) << x << "," << y;
      EXPECT_EQ(p[3], 255);
    }
  }
}

TEST(Resample, TransparentPixelsLendNoColour) {
  // Opaque blue beside fully transparent red: the edge fades in alpha but
  // stays blue (a straight average would turn it purple).
  PixelBuffer source = Filled(8, 2, {255, 0, 0, 0});
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      std::uint8_t* p = source.Pixel(x, y);
      p[0] = 0;
      p[2] = 255;
      p[3] = 255;
    }
  }
  const PixelBuffer out = engine::Resample(source, 3, 1);
  const Px edge = At(out, 1, 0);
  EXPECT_GT(edge[3], 40);
  EXPECT_LT(edge[3], 215);
  EXPECT_EQ(edge[0], 0);
  EXPECT_EQ(edge[2], 255);
  EXPECT_EQ(At(out, 2, 0)[3], 0);
}

TEST(Resample, EnlargingInterpolatesBetweenNeighbours) {
  PixelBuffer source = Filled(2, 1, {0, 0, 0, 255});
  for (int c = 0; c < 3; ++c) source.Pixel(1, 0)[c] = 200;
  const PixelBuffer out = engine::Resample(source, 8, 1);
  EXPECT_EQ(At(out, 0, 0)[0], 0);  // edges repeat the end pixels
  EXPECT_EQ(At(out, 7, 0)[0], 200);
  for (int x = 1; x < 8; ++x) EXPECT_GE(At(out, x, 0)[0], At(out, x - 1, 0)[0]);  // a ramp, no ringing
  EXPECT_GT(At(out, 3, 0)[0], 40);
  EXPECT_LT(At(out, 3, 0)[0], 160);
}

TEST(Resample, EmptyOrShortSourceGivesATransparentPicture) {
  PixelBuffer broken;
  broken.width = 4;
  broken.height = 4;  // no bytes
  for (const PixelBuffer& source : {PixelBuffer{}, broken}) {
    const PixelBuffer out = engine::Resample(source, 3, 2);
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(out.height, 2);
    for (std::uint8_t b : out.bytes) EXPECT_EQ(b, 0);
  }
}

}  // namespace
