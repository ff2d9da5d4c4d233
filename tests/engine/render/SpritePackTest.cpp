// The sprite pack: its file format (round trip, damage of every kind refused),
// the build's pack against the PNGs it was made from, and the asset load and
// resized copies that read it, including the software renderer's textures
// that are decoded into in place.
#include "engine/render/SpritePack.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Assets.h"
#include "engine/render/LoadPicture.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScaledSprites.h"
#include "game/Config.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::SpritePack;

using testsupport::LogCapture;

// A picture whose every pixel differs from its neighbours and whose four
// channels differ from each other, so a swapped channel, row or offset shows.
SpritePack::Picture Pattern(const std::string& name, int w, int h, int seed) {
  SpritePack::Picture p;
  p.name = name;
  p.width = w;
  p.height = h;
  // Four bytes a pixel, w * h * 4 in total with no padding between rows. SpritePack::Write refuses
  // a picture whose bytes fall short of its width and height.
  p.bgra.resize(static_cast<std::size_t>(w * h * 4));
  for (int i = 0; i < w * h; ++i) {
    // The cast keeps only the low eight bits, so values wrap. Pixel 68 with seed 4 gives 68 * 7 +
    // 4 = 480, stored as 224. A test that expects a pixel of this pattern must apply the same
    // cast.
    p.bgra[static_cast<std::size_t>(i * 4 + 0)] = static_cast<std::uint8_t>(i * 7 + seed);       // B
    p.bgra[static_cast<std::size_t>(i * 4 + 1)] = static_cast<std::uint8_t>(i * 13 + 2 * seed);  // G
    p.bgra[static_cast<std::size_t>(i * 4 + 2)] = static_cast<std::uint8_t>(i * 29 + 3 * seed);  // R
    // Alpha steps down from 255 and starts again after 200 pixels, so it stays within 56 to 255
    // and no pixel is fully transparent.
    p.bgra[static_cast<std::size_t>(i * 4 + 3)] = static_cast<std::uint8_t>(255 - i % 200);      // A
  }
  return p;
}

// One flat colour (B, G, R, A), for drawing tests where filtering must not matter.
SpritePack::Picture Flat(const std::string& name, int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  SpritePack::Picture p;
  p.name = name;
  p.width = w;
  p.height = h;
  // The bytes go in as B, G, R and a fixed opaque alpha, the order Picture::bgra uses, so the
  // vector grows to exactly w * h * 4 bytes.
  for (int i = 0; i < w * h; ++i) p.bgra.insert(p.bgra.end(), {b, g, r, 255});
  return p;
}

std::vector<std::uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // The streambuf iterators copy raw bytes and skip no whitespace, which formatted reading would
  // do. A file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  // Truncating matters because the tests write over a pack that is already there: a shorter text
  // such as "nope" must not keep the old tail.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites n bytes from `at` on, lowest byte first, and never grows the vector, so at + n must
// lie within it. The value is 64 bits wide, so the largest shift used here, 56 for n = 8, is still
// defined.
void PutLE(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> Decoded(const SpritePack& pack, std::size_t index, bool bgra) {
  const SpritePack::Entry& e = pack.entry(index);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(e.width * e.height * 4));
  // A refused decode is reported as a failure but does not stop the caller: the buffer is returned
  // anyway, and the comparison that follows then usually fails as well.
  EXPECT_TRUE(pack.Decode(index, bgra, out.data()));
  return out;
}

// Pixels of a surface as tightly packed B, G, R, A rows.
std::vector<std::uint8_t> SurfaceBytes(SDL_Surface* s) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(s->w * s->h * 4));
  for (int y = 0; y < s->h; ++y) {
    // Rows are copied one by one because a surface's pitch may be larger than w * 4. One copy of
    // the whole block would carry that padding into the result.
    std::memcpy(out.data() + static_cast<std::size_t>(y * s->w * 4),
                static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                static_cast<std::size_t>(s->w * 4));
  }
  return out;
}

TEST(SpritePackTest, PicturesComeBackExactlyInEitherByteOrder) {
  testsupport::TempDir dir;
  const fs::path path = dir.path() / "p.pack";
  // The sizes are uneven on purpose: mixing up width and height or misplacing a row shows in 37 x
  // 5 and 3 x 41, and 1 x 1 is the smallest picture that Write takes.
  const std::vector<SpritePack::Picture> pictures = {Pattern("Wide", 37, 5, 1), Pattern("Tall", 3, 41, 2),
                                                     Pattern("Dot", 1, 1, 3)};
  std::string error;
  ASSERT_TRUE(SpritePack::Write(path.string(), pictures, 3, &error)) << error;
  // A finished write must leave nothing beside the pack under the .tmp name.
  EXPECT_FALSE(fs::exists(dir.path() / "p.pack.tmp"));

  const auto pack = SpritePack::Open(path.string(), &error);
  ASSERT_NE(pack, nullptr) << error;
  ASSERT_EQ(pack->size(), 3u);
  EXPECT_FALSE(pack->Find("Nope").has_value());
  for (const SpritePack::Picture& p : pictures) {
    // Find gives an optional index, and entry and Decode take that index. Looking pictures up by
    // name keeps the test independent of the order in which the pack stores them.
    const auto at = pack->Find(p.name);
    ASSERT_TRUE(at.has_value()) << p.name;
    EXPECT_EQ(pack->entry(*at).width, p.width) << p.name;
    EXPECT_EQ(pack->entry(*at).height, p.height) << p.name;
    EXPECT_EQ(Decoded(*pack, *at, true), p.bgra) << p.name;
    std::vector<std::uint8_t> rgba = p.bgra;
    // Swapping the first and third byte of each pixel turns the B, G, R, A source into the R, G,
    // B, A that Decode must give when its bgra argument is false.
    for (std::size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
    EXPECT_EQ(Decoded(*pack, *at, false), rgba) << p.name;
  }
}

TEST(SpritePackTest, WriteRefusesPicturesThatCouldNotBeReadBack) {
  testsupport::TempDir dir;
  SpritePack::Picture shortOfPixels = Pattern("Short", 4, 4, 0);
  // 4 x 4 pixels need 64 bytes; this leaves 63, the smallest possible shortfall.
  shortOfPixels.bgra.pop_back();
  SpritePack::Picture noSize = Pattern("Empty", 1, 1, 0);
  // Only the width changes; the four bytes of the single pixel stay, so the size and the data
  // disagree as well.
  noSize.width = 0;
  const struct {
    const char* what;
    std::vector<SpritePack::Picture> pictures;
  } cases[] = {
      {"two of one name", {Pattern("Same", 2, 2, 0), Pattern("Same", 3, 3, 1)}},
      {"pixels missing", {shortOfPixels}},
      {"no width", {noSize}},
      {"no name", {Pattern("", 2, 2, 0)}},
  };
  for (const auto& c : cases) {
    // The cases share one path. A file left behind by one refused write would also fail the checks
    // of the cases after it.
    const fs::path path = dir.path() / "refused.pack";
    std::string error;
    EXPECT_FALSE(SpritePack::Write(path.string(), c.pictures, 1, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_FALSE(fs::exists(path)) << c.what;
  }
}

// Layout of a pack of two pictures named with one letter each (see
// SpritePack.h): header 12 bytes, entries of 27 bytes at 12 and 39.
constexpr std::size_t kEntry0 = 12;
// 12 + 27 = 39. Within an entry the damage cases below rely on these places: width at +0 and
// height at +4, four bytes each; frame offset at +8 and frame size at +16, eight bytes each; name
// length at +24, two bytes; the name itself from +26. The picture count sits at byte 8 of the
// header. A change to the format has to be followed here and in those cases.
constexpr std::size_t kEntry1 = 39;

TEST(SpritePackTest, DamageIsRefusedAtOpenOrDecodeNeverReturnedAsPixels) {
  testsupport::TempDir dir;
  const fs::path good = dir.path() / "good.pack";
  ASSERT_TRUE(SpritePack::Write(good.string(), {Pattern("A", 8, 8, 1), Pattern("B", 16, 5, 2)}, 3));
  const std::vector<std::uint8_t> bytes = ReadAll(good);
  // 39 + 27 = 66, the first byte after the table. The "pixels changed" case flips bits a quarter
  // of the way from here to the end of the file, so the table stays intact and only frame data is
  // hit.
  const std::size_t frame0 = kEntry1 + 27;

  // Damage that makes the header or table impossible has to be caught by Open. Damage that leaves
  // the table plausible, such as altered frame bytes or a wrong but reasonable width, can only
  // show once a frame is decoded.
  enum class Refused { AtOpen, AtDecode };
  // Each case changes as little as it can. An offset of file size - 4, for example, leaves room
  // for four bytes, so a longer frame runs past the end; writing 'A' at byte 39 + 26 = 65 gives
  // the second entry the first one's name.
  const struct {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    Refused refused;
  } cases[] = {
      {"empty file", [](auto& b) { b.clear(); }, Refused::AtOpen},
      {"bad magic", [](auto& b) { b[0] = 'X'; }, Refused::AtOpen},
      {"table cut short", [](auto& b) { b.resize(kEntry1 + 5); }, Refused::AtOpen},
      {"count beyond the table", [](auto& b) { PutLE(b, 8, 0xffffffffu, 4); }, Refused::AtOpen},
      {"frame past the end", [](auto& b) { PutLE(b, kEntry0 + 8, b.size() - 4, 8); }, Refused::AtOpen},
      {"frame of no bytes", [](auto& b) { PutLE(b, kEntry0 + 16, 0, 8); }, Refused::AtOpen},
      {"no width", [](auto& b) { PutLE(b, kEntry0, 0, 4); }, Refused::AtOpen},
      {"absurd height", [](auto& b) { PutLE(b, kEntry0 + 4, 1u << 30, 4); }, Refused::AtOpen},
      {"name twice", [](auto& b) { b[kEntry1 + 26] = 'A'; }, Refused::AtOpen},
      {"name of no bytes", [](auto& b) { PutLE(b, kEntry0 + 24, 0, 2); }, Refused::AtOpen},
      {"pixels changed", [frame0](auto& b) { b[frame0 + (b.size() - frame0) / 4] ^= 0x5a; }, Refused::AtDecode},
      {"size differs from the frame", [](auto& b) { PutLE(b, kEntry0, 4, 4); }, Refused::AtDecode},
      {"frames swapped", [](auto& b) {
         // Exchanges the 16 bytes of offset and size between the entries, bytes 20 to 35 with 47
         // to 62. Both still point at intact frames, but the pictures are 8 x 8 (256 bytes) and 16
         // x 5 (320 bytes), so each frame has the wrong length for its entry. With pictures of
         // equal size this case would not show a length mismatch.
         std::vector<std::uint8_t> first(b.begin() + kEntry0 + 8, b.begin() + kEntry0 + 24);
         std::copy(b.begin() + kEntry1 + 8, b.begin() + kEntry1 + 24, b.begin() + kEntry0 + 8);
         std::copy(first.begin(), first.end(), b.begin() + kEntry1 + 8);
       }, Refused::AtDecode},
  };
  for (const auto& c : cases) {
    // Every case starts from the undamaged bytes, so the damage does not add up from one to the
    // next.
    std::vector<std::uint8_t> damaged = bytes;
    c.damage(damaged);
    const fs::path path = dir.path() / "damaged.pack";
    WriteAll(path, damaged);
    std::string error;
    const auto pack = SpritePack::Open(path.string(), &error);
    if (c.refused == Refused::AtOpen) {
      EXPECT_EQ(pack, nullptr) << c.what;
      EXPECT_FALSE(error.empty()) << c.what;
      continue;
    }
    ASSERT_NE(pack, nullptr) << c.what << ": " << error;
    // The cases do not say which frame is hit, so one refusal among the frames is enough. After
    // the first refusal the || skips further decoding.
    bool anyRefused = false;
    for (std::size_t i = 0; i < pack->size(); ++i) {
      // The buffer follows the possibly damaged table, and Decode is not told its length. With the
      // width cut from 8 to 4 it holds 4 * 8 * 4 = 128 bytes while the frame holds 256, so Decode
      // has to refuse the frame without writing past the entry's own size.
      std::vector<std::uint8_t> out(static_cast<std::size_t>(pack->entry(i).width * pack->entry(i).height * 4));
      anyRefused = anyRefused || !pack->Decode(i, true, out.data(), &error);
    }
    EXPECT_TRUE(anyRefused) << c.what;
  }
  std::string error;
  // A path that exists but is no regular file must end in a null result, just like a missing one.
  EXPECT_EQ(SpritePack::Open(dir.path().string(), &error), nullptr) << "a folder";
  EXPECT_EQ(SpritePack::Open((dir.path() / "absent.pack").string(), &error), nullptr) << "no file";
}

// The build packs what it rasterized: every sprite of the manifest, pixel
// for pixel what SDL_image reads from its PNG.
TEST(SpritePackTest, TheBuildsPackHoldsExactlyThePngPixels) {
  const fs::path folder = game::config::kBuildAssetDir;
  std::string error;
  const auto pack = SpritePack::Open((folder / "sprites.pack").string(), &error);
  ASSERT_NE(pack, nullptr) << error;
  std::ifstream in(folder / "sprites.json");
  const nlohmann::json manifest = nlohmann::json::parse(in);
  // Equal counts, together with finding each manifest name below, mean the pack has no entries
  // beyond the manifest's.
  ASSERT_EQ(pack->size(), manifest.at("sprites").size());
  for (const auto& [name, sprite] : manifest.at("sprites").items()) {
    const auto at = pack->Find(name);
    ASSERT_TRUE(at.has_value()) << name;
    // The PNG is asked for in B, G, R, A byte order so that its bytes compare directly with a
    // decode made with bgra set to true. The caller owns the surface and frees it after the
    // comparison.
    SDL_Surface* png = engine::LoadPicture((folder / sprite.at("file").get<std::string>()).string(),
                                           SDL_PIXELFORMAT_BGRA32, &error);
    ASSERT_NE(png, nullptr) << name << ": " << error;
    EXPECT_EQ(Decoded(*pack, *at, true), SurfaceBytes(png)) << name;
    SDL_FreeSurface(png);
  }
}

// A folder holding a manifest, PNGs and a pack of the same pictures.
class PackFolder {
 public:
  explicit PackFolder(const std::vector<SpritePack::Picture>& pictures) {
    fs::create_directories(dir_.path() / "sprites");
    nlohmann::json sprites = nlohmann::json::object();
    for (const SpritePack::Picture& p : pictures) {
      // SDL wraps the picture's own bytes here and copies nothing, so the picture must outlive the
      // surface, and freeing the surface leaves the bytes alone. The const_cast is there because
      // SDL takes a plain pointer; saving a PNG only reads from it.
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.bgra.data()), p.width, p.height,
                                                          32, p.width * 4, SDL_PIXELFORMAT_BGRA32);
      const std::string file = "sprites/" + p.name + ".png";
      EXPECT_EQ(IMG_SavePNG(s, (dir_.path() / file).string().c_str()), 0);
      SDL_FreeSurface(s);
      sprites[p.name] = {{"file", file}, {"width", p.width}, {"height", p.height}};
    }
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before a test reads it.
    std::ofstream(dir_.path() / "sprites.json") << nlohmann::json{{"sprites", sprites}}.dump();
    EXPECT_TRUE(SpritePack::Write(packPath().string(), pictures, 3));
  }
  std::string path() const { return dir_.path().string(); }
  fs::path packPath() const { return dir_.path() / "sprites.pack"; }

 private:
  testsupport::TempDir dir_;
};

// A software renderer drawing into an ARGB8888 surface, like the headless game.
class SoftwareTarget {
 public:
  SoftwareTarget() {
    target_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    // The renderer draws straight into target_'s memory, which is what lets DrawnPixel read
    // results from the surface. Creation can fail and leave a null pointer, hence the check in the
    // first test that uses this class.
    renderer_ = SDL_CreateSoftwareRenderer(target_);
  }
  ~SoftwareTarget() {
    // The renderer goes first because it still refers to the surface it draws into.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(target_);
  }
  SDL_Renderer* renderer() const { return renderer_; }
  // The texture drawn unscaled and unblended at the corner, read back as B, G, R, A of the pixel at (x, y).
  std::array<std::uint8_t, 4> DrawnPixel(SDL_Texture* texture, int x, int y) {
    int w = 0;
    int h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    // Clearing to transparent black removes what an earlier call drew, so a texture that fails to
    // draw cannot pass on old pixels.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // Without blending the texture's four bytes, alpha included, reach the surface unchanged. The
    // setting stays on the texture after the call.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    // The target is 64 x 64, so a larger texture is clipped, and x and y must lie inside both the
    // target and the texture.
    const SDL_Rect dst{0, 0, w, h};
    SDL_RenderCopy(renderer_, texture, nullptr, &dst);
    // SDL may queue draw commands; flushing makes them run before the surface's memory is read.
    SDL_RenderFlush(renderer_);
    // ARGB8888 is a packed 32-bit format, which on a little-endian machine lies in memory as B, G,
    // R, A. The row is found through the pitch, the column at four bytes a pixel.
    const auto* p = static_cast<const std::uint8_t*>(target_->pixels) + static_cast<std::ptrdiff_t>(y) * target_->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }

 private:
  SDL_Surface* target_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

TEST(AssetsPackTest, SpritesLoadFromThePackWithTheSameMasksAsFromThePngs) {
  testsupport::TempDir pngOnly;
  fs::copy(game::config::kBuildAssetDir, pngOnly.path(), fs::copy_options::recursive);
  // The copy differs from the build's folder only in lacking the pack, which forces the second
  // load onto the PNGs.
  fs::remove(pngOnly.path() / "sprites.pack");
  engine::Assets fromPack;
  engine::Assets fromPngs;
  // Both loads get a null renderer: sizes and alpha masks are compared, and no textures are needed
  // for that.
  ASSERT_TRUE(fromPack.Load(game::config::kBuildAssetDir, nullptr));
  ASSERT_TRUE(fromPngs.Load(pngOnly.path().string(), nullptr));
  ASSERT_EQ(fromPack.spriteCount(), fromPngs.spriteCount());
  fromPngs.ForEachSprite([&](const engine::Sprite& png) {
    const engine::Sprite* packed = fromPack.GetSprite(png.name);
    ASSERT_NE(packed, nullptr) << png.name;
    // Sprite::pack tells where the picture came from: set when it was read from the pack, null
    // when it came from the PNG. The fallback tests below rely on the same sign.
    EXPECT_NE(packed->pack, nullptr) << png.name;
    EXPECT_EQ(png.pack, nullptr) << png.name;
    EXPECT_EQ(packed->width, png.width) << png.name;
    EXPECT_EQ(packed->height, png.height) << png.name;
    EXPECT_EQ(engine::AlphaMaskOf(*packed), engine::AlphaMaskOf(png)) << png.name;
  });
}

TEST(AssetsPackTest, SoftwareTexturesDecodedInPlaceHoldThePictures) {
  const PackFolder folder({Flat("Red", 5, 3, 0, 0, 250), Flat("Blue", 7, 2, 240, 10, 0), Pattern("Mixed", 9, 9, 4)});
  // Locals are destroyed in reverse order, so declaring the target before the assets keeps the
  // renderer alive for as long as the sprites that hold its textures.
  SoftwareTarget target;
  ASSERT_NE(target.renderer(), nullptr) << SDL_GetError();
  LogCapture log;
  engine::Assets assets;
  ASSERT_TRUE(assets.Load(folder.path(), target.renderer()));
  // Falling back from a damaged frame or pack logs a line, so silence here means the pack was
  // usable.
  EXPECT_TRUE(log.lines.empty());
  // Red's point is the last pixel of a 5 x 3 picture and Blue's opens its last row, where a wrong
  // row length shows. Mixed at (5, 7) is pixel 7 * 9 + 5 = 68 with seed 4, which makes B, G, R
  // 480, 892 and 1984, wrapped to 224, 124 and 192, and alpha 255 - 68 = 187.
  const struct {
    const char* name;
    int x, y;
    std::array<std::uint8_t, 4> bgra;
  } cases[] = {
      {"Red", 4, 2, {0, 0, 250, 255}},
      {"Blue", 0, 1, {240, 10, 0, 255}},
      {"Mixed", 5, 7, {static_cast<std::uint8_t>(68 * 7 + 4), static_cast<std::uint8_t>(68 * 13 + 8),
                       static_cast<std::uint8_t>(68 * 29 + 12), static_cast<std::uint8_t>(255 - 68)}},
  };
  for (const auto& c : cases) {
    const engine::Sprite* s = assets.GetSprite(c.name);
    ASSERT_NE(s, nullptr) << c.name;
    ASSERT_NE(s->texture, nullptr) << c.name;
    EXPECT_NE(s->pack, nullptr) << c.name;
    EXPECT_EQ(target.DrawnPixel(s->texture, c.x, c.y), c.bgra) << c.name;
  }
}

TEST(AssetsPackTest, WhatThePackCannotGiveComesFromThePng) {
  const PackFolder folder({Flat("Kept", 4, 4, 1, 2, 3), Flat("Damaged", 6, 6, 200, 100, 50), Flat("Stale", 3, 3, 9, 9, 9)});
  // Damage one frame, and make the manifest say another picture is now larger
  // (a rebuilt PNG the pack has not caught up with).
  std::vector<std::uint8_t> bytes = ReadAll(folder.packPath());
  {
    // Opened only to find where the frame lies. The block closes the pack again before the file is
    // written over.
    const auto pack = SpritePack::Open(folder.packPath().string());
    ASSERT_NE(pack, nullptr);
    const SpritePack::Entry& e = pack->entry(*pack->Find("Damaged"));
    // Entry offsets count from the start of the file, so they index the raw bytes directly.
    // Inverting a byte in the middle of the frame leaves the table valid: the pack opens, and only
    // this one picture fails to decode.
    bytes[static_cast<std::size_t>(e.offset + e.size / 2)] ^= 0xff;
  }
  WriteAll(folder.packPath(), bytes);
  SDL_Surface* bigger = SDL_CreateRGBSurfaceWithFormat(0, 5, 5, 32, SDL_PIXELFORMAT_BGRA32);
  // SDL_MapRGBA takes red first, so the pixel checked at the end reads 90, 60, 30 in B, G, R
  // order.
  SDL_FillRect(bigger, nullptr, SDL_MapRGBA(bigger->format, 30, 60, 90, 255));
  ASSERT_EQ(IMG_SavePNG(bigger, (fs::path(folder.path()) / "sprites" / "Stale.png").string().c_str()), 0);
  SDL_FreeSurface(bigger);
  {
    std::ifstream in(fs::path(folder.path()) / "sprites.json");
    nlohmann::json m = nlohmann::json::parse(in);
    // The manifest now says 5 x 5 while the pack's entry still says 3 x 3; this difference is how
    // the load can tell that the entry is out of date. The whole document is already parsed into m
    // before the file is rewritten.
    m["sprites"]["Stale"]["width"] = 5;
    m["sprites"]["Stale"]["height"] = 5;
    std::ofstream(fs::path(folder.path()) / "sprites.json") << m.dump();
  }

  SoftwareTarget target;
  LogCapture log;
  engine::Assets assets;
  ASSERT_TRUE(assets.Load(folder.path(), target.renderer()));
  // Only a frame that fails to decode is worth a line. The outdated entry is passed over silently,
  // and a second line would fail this check.
  EXPECT_EQ(log.lines.size(), 1u);  // the damaged frame
  const engine::Sprite* kept = assets.GetSprite("Kept");
  const engine::Sprite* damaged = assets.GetSprite("Damaged");
  const engine::Sprite* stale = assets.GetSprite("Stale");
  ASSERT_TRUE(kept && damaged && stale);
  EXPECT_NE(kept->pack, nullptr);
  EXPECT_EQ(damaged->pack, nullptr);
  EXPECT_EQ(stale->pack, nullptr);
  EXPECT_EQ(target.DrawnPixel(damaged->texture, 5, 5), (std::array<std::uint8_t, 4>{200, 100, 50, 255}));
  EXPECT_EQ(stale->width, 5);
  // (4, 4) lies outside the pack's 3 x 3 picture, so this colour can only come from the new PNG.
  EXPECT_EQ(target.DrawnPixel(stale->texture, 4, 4), (std::array<std::uint8_t, 4>{90, 60, 30, 255}));
}

TEST(AssetsPackTest, AnUnreadablePackMeansThePngsWithOneLine) {
  const PackFolder folder({Flat("One", 2, 2, 1, 1, 1), Flat("Two", 3, 3, 2, 2, 2)});
  // Four bytes do not even fill the 12-byte header, so the pack is refused as a whole and not
  // frame by frame.
  WriteAll(folder.packPath(), {'n', 'o', 'p', 'e'});
  LogCapture log;
  engine::Assets assets;
  ASSERT_TRUE(assets.Load(folder.path(), nullptr));
  // One line for the pack, not one for each of the two sprites that fall back.
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(assets.spriteCount(), 2u);
  EXPECT_EQ(assets.GetSprite("One")->pack, nullptr);
}

// Resized copies read the pack again; the PNG is not needed.
TEST(AssetsPackTest, ResizedCopiesAreMadeFromThePack) {
  const PackFolder folder({Flat("Green", 40, 20, 0, 200, 0)});
  SoftwareTarget target;
  engine::Assets assets;
  ASSERT_TRUE(assets.Load(folder.path(), target.renderer()));
  // Removed after the load, so the sprite is already known but the resized copy has no PNG to read
  // from.
  fs::remove(fs::path(folder.path()) / "sprites" / "Green.png");
  const engine::Sprite* green = assets.GetSprite("Green");
  ASSERT_NE(green, nullptr);
  engine::ScaledSprites scaled(target.renderer());
  // Prepare asks for a copy, FinishPending waits until the requested ones are done, and Find looks
  // one up by sprite and exact size. Calling Find without waiting could come too early.
  scaled.Prepare(*green, 20, 10);
  scaled.FinishPending();
  const engine::ScaledSprites::Copy copy = scaled.Find(*green, 20, 10);
  ASSERT_TRUE(copy);
  EXPECT_EQ(target.DrawnPixel(copy.texture, 10, 5), (std::array<std::uint8_t, 4>{0, 200, 0, 255}));
}

// A picture larger than the screen gets no texture at load. Drawn resized
// before any copy exists, it is drawn from a quick copy made there and then,
// which the worker's copy replaces; its own texture is made when something
// draws it at its own size, let go once a copy exists, and kept once it was
// needed again after that.
TEST(AssetsPackTest, LargePicturesAreDrawnFromCopiesAndTheirOwnTextureOnlyWhenNeeded) {
  const PackFolder folder({Flat("Sky", 640, 480, 0, 200, 0)});
  SoftwareTarget target;
  engine::Assets assets;
  ASSERT_TRUE(assets.Load(folder.path(), target.renderer()));
  const engine::Sprite* sky = assets.GetSprite("Sky");
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->texture, nullptr);
  // HasTexture means that a texture can be had, not that one exists: the pointer is still null
  // here. Code that draws should ask this or call Texture(), not test the pointer.
  EXPECT_TRUE(sky->HasTexture());
  EXPECT_EQ(sky->width, 640);

  engine::ScaledSprites scaled(target.renderer());
  scaled.Hold();  // the worker waits: the first draw must not
  ASSERT_TRUE(scaled.Draw(target.renderer(), *sky, SDL_Rect{0, 0, 32, 24}, SDL_Color{255, 255, 255, 255}));
  // With the worker held, a copy of exactly 32 x 24 can only have been made by the Draw call
  // itself.
  const engine::ScaledSprites::Copy quick = scaled.Find(*sky, 32, 24);
  ASSERT_TRUE(quick);
  EXPECT_EQ(target.DrawnPixel(quick.texture, 16, 12), (std::array<std::uint8_t, 4>{0, 200, 0, 255}));
  EXPECT_EQ(sky->texture, nullptr) << "no full-size texture for a resized draw";
  // Another size is drawn from that copy, stretched, until it has its own.
  EXPECT_TRUE(scaled.Draw(target.renderer(), *sky, SDL_Rect{0, 0, 48, 36}, SDL_Color{255, 255, 255, 255}));
  scaled.FinishPending();
  // Looked up afresh, because the worker's copy may have taken the place of the one behind
  // `quick`, whose texture should not be used after FinishPending.
  const engine::ScaledSprites::Copy made = scaled.Find(*sky, 32, 24);
  ASSERT_TRUE(made);
  EXPECT_EQ(target.DrawnPixel(made.texture, 16, 12), (std::array<std::uint8_t, 4>{0, 200, 0, 255}));

  SDL_Texture* own = sky->Texture();  // drawn at its own size
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(target.DrawnPixel(own, 5, 5), (std::array<std::uint8_t, 4>{0, 200, 0, 255}));
  // The result says whether the texture was let go. `own` is invalid from here on, so its pixel is
  // checked before this call. The second release below must answer false and leave the texture in
  // place.
  EXPECT_TRUE(sky->ReleaseTexture());
  EXPECT_EQ(sky->texture, nullptr);
  ASSERT_NE(sky->Texture(), nullptr);  // needed again: kept from now on
  EXPECT_FALSE(sky->ReleaseTexture());
  EXPECT_NE(sky->texture, nullptr);
}

// The app queues resized copies of every sprite at start and holds them
// until its first frame is on screen, so they do not slow that frame down.
TEST(AssetsPackTest, StartupCopiesWaitForTheFirstFrameOnScreen) {
  engine::AppOptions options;
  options.headless = true;
  options.renderEveryFrame = true;
  // Gives the app a data folder of its own, declared before the app so that it outlives it.
  testsupport::TempDir data;
  options.dataDir = data.path().string();
  engine::App app(options);
  ASSERT_TRUE(app.Init()) << app.error();
  ASSERT_TRUE(app.LoadAssets(game::config::kBuildAssetDir));
  engine::ScaledSprites* scaled = app.renderer().scaledSprites();
  ASSERT_NE(scaled, nullptr);
  EXPECT_TRUE(scaled->held());
  // One copy is queued for each sprite. The count can be compared exactly because the hold keeps
  // the worker from taking any off the queue in the meantime.
  EXPECT_EQ(scaled->queuedCount(), app.context().assets->spriteCount());
  // The scene needs no content; it only gives the app something to run a frame with.
  app.scenes().Register("Empty", [](engine::Scene&) {});
  ASSERT_TRUE(app.scenes().LoadSceneNow("Empty"));
  // A frame is run and then presented, and the hold is checked only after both, so the test does
  // not fix which of the two calls lifts it.
  app.Frame(engine::App::kHeadlessFrameTime);
  app.Present();
  EXPECT_FALSE(scaled->held());
}

}  // namespace
