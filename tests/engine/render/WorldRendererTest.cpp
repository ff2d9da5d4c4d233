// Drawing the world headless through the real frame loop and reading back the
// screenshot: placement through the camera, flips, rotation, tint, alpha,
// sorting, hidden objects and the letterbox.
#include "engine/render/WorldRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/render/Assets.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Config.h"
#include "tests/support/SceneFixture.h"

namespace {

using engine::Vec3;

// Plain ints, so that differences between two colours can go negative before abs.
struct Rgb {
  int r, g, b;
};
// What a pixel shows where no sprite covers it, with the camera's default background.
constexpr Rgb kSky{0xBF, 0xE3, 0xF2};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};
// The part of the output outside the viewport.
constexpr Rgb kBar{0, 0, 0};

// A PNG read back into memory, y down as saved.
class Picture {
 public:
  // A file that cannot be loaded leaves surface_ null, so ok() has to be checked before the size
  // or a pixel is read. The conversion fixes the byte order to R, G, B, A, whatever format the PNG
  // was loaded in.
  explicit Picture(const std::string& path) {
    if (SDL_Surface* loaded = IMG_Load(path.c_str())) {
      surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Picture() { SDL_FreeSurface(surface_); }
  // The surface is owned through a raw pointer; a copy would free it twice.
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  bool ok() const { return surface_ != nullptr; }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  // Takes x and y as given, without a bounds check.
  Rgb At(int x, int y) const {
    const auto* p = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

::testing::AssertionResult Near(const Rgb& got, const Rgb& want) {
  // Each channel may be off by 4, which covers rounding in tint and alpha: 127 passes where 128 is
  // wanted. Returning an AssertionResult puts both colours into the failure message.
  if (std::abs(got.r - want.r) <= 4 && std::abs(got.g - want.g) <= 4 && std::abs(got.b - want.b) <= 4) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                       << want.r << ", " << want.g << ", " << want.b << ")";
}

// A place in the screenshot and the colour expected there.
struct Probe {
  int x, y;  // screenshot pixels, y down
  Rgb colour;
};

// Loads the build's assets and turns on drawing before each test. Tests build a scene, step one
// frame and save a screenshot, in that order.
class WorldRendererTest : public testsupport::SceneFixture {
 protected:
  void SetUp() override {
    // Has to come first, because Put looks its sprites up by name in these assets.
    ASSERT_TRUE(app().LoadAssets(game::config::kBuildAssetDir));
    // The app is headless and would otherwise draw no frames, leaving nothing to read back.
    DrawEveryFrame();
  }

  const engine::Sprite* SpriteNamed(const char* name) { return app().assets().GetSprite(name); }

  // An object with a renderer of the named sprite, scaled by 2 (the quad is
  // then 2 x 1 units, 180 x 90 pixels at 1280 x 720).
  engine::SpriteRenderer& Put(engine::Scene& s, const char* sprite, Vec3 at, engine::SceneObject* parent = nullptr) {
    // The object takes the name of its sprite. The position and scale set below are local, so
    // under a parent they combine with the parent's own.
    engine::SceneObject& o = parent ? parent->CreateChild(sprite) : s.CreateObject(sprite);
    o.GetTransform().SetLocalPosition(at);
    o.GetTransform().SetLocalScale({2, 2});
    return o.Add<engine::SpriteRenderer>(SpriteNamed(sprite));
  }

  testsupport::TempDir shots;
};

TEST_F(WorldRendererTest, HeadlessScreenshotShowsTheSpriteThroughTheCamera) {
  Build("OneSprite", [this](engine::Scene& s) {
    s.CreateObject("Main Camera").Add<engine::Camera>();
    Put(s, "EngineTestQuad", {0, 0, 0});
  });
  // The frame has to run before the screenshot, since the scene is drawn in it.
  Step();
  const std::string path = (shots.path() / "one.png").string();
  ASSERT_TRUE(app().renderer().SaveScreenshot(path));
  Picture shot(path);
  ASSERT_TRUE(shot.ok());
  EXPECT_EQ(shot.width(), 1280);
  EXPECT_EQ(shot.height(), 720);
  // The quad spans x 550..730 and y 315..405: red left half, blue right half.
  for (const Probe& p : {Probe{590, 360, kRed}, Probe{690, 360, kBlue}, Probe{552, 317, kRed},
                         Probe{728, 403, kBlue}, Probe{640, 300, kSky}, Probe{540, 360, kSky}, Probe{5, 5, kSky}}) {
    EXPECT_TRUE(Near(shot.At(p.x, p.y), p.colour)) << "at " << p.x << ", " << p.y;
  }
}

// Builds each case as a scene of its own, runs one frame and probes the screenshot. One unit is 90
// pixels and the origin is at (640, 360).
TEST_F(WorldRendererTest, TransformsTintsSortingAndVisibility) {
  struct Case {
    const char* what;
    std::function<void(engine::Scene&)> build;
    std::vector<Probe> probes;
  };
  // The blended colours come from halves: alpha 0.5 of red over the sky gives (255 + 191) / 2 =
  // 223, 227 / 2 = 113 and 242 / 2 = 121. Most cases add no camera and still expect the default
  // view and background.
  const std::vector<Case> cases = {
      {"flipX mirrors the picture",
       [this](engine::Scene& s) { Put(s, "EngineTestQuad", {0, 0, 0}).flipX = true; },
       {{590, 360, kBlue}, {690, 360, kRed}}},
      {"a quarter turn counter-clockwise puts the left half at the bottom",
       [this](engine::Scene& s) {
         // The turned quad covers x 595..685 and y 270..450, so the probe at x = 570, inside the
         // quad before the turn, must now show sky.
         Put(s, "EngineTestQuad", {0, 0, 0}).Object().GetTransform().SetLocalEulerAngles({0, 0, 90});
       },
       {{640, 400, kRed}, {640, 320, kBlue}, {570, 360, kSky}}},
      {"the camera's position is the middle of the view",
       [this](engine::Scene& s) {
         // Moving the camera one unit right shifts the picture 90 pixels left: the quad covers x
         // 460..640 and changes colour at 550.
         s.CreateObject("Main Camera").GetTransform().SetPosition({1, 0, -10});
         s.Find("Main Camera")->Add<engine::Camera>();
         Put(s, "EngineTestQuad", {0, 0, 0});
       },
       {{500, 360, kRed}, {600, 360, kBlue}, {690, 360, kSky}}},
      {"tint multiplies the colour",
       [this](engine::Scene& s) { Put(s, "EngineTestQuad", {0, 0, 0}).color = {0.5f, 1, 1, 1}; },
       {{590, 360, {128, 0, 0}}, {690, 360, kBlue}}},
      {"alpha blends with what is behind",
       [this](engine::Scene& s) { Put(s, "EngineTestQuad", {0, 0, 0}).color = {1, 1, 1, 0.5f}; },
       {{590, 360, {(255 + 0xBF) / 2, 0xE3 / 2, 0xF2 / 2}}}},
      {"zero alpha draws nothing",
       [this](engine::Scene& s) { Put(s, "EngineTestQuad", {0, 0, 0}).color.a = 0.0f; },
       {{590, 360, kSky}}},
      {"higher sorting order draws in front, whatever the scene order",
       [this](engine::Scene& s) {
         // The marker is created first, so scene order alone would put it behind the quad; only
         // its sorting order brings it to the front.
         Put(s, "EngineTestMarker", {0, 0, 0}).sortingOrder = 1;
         Put(s, "EngineTestQuad", {0, 0, 0});
       },
       {{620, 340, kGreen}, {620, 380, kRed}}},
      {"lower sorting order draws behind",
       [this](engine::Scene& s) {
         Put(s, "EngineTestQuad", {0, 0, 0}).sortingOrder = 2;
         // The probe at y = 300 lies above the quad's top edge at 315. It shows that the marker is
         // drawn at all and is not merely missing behind the quad.
         Put(s, "EngineTestMarker", {0, 0, 0}).sortingOrder = -1;
       },
       {{620, 340, kRed}, {620, 300, kGreen}}},
      {"equal orders draw in scene order, children after their parent",
       [this](engine::Scene& s) {
         engine::SpriteRenderer& quad = Put(s, "EngineTestQuad", {0, 0, 0});
         // Put gives the child a scale of 2, which the parent's 2 would double again. Setting it
         // back to 1 gives the marker the same size on screen as in the other cases.
         Put(s, "EngineTestMarker", {0, 0, 0}, &quad.Object()).Object().GetTransform().SetLocalScale({1, 1});
       },
       {{620, 340, kGreen}}},
      {"hidden objects and disabled renderers draw nothing",
       [this](engine::Scene& s) {
         // The quad itself stays active; it has to disappear because its parent is hidden. The
         // marker covers the other way, a disabled renderer on an active object.
         engine::SceneObject& hidden = s.CreateObject("Hidden");
         Put(s, "EngineTestQuad", {0, 0, 0}, &hidden);
         hidden.SetActive(false);
         Put(s, "EngineTestMarker", {0, 0, 0}).SetEnabled(false);
       },
       {{590, 360, kSky}, {640, 340, kSky}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    Build("Case" + std::to_string(n), c.build);
    Step();
    // n goes up only here, after Build has used it, so the scene and the screenshot of a case
    // share one number.
    const std::string path = (shots.path() / ("case" + std::to_string(n++) + ".png")).string();
    ASSERT_TRUE(app().renderer().SaveScreenshot(path)) << c.what;
    Picture shot(path);
    ASSERT_TRUE(shot.ok()) << c.what;
    for (const Probe& p : c.probes) {
      EXPECT_TRUE(Near(shot.At(p.x, p.y), p.colour)) << c.what << ", at " << p.x << ", " << p.y;
    }
  }
}

// A square output: the 16:9 view is letterboxed with bars above and below.
TEST(WorldRendererLetterbox, DrawsIntoTheCentredViewport) {
  // Drives the renderer directly, without an app or its frame loop, so the test itself has to
  // begin the frame and draw the world.
  engine::Renderer renderer;
  engine::Renderer::Options options;
  options.width = 1000;
  options.height = 1000;
  ASSERT_TRUE(renderer.Init(options)) << renderer.error();
  // 1000 * 9 / 16 = 562.5 is cut to 562, and (1000 - 562) / 2 = 219 is left above and below.
  EXPECT_EQ(renderer.viewport(), (engine::Rect{0, 219, 1000, 562}));

  engine::EngineContext ctx;
  engine::Assets assets;
  // Textures are created with the SDL renderer, so Init has to come before the load.
  ASSERT_TRUE(assets.Load(game::config::kBuildAssetDir, renderer.sdl()));
  engine::Scene scene(ctx, "Letterbox", 0);
  engine::SceneObject& o = scene.CreateObject("Quad");
  o.GetTransform().SetLocalScale({2, 2});
  o.Add<engine::SpriteRenderer>(assets.GetSprite("EngineTestQuad"));

  // Begins the frame with the background that the sky probes expect; DrawWorld then draws the
  // sprites over it.
  renderer.BeginFrame(engine::Camera::kDefaultBackground);
  engine::DrawWorld(renderer, scene);
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "box.png").string();
  ASSERT_TRUE(renderer.SaveScreenshot(path));
  Picture shot(path);
  ASSERT_TRUE(shot.ok());
  // 562 / 8 = 70.25 pixels per unit: the quad is 140.5 x 70.25 pixels around (500, 500).
  for (const Probe& p : {Probe{500, 100, kBar}, Probe{500, 900, kBar}, Probe{500, 250, kSky}, Probe{460, 500, kRed},
                         Probe{540, 500, kBlue}, Probe{420, 500, kSky}}) {
    EXPECT_TRUE(Near(shot.At(p.x, p.y), p.colour)) << "at " << p.x << ", " << p.y;
  }
}

}  // namespace

namespace {

// Headless, nobody sees the frames: an app draws none unless asked to.
TEST(HeadlessDrawingTest, AHeadlessAppDrawsOnlyWhenAsked) {
  // Reads the setting from apps that are never initialised: the option alone decides.
  engine::AppOptions options;
  options.headless = true;
  EXPECT_FALSE(engine::App(options).renderEveryFrame());
  options.renderEveryFrame = true;
  EXPECT_TRUE(engine::App(options).renderEveryFrame());
}

// A frame that ends in a scene load is not drawn (its picture would be
// replaced at once); the frames around it are, and a screenshot frame always is.
TEST_F(WorldRendererTest, TheFrameThatLoadsASceneIsNotDrawn) {
  // Registers and loads the scene, so that it can be loaded again by name further down.
  Build("First", [this](engine::Scene& s) {
    s.CreateObject("Camera").Add<engine::Camera>();
    Put(s, "EngineTestQuad", {0, 0, 0});
  });
  Step();
  EXPECT_TRUE(app().drewLastFrame());
  // The load is only requested here; it takes place during the next Step.
  app().scenes().LoadScene("First");
  Step();
  EXPECT_FALSE(app().drewLastFrame()) << "drawn although a load ends the frame";
  // Proves that the load ran in this frame, so the frame was skipped for that reason.
  EXPECT_GT(app().lastFrameTiming().sceneLoadNs, 0);
  // Skipping lasts for one frame only; the next one is drawn again.
  Step();
  EXPECT_TRUE(app().drewLastFrame());
  // With drawing on request switched off, the headless app goes back to drawing nothing.
  app().SetRenderEveryFrame(false);
  Step();
  EXPECT_FALSE(app().drewLastFrame());
}

}  // namespace
