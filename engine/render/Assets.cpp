#include "engine/render/Assets.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/LoadPicture.h"
#include "engine/render/SpritePack.h"

#ifdef __linux__
#include <sched.h>
#endif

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

// Where one picture is read from: an entry of the sprite pack, else its PNG
// (also when the pack's entry turns out damaged).
struct Source {
  std::string path;                  // the PNG
  const SpritePack* pack = nullptr;  // null: the PNG only
  std::size_t entry = 0;
  // A large picture from the pack: not decoded now (Sprite::MakeTextureLater).
  bool later = false;
};

// One picture decoded into `format` (a 32-bit format whose alpha is the
// fourth byte in memory). Touches no shared state, so
// pictures can be decoded side by side.
struct Decoded {
  // Set before decoding when the picture can go straight into its texture's
  // memory (a locked texture of the software renderer, at the pack entry's size).
  SDL_Texture* texture = nullptr;
  std::uint8_t* target = nullptr;
  int targetPitch = 0;

  bool intoTarget = false;                 // the pixels are in `target`
  SDL_Surface* surface = nullptr;          // else from a PNG
  std::unique_ptr<std::uint8_t[]> packed;  // else from the pack: width * height * 4, no padding
  int width = 0;
  int height = 0;
  int pitch = 0;
  bool fromPack = false;
  std::string error;
  std::string packError;  // the pack's entry was damaged; the PNG was read instead
  const std::uint8_t* pixels() const {
    if (intoTarget) return target;
    return surface ? static_cast<const std::uint8_t*>(surface->pixels) : packed.get();
  }
};

void Decode(const Source& source, Uint32 format, Decoded& out) {
  if (source.pack) {
    const SpritePack::Entry& e = source.pack->entry(source.entry);
    const bool bgra = format == SDL_PIXELFORMAT_BGRA32;
    const int rowBytes = e.width * 4;
    if (out.target && out.targetPitch == rowBytes) {
      out.intoTarget = source.pack->Decode(source.entry, bgra, out.target, &out.packError);
      out.fromPack = out.intoTarget;
    } else {
      // Left uninitialised: every byte is written by the decoder.
      out.packed = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(rowBytes) *
                                                                   static_cast<std::size_t>(e.height));
      out.fromPack = source.pack->Decode(source.entry, bgra, out.packed.get(), &out.packError);
      if (!out.fromPack) out.packed.reset();
    }
    if (out.fromPack) {
      out.width = e.width;
      out.height = e.height;
      out.pitch = rowBytes;
    }
  }
  if (!out.fromPack) {
    // The texture's own layout, so making it is a plain copy.
    out.surface = LoadPicture(source.path, format, &out.error);
    if (!out.surface) return;
    SDL_LockSurface(out.surface);  // a no-op for these surfaces; pixels stay put until freed
    out.width = out.surface->w;
    out.height = out.surface->h;
    out.pitch = out.surface->pitch;
  }
}

void Release(Decoded& d) {
  if (d.surface) {
    SDL_UnlockSurface(d.surface);
    SDL_FreeSurface(d.surface);
  }
  d.surface = nullptr;
  d.packed.reset();
}

// The CPUs this process may run on (taskset, cgroups), which can be far
// fewer than the machine has.
unsigned UsableCpus() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// Decodes every picture. Decoding is most of the cost of loading, so it runs
// on a few short-lived worker threads (one a usable CPU) that are joined
// before this returns; textures are made and unlocked on the calling thread,
// as SDL requires.
void DecodeAll(const std::vector<Source>& sources, Uint32 format, std::vector<Decoded>& out) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < sources.size(); i = next++) {
      if (sources[i].later) continue;
      try {
        Decode(sources[i], format, out[i]);
      } catch (const std::exception& e) {  // out of memory for the pixels or a mask
        Release(out[i]);
        out[i].intoTarget = false;
        out[i].error = e.what();
      }
    }
  };
  const std::size_t helpers = std::min<std::size_t>({UsableCpus(), 8u, sources.size()});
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

bool IsSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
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

  // The pictures come from the sprite pack where it has them at the size
  // the manifest gives; a missing pack means the PNGs, a damaged one too.
  std::shared_ptr<const SpritePack> pack;
  const std::string packPath = folder + "/sprites.pack";
  std::error_code ec;
  if (std::filesystem::exists(packPath, ec)) {
    std::string why;
    pack = SpritePack::Open(packPath, &why);
    if (!pack) LogWarning("assets: sprite pack " + packPath + " is unusable (" + why + "); loading the PNGs");
  }
  std::vector<Source> sources(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    sources[i].path = folder + "/" + e.file;
    if (!pack) continue;
    const std::optional<std::size_t> at = pack->Find(e.name);
    if (!at) continue;
    const SpritePack::Entry& pe = pack->entry(*at);
    if ((e.width != 0 && e.width != pe.width) || (e.height != 0 && e.height != pe.height)) continue;  // stale
    sources[i].pack = pack.get();
    sources[i].entry = *at;
    sources[i].later = renderer != nullptr && static_cast<std::size_t>(pe.width) * static_cast<std::size_t>(pe.height) >=
                                                  kLargePicturePixels;
  }
  // Started here, on this thread, so the workers never race to start the PNG loader.
  IMG_Init(IMG_INIT_PNG);
  std::vector<Decoded> decoded(entries.size());
  const Uint32 format = TextureFormat(renderer);
  if (IsSoftware(renderer)) {
    // The software renderer keeps a texture's pixels in plain memory: pack
    // pictures are decoded straight into it (locked, from the helper
    // threads), which saves a buffer and a copy of every picture.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!sources[i].pack || sources[i].later) continue;
      const SpritePack::Entry& pe = sources[i].pack->entry(sources[i].entry);
      Decoded& d = decoded[i];
      d.texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, pe.width, pe.height);
      void* pixels = nullptr;
      if (d.texture && SDL_LockTexture(d.texture, nullptr, &pixels, &d.targetPitch) == 0) {
        d.target = static_cast<std::uint8_t*>(pixels);
      } else if (d.texture) {
        SDL_DestroyTexture(d.texture);
        d.texture = nullptr;
      }
    }
  }
  DecodeAll(sources, format, decoded);

  bool complete = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    Decoded& d = decoded[i];
    if (!d.packError.empty()) LogWarning("assets: sprite pack " + packPath + ": " + d.packError + "; loading the PNG");
    if (d.texture) {
      SDL_UnlockTexture(d.texture);
      if (!d.intoTarget) {
        // Its picture came from elsewhere after all: a texture of its own size below.
        SDL_DestroyTexture(d.texture);
        d.texture = nullptr;
      }
    }
    const bool later = sources[i].later;
    if (!later && !d.pixels()) {
      LogError("assets: sprite " + e.name + ": cannot read " + sources[i].path + ": " + d.error);
      complete = false;
      continue;
    }
    Sprite s;
    s.name = e.name;
    s.file = sources[i].path;
    if (d.fromPack || later) {
      s.pack = pack;
      s.packEntry = sources[i].entry;
    }
    s.pivot = e.pivot;
    s.pixelsPerUnit = e.pixelsPerUnit;
    s.anchors = std::move(e.anchors);
    s.width = later ? pack->entry(sources[i].entry).width : d.width;
    s.height = later ? pack->entry(sources[i].entry).height : d.height;
    if (later) {
      s.renderer = renderer;
      s.format = format;
      s.MakeTextureLater();
    } else if (renderer) {
      if (d.texture) {
        s.texture = d.texture;  // already holds the picture
        d.texture = nullptr;
      } else {
        s.texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, s.width, s.height);
        if (s.texture && SDL_UpdateTexture(s.texture, nullptr, d.pixels(), d.pitch) != 0) {
          SDL_DestroyTexture(s.texture);
          s.texture = nullptr;
        }
      }
      if (s.texture) {
        s.renderer = renderer;  // its picture can be read again: see Sprite::ReleaseTexture
        s.format = format;
        SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeLinear);
      } else {
        LogError("assets: sprite " + e.name + ": no texture: " + SDL_GetError());
        complete = false;
      }
    }
    Release(d);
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
