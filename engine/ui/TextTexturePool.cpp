#include "engine/ui/TextTexturePool.h"

#include <SDL.h>

#include <utility>

namespace engine {

TextTexturePool::~TextTexturePool() { Clear(); }

void TextTexturePool::Clear() {
  for (TextTexture::Built& b : kept_) {
    if (b.texture) SDL_DestroyTexture(b.texture);
  }
  kept_.clear();
}

void TextTexturePool::Keep(TextTexture::Built built) {
  if (!built.texture) return;
  while (kept_.size() >= kCapacity) {
    if (kept_.front().texture) SDL_DestroyTexture(kept_.front().texture);
    kept_.pop_front();
  }
  kept_.push_back(std::move(built));
}

bool TextTexturePool::Take(const TextTexture::Key& key, TextTexture::Built& out) {
  // Newest first: a text that just changed back is the likeliest match.
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (TextTexture::SameKey(it->key, key)) {
      out = std::move(*it);
      kept_.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

}  // namespace engine
