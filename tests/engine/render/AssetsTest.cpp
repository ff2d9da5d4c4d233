// Loading the sprite manifest and pictures made by the build's sprite step
// (the engine's own test pictures under assets/svg/engine), and its failures.
#include "engine/render/Assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/Config.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneFixture.h"

namespace {

namespace fs = std::filesystem;

using testsupport::LogCapture;

// Binary mode writes the text byte for byte. The stream closes on return, so a following Load sees
// the whole file. An existing file is truncated, but a missing parent folder is not created.
void Write(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

TEST(AssetsTest, BuiltManifestGivesSizesPivotsAndAnchorsInWorldUnits) {
  engine::Assets assets;
  ASSERT_TRUE(assets.Load(game::config::kBuildAssetDir, nullptr));

  // 100 x 50 SVG units with no sprites.json entry: 128 x 64 px, centred pivot.
  const engine::Sprite* quad = assets.GetSprite("EngineTestQuad");
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->width, 128);
  EXPECT_EQ(quad->height, 64);
  EXPECT_FLOAT_EQ(quad->pixelsPerUnit, 128.0f);
  EXPECT_EQ(quad->pivot, (engine::Vec2{0.5f, 0.5f}));
  EXPECT_TRUE(quad->anchors.empty());
  // At 128 pixels per unit the quad is 128 / 128 = 1 unit wide and 64 / 128 = 0.5 tall. The
  // centred pivot is the local origin, which puts the rectangle's lower-left corner at (-0.5,
  // -0.25).
  EXPECT_EQ(quad->LocalBounds(), (engine::Rect{-0.5f, -0.25f, 1.0f, 0.5f}));
  EXPECT_EQ(quad->texture, nullptr);  // no renderer given

  // 50 x 100 units, pivot at the bottom centre; anchors given in SVG units, y down.
  const engine::Sprite* marker = assets.GetSprite("EngineTestMarker");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->width, 64);
  EXPECT_EQ(marker->height, 128);
  EXPECT_EQ(marker->pivot, (engine::Vec2{0.5f, 0.0f}));
  const struct {
    const char* name;
    // Offsets from the pivot, y up. The picture is 0.5 x 1 units with its origin at the bottom
    // centre, so "tip" is the middle of the top edge, "corner" the bottom right and "middle" half
    // way up.
    engine::Vec2 world;
  } anchors[] = {{"tip", {0.0f, 1.0f}}, {"corner", {0.25f, 0.0f}}, {"middle", {0.0f, 0.5f}}};
  for (const auto& a : anchors) {
    const engine::Vec2* p = marker->FindAnchor(a.name);
    ASSERT_NE(p, nullptr) << a.name;
    EXPECT_NEAR(p->x, a.world.x, 1e-5f) << a.name;
    EXPECT_NEAR(p->y, a.world.y, 1e-5f) << a.name;
  }
}

TEST(AssetsTest, AlphaMaskStartsAtTheTopRow) {
  engine::Assets assets;
  ASSERT_TRUE(assets.Load(game::config::kBuildAssetDir, nullptr));
  const engine::Sprite* marker = assets.GetSprite("EngineTestMarker");
  ASSERT_NE(marker, nullptr);
  EXPECT_TRUE(marker->alpha.empty()) << "masks are read when a collider needs one, not kept for every sprite";
  const std::vector<std::uint8_t> mask = engine::AlphaMaskOf(*marker);
  ASSERT_EQ(mask.size(), static_cast<std::size_t>(64 * 128));
  // Row-major lookup with one byte per pixel: (32, 70) reads index 70 * 64 + 32 = 4512.
  auto at = [&](int x, int y) { return mask[static_cast<std::size_t>(y * marker->width + x)]; };
  // The marker's top half is empty, its bottom half solid.
  EXPECT_EQ(at(32, 0), 0);
  // Rows 60 and 70 lie on either side of the middle row, 64, so a mask stored bottom row first
  // would swap the two results and fail here.
  EXPECT_EQ(at(32, 60), 0);
  EXPECT_EQ(at(32, 70), 255);
  EXPECT_EQ(at(0, 127), 255);
  // An opaque picture stored without an alpha channel still has a full mask.
  const engine::Sprite* quad = assets.GetSprite("EngineTestQuad");
  ASSERT_NE(quad, nullptr);
  const std::vector<std::uint8_t> opaque = engine::AlphaMaskOf(*quad);
  ASSERT_EQ(opaque.size(), static_cast<std::size_t>(quad->width * quad->height));
  // ASSERT stops at the first wrong pixel; EXPECT could report up to 128 * 64 = 8192 failures.
  for (std::uint8_t a : opaque) ASSERT_EQ(a, 255);
}

TEST(AssetsTest, MissingOrBrokenManifestFailsWithOneLine) {
  testsupport::TempDir dir;
  const struct {
    const char* what;
    const char* manifest;  // nullptr: no file
  } cases[] = {
      {"missing", nullptr},
      {"not JSON", "{\"sprites\": {"},
      {"no sprites", "{\"version\": 1}"},
      {"bad pivot", "{\"sprites\": {\"A\": {\"file\": \"sprites/A.png\", \"pivot\": [1]}}}"},
      {"no file", "{\"sprites\": {\"A\": {\"width\": 4}}}"},
  };
  for (const auto& c : cases) {
    // Clears the previous case's manifest. On the first pass there is nothing to remove, which
    // fs::remove reports by returning false, not by throwing.
    fs::remove(dir.path() / "sprites.json");
    if (c.manifest) Write(dir.path() / "sprites.json", c.manifest);
    // A new capture for each case, in place before Load runs, so the count below covers this case
    // alone.
    LogCapture log;
    engine::Assets assets;
    EXPECT_FALSE(assets.Load(dir.path().string(), nullptr)) << c.what;
    EXPECT_EQ(log.lines.size(), 1u) << c.what;
    // A failed load must leave no sprite behind, even when the manifest did name one, as in the
    // last two cases.
    EXPECT_EQ(assets.spriteCount(), 0u) << c.what;
  }
}

TEST(AssetsTest, UnreadablePictureIsSkippedAndTheRestLoads) {
  testsupport::TempDir dir;
  // copy_file and Write both need this folder to exist already.
  fs::create_directories(dir.path() / "sprites");
  fs::copy_file(fs::path(game::config::kBuildAssetDir) / "sprites" / "EngineTestQuad.png",
                dir.path() / "sprites" / "Good.png");
  Write(dir.path() / "sprites" / "Corrupt.png", "not a picture");
  Write(dir.path() / "sprites.json",
        R"({"sprites": {
          "Good": {"file": "sprites/Good.png", "width": 128, "height": 64, "pivot": [0.5, 0.5]},
          "Corrupt": {"file": "sprites/Corrupt.png"},
          "Absent": {"file": "sprites/Absent.png"}}})");
  LogCapture log;
  engine::Assets assets;
  // False here means that something failed, not that nothing is usable: "Good" can still be looked
  // up afterwards.
  EXPECT_FALSE(assets.Load(dir.path().string(), nullptr));
  // One line for each picture that failed, "Corrupt" and "Absent"; the good one adds none.
  EXPECT_EQ(log.lines.size(), 2u);
  EXPECT_TRUE(assets.HasSprite("Good"));
  EXPECT_FALSE(assets.HasSprite("Corrupt"));
  EXPECT_FALSE(assets.HasSprite("Absent"));
}

TEST(AssetsTest, MissingSpriteIsLoggedOnceAndAddedSpritesKeepTheirAddress) {
  engine::Assets assets;
  {
    LogCapture log;
    EXPECT_EQ(assets.GetSprite("Nope"), nullptr);
    EXPECT_EQ(assets.GetSprite("Nope"), nullptr);
    // The second lookup of the same unknown name still returns null but adds no line, so code
    // asking every frame does not flood the log.
    EXPECT_EQ(log.lines.size(), 1u);
  }
  engine::Sprite s;
  s.name = "Made";
  s.width = 2;
  const engine::Sprite* first = &assets.AddSprite(s);
  s.width = 3;
  // Adding a name again overwrites the stored sprite in place: the address stays, the width turns
  // from 2 to 3 and the count remains 1. Code holding the earlier pointer therefore sees the new
  // contents.
  const engine::Sprite* second = &assets.AddSprite(s);
  EXPECT_EQ(first, second);
  EXPECT_EQ(assets.GetSprite("Made")->width, 3);
  EXPECT_EQ(assets.spriteCount(), 1u);
}

}  // namespace
