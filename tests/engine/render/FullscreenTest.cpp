// F11 on a real X server (Xvfb) with no window manager: the window must
// really cover the display, not only be said to by SDL.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/X11Window.h"
#include "tests/support/Xvfb.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using testsupport::Xvfb;

TEST(FullscreenTest, WithoutAWindowManagerTheWindowReallyCoversTheDisplay) {
  Xvfb x(1600, 900);
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb to run against";
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
#if defined(__SANITIZE_ADDRESS__)
  // SDL's X11 driver brings in D-Bus and the GL stack, which keep (and, once
  // unloaded, cannot even name) a few allocations past SDL_Quit. They are
  // the system's, not the engine's.
  __lsan::ScopedDisabler systemLibraries;
#endif
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    engine::Renderer renderer;
    engine::Renderer::Options o;
    o.headless = false;
    o.title = "FullscreenTest";
    ASSERT_TRUE(renderer.Init(o)) << renderer.error();
    SDL_PumpEvents();
    EXPECT_FALSE(engine::x11::HasWindowManager(renderer.window()));
    const auto before = engine::x11::ServerWindowSize(renderer.window());
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->width, 1280);

    renderer.ToggleFullscreen();
    SDL_PumpEvents();
    const auto full = engine::x11::ServerWindowSize(renderer.window());
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->width, 1600);
    EXPECT_EQ(full->height, 900);
    renderer.BeginFrame(engine::Color::Black());
    EXPECT_EQ(renderer.viewport().w, 1600.0f) << "the picture fills the display it really has";

    renderer.ToggleFullscreen();
    SDL_PumpEvents();
    const auto back = engine::x11::ServerWindowSize(renderer.window());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 1280);
    EXPECT_EQ(back->height, 720);
  }
  SDL_Quit();
}

}  // namespace
