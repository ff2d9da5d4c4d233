#include "engine/render/LoadPicture.h"

#include <SDL_image.h>

namespace engine {

namespace {

// SDL keeps one SDL_PixelFormat per layout in a process-wide list, guarded
// by a spin lock of its own, and frees an entry when its last surface goes.
// Pictures decoded side by side would otherwise share entries that one
// thread made (read by the others with only that lock between them) and
// that could be freed and made anew while another thread works. Every layout
// a PNG loads or converts into is made once, by the first caller, and held
// for the life of the process (a few small structs): the other threads pass
// the same guarded initialisation first, so they find each entry made
// before they start and never see one freed.
void HoldPictureFormats() {
  static const bool held = [] {
    for (const Uint32 format : {SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_RGB888,
                                SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_RGBX8888, SDL_PIXELFORMAT_BGRX8888,
                                SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGBA8888,
                                SDL_PIXELFORMAT_BGRA8888}) {
      (void)SDL_AllocFormat(format);  // never freed: the entry lives as long as the process
    }
    return true;
  }();
  (void)held;
}

}  // namespace

SDL_Surface* LoadPicture(const std::string& path, Uint32 format, std::string* error) {
  HoldPictureFormats();
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) {
    if (error) *error = IMG_GetError();
    return nullptr;
  }
  SDL_Surface* converted = loaded->format->format == format ? loaded : SDL_ConvertSurfaceFormat(loaded, format, 0);
  if (converted != loaded) SDL_FreeSurface(loaded);
  if (!converted && error) *error = SDL_GetError();
  return converted;
}

}  // namespace engine
