#include "engine/render/LoadPicture.h"

#include <SDL_image.h>

namespace engine {

SDL_Surface* LoadPicture(const std::string& path, Uint32 format, std::string* error) {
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
