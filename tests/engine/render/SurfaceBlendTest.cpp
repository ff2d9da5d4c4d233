// The direct blend agrees with SDL's own blended fill, stays inside the
// rectangle and the surface, keeps the destination alpha and refuses formats
// it does not know.
#include "engine/render/SurfaceBlend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace {

// Lets the assertions leave a test early without leaking surfaces.
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A 64x32 surface with a horizontal ramp of colours, so every channel value is exercised.
Surface Ramp(Uint32 format) {
  Surface s(SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, format));
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x) {
      // Red rises from 0 to 252 across the row while green falls from 255 to 3; blue rises by 8
      // per row up to 248. Alpha is 200 everywhere, which the tests use to see whether it was
      // kept.
      const auto v = static_cast<Uint8>(x * 4);
      // The pitch counts bytes, so the row is found through a byte pointer before the cast to
      // pixels, which x then indexes.
      reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
          SDL_MapRGBA(s->format, v, static_cast<Uint8>(255 - v), static_cast<Uint8>(y * 8), 200);
    }
  }
  return s;
}

// Decodes through the surface's own format, so the tests compare channels whatever their order in
// memory. It reads 32 bits per pixel and does not check x and y.
SDL_Color At(SDL_Surface* s, int x, int y) {
  SDL_Color c;
  SDL_GetRGBA(reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x], s->format, &c.r, &c.g,
              &c.b, &c.a);
  return c;
}

TEST(SurfaceBlend, MatchesSdlsBlendedFill) {
  // The two formats have red and blue in opposite places, so a blend that assumes one order fails
  // in the other.
  for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888}) {
    // The alphas include the extremes 1, 254 and 255, where rounding mistakes show.
    for (SDL_Color color : {SDL_Color{20, 30, 50, 140}, SDL_Color{250, 10, 128, 1}, SDL_Color{0, 0, 0, 254},
                            SDL_Color{255, 255, 255, 255}}) {
      Surface ours = Ramp(format);
      Surface sdls = Ramp(format);
      const SDL_Rect rect{5, 3, 40, 20};
      ASSERT_TRUE(engine::BlendFill(ours.get(), rect, color));
      SDL_SetSurfaceBlendMode(sdls.get(), SDL_BLENDMODE_BLEND);
      SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdls.get());
      SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(r, color.r, color.g, color.b, color.a);
      SDL_RenderFillRect(r, &rect);
      SDL_RenderFlush(r);
      SDL_DestroyRenderer(r);
      // The whole surface is compared, not just the rectangle, so a write outside it is caught
      // too.
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
          const SDL_Color a = At(ours.get(), x, y);
          const SDL_Color b = At(sdls.get(), x, y);
          // A difference of one step is allowed because the two blends may round differently.
          ASSERT_LE(std::abs(a.r - b.r), 1) << x << "," << y;
          ASSERT_LE(std::abs(a.g - b.g), 1) << x << "," << y;
          ASSERT_LE(std::abs(a.b - b.b), 1) << x << "," << y;
          // Checked against the ramp's 200 and not against SDL's result, because SDL's blend mode
          // also changes the destination alpha.
          ASSERT_EQ(a.a, 200) << "destination alpha kept";
        }
      }
    }
  }
}

TEST(SurfaceBlend, ClipsToTheSurfaceAndLeavesTheRestAlone) {
  Surface s = Ramp(SDL_PIXELFORMAT_ARGB8888);
  Surface before = Ramp(SDL_PIXELFORMAT_ARGB8888);
  // The rectangle spans x 50..149 and y -10..9, of which x 50..63 and y 0..9 lie on the surface.
  ASSERT_TRUE(engine::BlendFill(s.get(), SDL_Rect{50, -10, 100, 20}, SDL_Color{0, 0, 0, 128}));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 50 && y < 10;
      const SDL_Color a = At(s.get(), x, y);
      const SDL_Color b = At(before.get(), x, y);
      if (inside) {
        // Black at alpha 128 leaves about half: a red of 200 at x = 50 drops to about 100, and the
        // bound allows 101.
        EXPECT_LE(a.r, b.r / 2 + 1);
      } else {
        ASSERT_EQ(a.r, b.r);
        ASSERT_EQ(a.g, b.g);
      }
    }
  }
  // A rectangle fully outside still returns true; false is for surfaces that cannot be blended
  // into.
  EXPECT_TRUE(engine::BlendFill(s.get(), SDL_Rect{100, 100, 5, 5}, SDL_Color{0, 0, 0, 128}));  // outside: nothing
}

TEST(SurfaceBlend, RefusesFormatsItDoesNotKnow) {
  // 16 bits per pixel, unlike the two 32-bit formats blended above.
  Surface s(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 16, SDL_PIXELFORMAT_RGB565));
  EXPECT_FALSE(engine::BlendFill(s.get(), SDL_Rect{0, 0, 8, 8}, SDL_Color{0, 0, 0, 128}));
  EXPECT_FALSE(engine::BlendFill(nullptr, SDL_Rect{0, 0, 8, 8}, SDL_Color{0, 0, 0, 128}));
}

}  // namespace
