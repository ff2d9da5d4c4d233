/*
 * Stores finished builds in a deque and keeps bytes_ in step with their pixel sizes. Keep drops
 * entries from the front until the new one fits, then appends it; Take searches from the back and
 * moves a match out, so its texture then belongs to the caller.
 */
#include "engine/ui/TextTexturePool.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

namespace engine {

TextTexturePool::~TextTexturePool() { Clear(); }

void TextTexturePool::Clear() {
  for (TextTexture::Built& b : kept_) {
    if (b.texture) SDL_DestroyTexture(b.texture);
  }
  kept_.clear();
  bytes_ = 0;
}

std::size_t TextTexturePool::BytesOf(const TextTexture::Built& b) {
  return static_cast<std::size_t>(std::max(b.texW, 0)) * static_cast<std::size_t>(std::max(b.texH, 0)) * 4u;
}

void TextTexturePool::DropOldest() {
  if (kept_.front().texture) SDL_DestroyTexture(kept_.front().texture);
  bytes_ -= BytesOf(kept_.front());
  kept_.pop_front();
}

void TextTexturePool::Keep(TextTexture::Built built) {
  if (!built.texture) return;
  const std::size_t size = BytesOf(built);
  // Checked before evicting, so an oversized text does not empty the pool for nothing.
  if (size > kCapacityBytes) {
    SDL_DestroyTexture(built.texture);
    return;
  }
  while (!kept_.empty() && (kept_.size() >= kCapacity || bytes_ + size > kCapacityBytes)) DropOldest();
  bytes_ += size;
  kept_.push_back(std::move(built));
}

bool TextTexturePool::Take(const TextTexture::Key& key, TextTexture::Built& out) {
  // Newest first: a text that just changed back is the likeliest match.
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (TextTexture::SameKey(it->key, key)) {
      out = std::move(*it);
      bytes_ -= BytesOf(out);
      // A reverse iterator's base lies one past its element, hence the step before converting.
      kept_.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

}  // namespace engine
