// lunadrift-sprite-pack: packs every picture the sprite manifest lists into
// one sprite pack (engine/render/SpritePack.h), which the game loads instead
// of the PNGs.
//
//   lunadrift-sprite-pack --manifest FILE --out FILE [--level N]
//
// --manifest: the asset folder's sprites.json (picture paths are relative to
// its folder); --level: Zstandard level, default 19 (decoding is equally fast
// at every level, so only the build pays for a high one).
//
// Each picture is read exactly as the game would read the PNG (SDL_image,
// converted to B, G, R, A), so a sprite looks the same from either source.
// Any unreadable picture or manifest fails with one "error:" line.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/LoadPicture.h"
#include "engine/render/SpritePack.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: lunadrift-sprite-pack --manifest FILE --out FILE [--level N]\n");
  return 2;
}

int Error(const std::string& text) {
  std::fprintf(stderr, "error: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string manifestPath;
  std::string outPath;
  int level = 19;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    if (arg == "--manifest") {
      manifestPath = argv[++i];
    } else if (arg == "--out") {
      outPath = argv[++i];
    } else if (arg == "--level") {
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || v < 1 || v > 22) return Usage();
      level = static_cast<int>(v);
    } else {
      return Usage();
    }
  }
  if (manifestPath.empty() || outPath.empty()) return Usage();

  const std::filesystem::path folder = std::filesystem::path(manifestPath).parent_path();
  std::vector<engine::SpritePack::Picture> pictures;
  try {
    std::ifstream in(manifestPath, std::ios::binary);
    if (!in) return Error("cannot read " + manifestPath);
    const nlohmann::json manifest = nlohmann::json::parse(in);
    for (const auto& [name, sprite] : manifest.at("sprites").items()) {
      const std::string file = (folder / sprite.at("file").get<std::string>()).string();
      std::string why;
      SDL_Surface* s = engine::LoadPicture(file, SDL_PIXELFORMAT_BGRA32, &why);
      if (!s) return Error("sprite " + name + ": cannot read " + file + ": " + why);
      engine::SpritePack::Picture p;
      p.name = name;
      p.width = s->w;
      p.height = s->h;
      p.bgra.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h) * 4u);
      SDL_LockSurface(s);
      const std::size_t row = static_cast<std::size_t>(s->w) * 4u;
      for (int y = 0; y < s->h; ++y) {
        std::memcpy(p.bgra.data() + static_cast<std::size_t>(y) * row,
                    static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch, row);
      }
      SDL_UnlockSurface(s);
      SDL_FreeSurface(s);
      pictures.push_back(std::move(p));
    }
  } catch (const std::exception& e) {
    return Error("sprite manifest " + manifestPath + " is broken: " + e.what());
  }
  std::string why;
  if (!engine::SpritePack::Write(outPath, pictures, level, &why)) return Error(outPath + ": " + why);
  return 0;
}
