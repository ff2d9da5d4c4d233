// Resized copies for the software renderer: made off the main thread only
// for sizes drawn repeatedly, uploaded at the start of a frame, dropped when
// unused, never for pictures without a file.
#include "engine/render/ScaledSprites.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/render/Sprite.h"

namespace {

class ScaledSpritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    target_ = SDL_CreateRGBSurfaceWithFormat(0, 320, 180, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(target_);
    ASSERT_NE(renderer_, nullptr);
    dir_ = std::filesystem::temp_directory_path() /
           ("lunadrift-scaled-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
    sprite_ = MakeSprite((dir_ / "green.png").string(), 64, 32);
  }
  void TearDown() override {
    if (sprite_.texture) SDL_DestroyTexture(sprite_.texture);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (target_) SDL_FreeSurface(target_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // An opaque green picture saved as PNG and loaded as a sprite with a texture.
  engine::Sprite MakeSprite(const std::string& path, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    engine::Sprite sprite;
    sprite.name = "green";
    sprite.file = path;
    sprite.width = w;
    sprite.height = h;
    sprite.texture = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    return sprite;
  }

  // Draws of one size as the world renderer would make them, frame by frame.
  SDL_Texture* DrawFrames(engine::ScaledSprites& scaled, const engine::Sprite& sprite, int w, int h, int frames) {
    engine::ScaledSprites::Copy found;
    for (int i = 0; i < frames; ++i) {
      scaled.BeginFrame();
      found = scaled.Find(sprite, w, h);
      scaled.WaitForWorker();
    }
    return found.texture;
  }

  SDL_Surface* target_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::filesystem::path dir_;
  engine::Sprite sprite_;
};

TEST_F(ScaledSpritesTest, ACopyAppearsAfterRepeatedDrawsAtTheExactSize) {
  engine::ScaledSprites::Settings settings;
  settings.drawsBeforeCopy = 3;
  engine::ScaledSprites scaled(renderer_, settings);
  EXPECT_EQ(DrawFrames(scaled, sprite_, 45, 22, 2), nullptr);  // not asked often enough yet
  EXPECT_EQ(DrawFrames(scaled, sprite_, 45, 22, 1), nullptr);  // queued, being made
  SDL_Texture* copy = DrawFrames(scaled, sprite_, 45, 22, 1);  // uploaded at the frame's start
  ASSERT_NE(copy, nullptr);
  int w = 0;
  int h = 0;
  SDL_QueryTexture(copy, nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, 45);
  EXPECT_EQ(h, 22);
  EXPECT_EQ(scaled.readyCount(), 1u);
  EXPECT_TRUE(scaled.Find(sprite_, 45, 22).opaque);  // the green picture covers every pixel

  // Drawn, it is the sprite's colour at the new size.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect dst{10, 10, 45, 22};
  SDL_RenderCopy(renderer_, copy, nullptr, &dst);
  SDL_RenderFlush(renderer_);
  const auto* px = static_cast<const Uint32*>(target_->pixels);
  Uint8 r, g, b;
  SDL_GetRGB(px[20 * (target_->pitch / 4) + 30], target_->format, &r, &g, &b);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(r, 0);
}

TEST_F(ScaledSpritesTest, SizesSeenInPassingAreNeverCopied) {
  engine::ScaledSprites::Settings settings;
  settings.drawsBeforeCopy = 4;
  engine::ScaledSprites scaled(renderer_, settings);
  // An animated scale: a new size every frame.
  for (int i = 0; i < 30; ++i) {
    scaled.BeginFrame();
    EXPECT_FALSE(scaled.Find(sprite_, 20 + i, 10 + i / 2));
  }
  scaled.WaitForWorker();
  scaled.BeginFrame();
  EXPECT_EQ(scaled.readyCount(), 0u);
}

TEST_F(ScaledSpritesTest, UndrawnCopiesAreDropped) {
  engine::ScaledSprites::Settings settings;
  settings.drawsBeforeCopy = 1;
  settings.framesKept = 120;
  engine::ScaledSprites scaled(renderer_, settings);
  ASSERT_NE(DrawFrames(scaled, sprite_, 30, 15, 3), nullptr);
  for (int i = 0; i < 200; ++i) scaled.BeginFrame();
  EXPECT_EQ(scaled.readyCount(), 0u);
}

TEST_F(ScaledSpritesTest, OverTheBudgetTheLeastRecentlyDrawnGoes) {
  engine::ScaledSprites::Settings settings;
  settings.drawsBeforeCopy = 1;
  settings.pixelBudget = 1500;  // room for one 40x20 copy, not two
  engine::ScaledSprites scaled(renderer_, settings);
  ASSERT_NE(DrawFrames(scaled, sprite_, 40, 20, 3), nullptr);
  ASSERT_NE(DrawFrames(scaled, sprite_, 40, 21, 3), nullptr);
  EXPECT_EQ(scaled.readyCount(), 1u);
  EXPECT_TRUE(scaled.Find(sprite_, 40, 21));
}

TEST_F(ScaledSpritesTest, PicturesWithoutAFileOrUnreadableOnesAreDrawnScaled) {
  engine::ScaledSprites::Settings settings;
  settings.drawsBeforeCopy = 1;
  engine::ScaledSprites scaled(renderer_, settings);
  engine::Sprite madeInCode = sprite_;
  madeInCode.file.clear();
  EXPECT_EQ(DrawFrames(scaled, madeInCode, 30, 15, 4), nullptr);
  engine::Sprite missing = sprite_;
  missing.file = (dir_ / "gone.png").string();
  EXPECT_EQ(DrawFrames(scaled, missing, 30, 15, 4), nullptr);  // logged once, then never asked again
  EXPECT_EQ(DrawFrames(scaled, sprite_, 200, 100, 4), nullptr);  // more than twice the picture
  EXPECT_EQ(scaled.readyCount(), 0u);
}

// The app holds its start-up copies until the first frame is shown: they
// stay queued, untouched, until resumed; a held queue still stops cleanly.
TEST_F(ScaledSpritesTest, HeldCopiesWaitUntilResumed) {
  engine::ScaledSprites scaled(renderer_);
  scaled.Hold();
  scaled.Prepare(sprite_, 32, 16);
  scaled.Prepare(sprite_, 16, 8);
  for (int i = 0; i < 3; ++i) scaled.BeginFrame();
  EXPECT_EQ(scaled.queuedCount(), 2u);
  EXPECT_EQ(scaled.readyCount(), 0u);
  scaled.Resume();
  scaled.FinishPending();
  EXPECT_EQ(scaled.queuedCount(), 0u);
  EXPECT_EQ(scaled.readyCount(), 2u);
  EXPECT_TRUE(scaled.Find(sprite_, 32, 16));

  engine::ScaledSprites stillHeld(renderer_);
  stillHeld.Hold();
  stillHeld.Prepare(sprite_, 20, 10);
}

TEST_F(ScaledSpritesTest, DestroyedWithWorkQueuedItStopsCleanly) {
  for (int round = 0; round < 3; ++round) {
    engine::ScaledSprites::Settings settings;
    settings.drawsBeforeCopy = 1;
    engine::ScaledSprites scaled(renderer_, settings);
    for (int i = 0; i < 20; ++i) scaled.Find(sprite_, 10 + i, 10);
  }
  SUCCEED();
}

}  // namespace
