// TextTexturePool: rasterized texts kept after the text they showed changed
// or their owner went away, so an identical text drawn later takes the
// texture instead of being rasterized again. Every new run scene shows the
// same panel texts as the last one; in the software renderer rasterizing a
// panel's texts on its first show costs milliseconds.
//
// App-wide, reached through EngineContext::Shared<TextTexturePool>(). Holds
// at most kCapacity textures and kCapacityBytes of their pixels, the longest
// kept going first; a text larger than the byte budget on its own is not
// kept (a long body text is rasterized again on its next show, which costs
// less than holding megabytes of pixels for a panel that may not return). Clear() must run
// before the renderer that made the textures goes (App does it), and every
// TextTexture that may return a texture here must be gone by then (scenes
// and the ad card are destroyed first). Main thread only.
#pragma once

#include <cstddef>
#include <deque>

#include "engine/ui/TextTexture.h"

namespace engine {

class TextTexturePool {
 public:
  static constexpr std::size_t kCapacity = 128;
  static constexpr std::size_t kCapacityBytes = 2u << 20;  // 4 bytes a pixel

  TextTexturePool() = default;
  ~TextTexturePool();
  TextTexturePool(const TextTexturePool&) = delete;
  TextTexturePool& operator=(const TextTexturePool&) = delete;

  // Destroys every kept texture.
  void Clear();
  std::size_t size() const { return kept_.size(); }
  // Pixel bytes of the kept textures.
  std::size_t bytes() const { return bytes_; }

 private:
  friend class TextTexture;
  // Takes ownership of a built text's texture.
  void Keep(TextTexture::Built built);
  // Hands out a kept text built for exactly `key`, if there is one.
  bool Take(const TextTexture::Key& key, TextTexture::Built& out);

  static std::size_t BytesOf(const TextTexture::Built& b);
  void DropOldest();

  std::deque<TextTexture::Built> kept_;  // oldest first
  std::size_t bytes_ = 0;
};

}  // namespace engine
