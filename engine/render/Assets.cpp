#include "engine/render/Assets.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/LoadPicture.h"

namespace engine {

namespace {

void DestroyTexture(Sprite& s) {
  if (s.texture) SDL_DestroyTexture(s.texture);
  s.texture = nullptr;
}

Vec2 ReadVec2(const nlohmann::json& v) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
    throw std::runtime_error("expected [x, y], got " + v.dump());
  }
  return {v[0].get<float>(), v[1].get<float>()};
}

// One picture decoded into `format` (a 32-bit format whose alpha is the
// fourth byte in memory) plus its alpha mask. Touches no shared state, so
// pictures can be decoded side by side.
struct Decoded {
  SDL_Surface* rgba = nullptr;
  std::vector<std::uint8_t> alpha;
  std::string error;
};

void Decode(const std::string& path, Uint32 format, Decoded& out) {
  // The texture's own layout, so making it is a plain copy.
  SDL_Surface* rgba = LoadPicture(path, format, &out.error);
  if (!rgba) return;
  out.alpha.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h));
  SDL_LockSurface(rgba);
  const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
  for (int y = 0; y < rgba->h; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    std::uint8_t* dst = out.alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w);
    for (int x = 0; x < rgba->w; ++x) dst[x] = row[x * 4 + 3];
  }
  SDL_UnlockSurface(rgba);
  out.rgba = rgba;
}

// Decodes every picture. PNG inflation is most of the cost of loading, so it
// runs on a few short-lived worker threads that are joined before this
// returns; textures are made afterwards on the calling thread, as SDL requires.
void DecodeAll(const std::vector<std::string>& paths, Uint32 format, std::vector<Decoded>& out) {
  out.resize(paths.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      try {
        Decode(paths[i], format, out[i]);
      } catch (const std::exception& e) {  // out of memory for a mask
        out[i].error = e.what();
      }
    }
  };
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min<std::size_t>({hardware, 8u, paths.size()});
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < helpers; ++t) {
    try {
      // SDL keeps per-thread state (its error text) for threads it did not
      // start; a helper frees it before it ends.
      pool.emplace_back([&work] {
        work();
        SDL_TLSCleanup();
      });
    } catch (const std::system_error&) {
      break;  // fewer helpers; the calling thread still does the rest
    }
  }
  work();
  for (std::thread& t : pool) t.join();
}

// The renderer's preferred 32-bit texture format with alpha in the fourth
// byte in memory (ARGB8888 or ABGR8888 on little-endian machines), else RGBA32.
Uint32 TextureFormat(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) {
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
      const Uint32 f = info.texture_formats[i];
      if (f == SDL_PIXELFORMAT_RGBA32 || f == SDL_PIXELFORMAT_BGRA32) return f;
    }
  }
  return SDL_PIXELFORMAT_RGBA32;
}

}  // namespace

Assets::~Assets() {
  for (auto& [name, sprite] : sprites_) DestroyTexture(*sprite);
}

bool Assets::Load(const std::string& folder, SDL_Renderer* renderer) {
  folder_ = folder;
  const std::string manifestPath = folder + "/sprites.json";
  std::ifstream in(manifestPath, std::ios::binary);
  if (!in) {
    LogError("assets: no sprite manifest at " + manifestPath + " (build the lunadrift_assets target)");
    return false;
  }

  struct Entry {
    std::string name;
    std::string file;
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 128.0f;
    int width = 0;
    int height = 0;
    std::vector<std::pair<std::string, Vec2>> anchors;
  };
  std::vector<Entry> entries;
  try {
    const nlohmann::json manifest = nlohmann::json::parse(in);
    const nlohmann::json& sprites = manifest.at("sprites");
    if (!sprites.is_object()) throw std::runtime_error("\"sprites\" is not an object");
    entries.reserve(sprites.size());
    for (const auto& [name, s] : sprites.items()) {
      Entry e;
      e.name = name;
      e.file = s.at("file").get<std::string>();
      e.width = s.value("width", 0);
      e.height = s.value("height", 0);
      if (s.contains("pivot")) e.pivot = ReadVec2(s.at("pivot"));
      e.pixelsPerUnit = s.value("pixelsPerUnit", manifest.value("pixelsPerUnit", 128.0f));
      if (!(e.pixelsPerUnit > 0.0f)) throw std::runtime_error("sprite " + name + " has no positive pixelsPerUnit");
      if (s.contains("anchors")) {
        for (const auto& [anchor, p] : s.at("anchors").items()) e.anchors.emplace_back(anchor, ReadVec2(p));
      }
      entries.push_back(std::move(e));
    }
  } catch (const std::exception& ex) {
    LogError("assets: sprite manifest " + manifestPath + " is broken: " + ex.what());
    return false;
  }

  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const Entry& e : entries) paths.push_back(folder + "/" + e.file);
  // Started here, on this thread, so the workers never race to start the PNG loader.
  IMG_Init(IMG_INIT_PNG);
  std::vector<Decoded> decoded;
  const Uint32 format = TextureFormat(renderer);
  DecodeAll(paths, format, decoded);

  bool complete = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    Decoded& d = decoded[i];
    if (!d.rgba) {
      LogError("assets: sprite " + e.name + ": cannot read " + paths[i] + ": " + d.error);
      complete = false;
      continue;
    }
    Sprite s;
    s.name = e.name;
    s.file = paths[i];
    s.pivot = e.pivot;
    s.pixelsPerUnit = e.pixelsPerUnit;
    s.anchors = std::move(e.anchors);
    s.width = d.rgba->w;
    s.height = d.rgba->h;
    s.alpha = std::move(d.alpha);
    if (renderer) {
      s.texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, s.width, s.height);
      if (s.texture && SDL_UpdateTexture(s.texture, nullptr, d.rgba->pixels, d.rgba->pitch) != 0) {
        SDL_DestroyTexture(s.texture);
        s.texture = nullptr;
      }
      if (s.texture) {
        SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeLinear);
      } else {
        LogError("assets: sprite " + e.name + ": no texture: " + SDL_GetError());
        complete = false;
      }
    }
    SDL_FreeSurface(d.rgba);
    d.rgba = nullptr;
    if ((e.width != 0 && e.width != s.width) || (e.height != 0 && e.height != s.height)) {
      LogWarning("assets: sprite " + e.name + " is " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                 " but the manifest says " + std::to_string(e.width) + "x" + std::to_string(e.height) +
                 " (stale build?)");
    }
    AddSprite(std::move(s));
  }
  return complete;
}

const Sprite* Assets::GetSprite(std::string_view name) const {
  auto it = sprites_.find(name);
  if (it != sprites_.end()) return it->second.get();
  if (reportedMissing_.find(name) == reportedMissing_.end()) {
    reportedMissing_.emplace(name);
    LogWarning("assets: no sprite named '" + std::string(name) + "'");
  }
  return nullptr;
}

std::string Assets::SoundPath(const std::string& name) const { return folder_ + "/sounds/" + name + ".wav"; }

Sprite& Assets::AddSprite(Sprite sprite) {
  auto it = sprites_.find(sprite.name);
  if (it != sprites_.end()) {
    // In place, so pointers handed out earlier stay valid.
    Sprite& existing = *it->second;
    if (existing.texture != sprite.texture) DestroyTexture(existing);
    existing = std::move(sprite);
    return existing;
  }
  reportedMissing_.erase(sprite.name);
  auto owned = std::make_unique<Sprite>(std::move(sprite));
  Sprite& ref = *owned;
  sprites_.emplace(ref.name, std::move(owned));
  return ref;
}

}  // namespace engine
