// LoadPicture: a PNG read into a surface of one known 32-bit format. Helper
// threads may load pictures side by side: the only state they share is SDL's
// pixel-format list, whose entries for every picture layout are made once and
// kept (see LoadPicture.cpp).
#pragma once

#include <SDL.h>

#include <string>

namespace engine {

// The picture at `path` in `format` (rsvg-convert writes opaque pictures as
// RGB, so a conversion is often needed), owned by the caller; null, with
// SDL's reason in `error` when given, when it cannot be read or converted.
SDL_Surface* LoadPicture(const std::string& path, Uint32 format, std::string* error = nullptr);

}  // namespace engine
