#include "engine/render/X11Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace engine::x11 {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

struct Xlib {
  decltype(&::XInternAtom) internAtom = nullptr;
  decltype(&::XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&::XGetWindowAttributes) getWindowAttributes = nullptr;
  decltype(&::XFree) free = nullptr;
  bool ok() const { return internAtom && getWindowProperty && getWindowAttributes && free; }
};

// The library SDL loaded; RTLD_NOLOAD never loads a second one.
const Xlib& Lib() {
  static const Xlib lib = [] {
    Xlib l;
    void* handle = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return l;
    l.internAtom = reinterpret_cast<decltype(l.internAtom)>(::dlsym(handle, "XInternAtom"));
    l.getWindowProperty = reinterpret_cast<decltype(l.getWindowProperty)>(::dlsym(handle, "XGetWindowProperty"));
    l.getWindowAttributes = reinterpret_cast<decltype(l.getWindowAttributes)>(::dlsym(handle, "XGetWindowAttributes"));
    l.free = reinterpret_cast<decltype(l.free)>(::dlsym(handle, "XFree"));
    return l;
  }();
  return lib;
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
         info.info.x11.display != nullptr;
}

// The window that _NET_SUPPORTING_WM_CHECK names on `owner`, or 0.
::Window CheckWindow(const Xlib& x, Display* display, ::Window owner) {
  const Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  ::Window named = 0;
  if (x.getWindowProperty(display, owner, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data) {
    named = *reinterpret_cast<::Window*>(data);
  }
  if (data) x.free(data);
  return named;
}

}  // namespace

bool HasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  const Xlib& x = Lib();
  if (!X11Info(window, info) || !x.ok()) return true;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (x.getWindowAttributes(display, info.info.x11.window, &attributes) == 0) return true;
  // EWMH: a running window manager names its check window on the root.
  // (The check window itself is not read: a stale name left by a manager
  // that has quit would raise an X error, which ends the process.)
  return CheckWindow(x, display, attributes.root) != 0;
}

std::optional<WindowSize> ServerWindowSize(SDL_Window* window) {
  SDL_SysWMinfo info;
  const Xlib& x = Lib();
  if (!X11Info(window, info) || !x.ok()) return std::nullopt;
  XWindowAttributes attributes;
  if (x.getWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) return std::nullopt;
  return WindowSize{attributes.width, attributes.height};
}

#else  // SDL built without X11

bool HasWindowManager(SDL_Window*) { return true; }
std::optional<WindowSize> ServerWindowSize(SDL_Window*) { return std::nullopt; }

#endif

}  // namespace engine::x11
