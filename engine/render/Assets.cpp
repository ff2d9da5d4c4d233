#include "engine/render/Assets.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "engine/core/Log.h"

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

// Decodes one picture into its alpha mask (and a texture when a renderer is
// given). Returns an empty string on success, else the reason.
std::string LoadPicture(const std::string& path, SDL_Renderer* renderer, Sprite& out) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return IMG_GetError();
  // One known layout: bytes R, G, B, A in memory, whatever the PNG held
  // (rsvg-convert writes opaque pictures as RGB).
  SDL_Surface* rgba = loaded->format->format == SDL_PIXELFORMAT_RGBA32
                          ? loaded
                          : SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  if (rgba != loaded) SDL_FreeSurface(loaded);
  if (!rgba) return SDL_GetError();

  out.width = rgba->w;
  out.height = rgba->h;
  out.alpha.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h));
  SDL_LockSurface(rgba);
  const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
  for (int y = 0; y < rgba->h; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    std::uint8_t* dst = out.alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w);
    for (int x = 0; x < rgba->w; ++x) dst[x] = row[x * 4 + 3];
  }
  SDL_UnlockSurface(rgba);

  std::string error;
  if (renderer) {
    out.texture = SDL_CreateTextureFromSurface(renderer, rgba);
    if (out.texture) {
      SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
    } else {
      error = SDL_GetError();
    }
  }
  SDL_FreeSurface(rgba);
  return error;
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

  bool complete = true;
  for (Entry& e : entries) {
    Sprite s;
    s.name = e.name;
    s.pivot = e.pivot;
    s.pixelsPerUnit = e.pixelsPerUnit;
    s.anchors = std::move(e.anchors);
    const std::string path = folder + "/" + e.file;
    const std::string error = LoadPicture(path, renderer, s);
    if (s.width == 0) {
      LogError("assets: sprite " + e.name + ": cannot read " + path + ": " + error);
      complete = false;
      continue;
    }
    if (!error.empty()) {
      LogError("assets: sprite " + e.name + ": no texture: " + error);
      complete = false;
    }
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
