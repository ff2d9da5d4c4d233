// Assets: the sprites, sounds and fonts made at build time, found through the
// manifest in the asset folder. One instance, owned by the app, reached
// through EngineContext::assets.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/render/Sprite.h"

struct SDL_Renderer;

namespace engine {

class Assets {
 public:
  Assets() = default;
  ~Assets();
  Assets(const Assets&) = delete;
  Assets& operator=(const Assets&) = delete;

  // Reads `folder`/sprites.json and every sprite PNG it lists, making textures
  // on `renderer` (null: alpha masks only). Returns false and logs why when
  // the folder or manifest is missing or broken.
  [[nodiscard]] bool Load(const std::string& folder, SDL_Renderer* renderer);

  // The sprite of that name, or nullptr (a missing sprite is logged once).
  const Sprite* GetSprite(const std::string& name) const;
  // Path of a synthesized sound ("<folder>/sounds/<name>.wav").
  std::string SoundPath(const std::string& name) const;
  const std::string& folder() const { return folder_; }
  // Adds a sprite made in code (tests, generated pictures). Replaces any of the same name.
  Sprite& AddSprite(Sprite sprite);
  std::size_t spriteCount() const { return sprites_.size(); }

 private:
  std::string folder_;
  std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites_;
};

}  // namespace engine
