// What SDL cannot tell about a window on X11.
//
// SDL's desktop fullscreen asks the window manager for it (the EWMH
// _NET_WM_STATE_FULLSCREEN message). With no window manager running nobody
// answers, the window keeps its size, and SDL still reports the display's
// size: the game then draws a full-screen picture into a small window,
// cropped and zoomed, until the window is resized by hand.
//
// The Xlib calls are looked up in the libX11 that SDL's X11 driver has
// already loaded, so nothing here links X11 or does anything on other video
// drivers (Wayland, KMS, offscreen), where a window manager is assumed.
#pragma once

#include <optional>

struct SDL_Window;

namespace engine::x11 {

// False only when the window is on X11 and no EWMH window manager runs.
bool HasWindowManager(SDL_Window* window);

struct WindowSize {
  int width = 0;
  int height = 0;
};
// The size the X server gives the window, or nothing when it is not an X11
// window.
std::optional<WindowSize> ServerWindowSize(SDL_Window* window);

}  // namespace engine::x11
