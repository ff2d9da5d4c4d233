// Assets: the sprites, sounds and fonts made at build time, found through the
// manifest in the asset folder. One instance, owned by the app, reached
// through EngineContext::assets.
//
// Sprites live as long as the Assets object and never move: a `const Sprite*`
// taken from GetSprite stays valid until the Assets object is destroyed, also
// when a later Load or AddSprite replaces the sprite of that name (it is
// updated in place).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/render/Sprite.h"

struct SDL_Renderer;

namespace engine {

class Assets {
 public:
  Assets() = default;
  ~Assets();
  Assets(const Assets&) = delete;
  Assets& operator=(const Assets&) = delete;

  // Reads `folder`/sprites.json (written by the sprite build step) and every
  // sprite picture it lists, keeping each picture's alpha mask and, when
  // `renderer` is not null, making a texture on it (null: alpha masks only,
  // for tests that need no drawing). Pictures come from `folder`/sprites.pack
  // (SpritePack) where it holds them at the manifest's size, else from their
  // PNGs: an unreadable pack, or a damaged entry in it, is logged once and
  // the PNGs are read instead. Returns false with one logged line when the
  // manifest is missing or broken; a listed picture that cannot be read is
  // logged and skipped, the others load, and the result is false as well.
  // Large pictures in the pack (kLargePicturePixels) are not decoded here:
  // their textures are made when first drawn at their own size
  // (Sprite::Texture), and most are only ever drawn from resized copies.
  // Call from the main thread, before the first frame that draws (the
  // renderer must outlive this object).
  [[nodiscard]] bool Load(const std::string& folder, SDL_Renderer* renderer);

  // The sprite of that name, or nullptr (a missing sprite is logged once per name).
  const Sprite* GetSprite(std::string_view name) const;
  // Whether a sprite of that name exists, without logging.
  bool HasSprite(std::string_view name) const { return sprites_.find(name) != sprites_.end(); }
  // Path of a synthesized sound ("<folder>/sounds/<name>.wav").
  std::string SoundPath(const std::string& name) const;
  const std::string& folder() const { return folder_; }
  // Adds a sprite made in code (tests, generated pictures). Replaces any of
  // the same name in place. A texture in `sprite` becomes owned by Assets.
  Sprite& AddSprite(Sprite sprite);
  std::size_t spriteCount() const { return sprites_.size(); }
  // Calls fn(const Sprite&) for every sprite, in name order.
  template <class Fn>
  void ForEachSprite(Fn&& fn) const {
    for (const auto& [name, sprite] : sprites_) fn(*sprite);
  }

 private:
  std::string folder_;
  std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites_;
  // Names asked for and not found, so each is logged only once.
  mutable std::set<std::string, std::less<>> reportedMissing_;
};

}  // namespace engine
