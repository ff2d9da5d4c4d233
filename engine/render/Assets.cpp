#include "engine/render/Assets.h"

namespace engine {
Assets::~Assets() = default;
bool Assets::Load(const std::string& folder, SDL_Renderer* /*renderer*/) {
  folder_ = folder;
  return true;
}
const Sprite* Assets::GetSprite(const std::string& name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : it->second.get();
}
std::string Assets::SoundPath(const std::string& name) const { return folder_ + "/sounds/" + name + ".wav"; }
Sprite& Assets::AddSprite(Sprite sprite) {
  auto owned = std::make_unique<Sprite>(std::move(sprite));
  Sprite& ref = *owned;
  sprites_[ref.name] = std::move(owned);
  return ref;
}
}  // namespace engine
