// TextTexture: a laid-out text rasterized once into a texture and redrawn
// from it every frame. It is rebuilt only when what it shows changes (text,
// size, colour, style, alignment, box size, scale, fonts or the inline
// sprite table); moving the box only moves the texture. Inline sprites are
// drawn from their own textures at the laid-out places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/TextLayout.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Assets;
class TextTexturePool;
class UiDraw;

struct TextSpec {
  std::string text;
  float fontSize = 36.0f;  // reference pixels
  Color color = Color::Black();
  bool bold = false;
  bool rich = true;
  bool wrap = true;
  HorizontalAlign align = HorizontalAlign::kLeft;
  VerticalAlign verticalAlign = VerticalAlign::kTop;

  bool operator==(const TextSpec&) const = default;
};

class TextTexture {
 public:
  TextTexture() = default;
  ~TextTexture();
  TextTexture(const TextTexture&) = delete;
  TextTexture& operator=(const TextTexture&) = delete;

  // Draws `spec` into `screenRect` (screen pixels, y up) at `scale` output
  // pixels per reference pixel, rebuilding the texture first when needed.
  void Draw(const UiDraw& draw, const TextSpec& spec, Rect screenRect, float scale);
  // Rebuilds the texture when needed, without drawing (so the content size
  // is current before placing the text).
  void Prepare(const UiDraw& draw, const TextSpec& spec, Vec2 boxSize, float scale);

  // Size of the laid-out content in output pixels, as of the last build.
  float contentWidth() const { return out_.layoutMaxX - out_.layoutMinX; }
  float contentHeight() const { return out_.layoutHeight; }
  // Times the texture was rebuilt (tests and benchmarks check caching).
  std::uint64_t rebuilds() const { return rebuilds_; }
  // Lets go of the texture: back to the pool the last build was drawn with,
  // if any, else destroyed.
  void Release();

 private:
  friend class TextTexturePool;
  struct Key {
    TextSpec spec;
    int boxW = 0;
    int boxH = 0;
    float scale = 0.0f;
    std::uint64_t fonts = 0;
    std::uint64_t sprites = 0;
    const Assets* assets = nullptr;
    SDL_Renderer* renderer = nullptr;
  };
  struct PlacedSprite {
    std::string name;
    Rect box;  // output pixels relative to the texture's top-left, y down
  };

  // Everything a build produced, as the pool keeps it.
  struct Built {
    Key key;
    SDL_Texture* texture = nullptr;
    int texW = 0;
    int texH = 0;
    // Offset of the texture's top-left from the box's top-left, output pixels.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    std::vector<PlacedSprite> sprites;
    float layoutMinX = 0.0f;
    float layoutMaxX = 0.0f;
    float layoutHeight = 0.0f;
  };
  static bool SameKey(const Key& a, const Key& b);

  void Build(const UiDraw& draw, const Key& key);

  bool built_ = false;
  Built out_;  // what the last build made
  std::uint64_t rebuilds_ = 0;
  // Where the texture goes when this text changes or goes away (null: destroyed).
  TextTexturePool* pool_ = nullptr;
};

}  // namespace engine
