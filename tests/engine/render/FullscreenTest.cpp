// F11 on a real X server (Xvfb) with no window manager: the window must
// really cover the display, not only be said to by SDL.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/X11Window.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace {

// An Xvfb of its own on a free display number (-displayfd), local sockets
// only, stopped when the object goes away.
class Xvfb {
 public:
  Xvfb(int width, int height) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                          "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const bool spawned =
        posix_spawn(&pid_, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (!spawned) {
      pid_ = -1;
      ::close(fds[0]);
      return;
    }
    // Xvfb writes the display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 30000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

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
