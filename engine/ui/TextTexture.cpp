/*
 * Keeps a text's rendered texture and layout until something that affects them changes. Prepare
 * compares the current inputs with the stored key and calls Build on a difference; Draw goes
 * through Prepare first, so it can be called alone. Build hands the old result back, takes a
 * matching one from the pool if there is one, and otherwise parses, lays out, paints the glyphs on
 * a surface and uploads it. Inline sprites are only recorded there and are drawn separately each
 * time.
 */
#include "engine/ui/TextTexture.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Assets.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/RichTextSprites.h"
#include "engine/ui/TextTexturePool.h"
#include "engine/ui/UiDraw.h"

namespace engine {
namespace {

// Adding 0.5 rounds to the nearest step instead of down: 0.5 becomes 128.
Uint8 ToByte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Composites `src` over `dst` at (dx, dy) with straight (not premultiplied)
// alpha, scaling the source alpha by `alpha`. SDL's own blit darkens edges
// over a transparent target, which would show as grey fringes on the text.
void BlendOver(SDL_Surface* dst, SDL_Surface* src, int dx, int dy, Uint8 alpha) {
  // Both surfaces must be 32-bit ARGB8888, as the pixels are read as whole words with alpha in the
  // top byte.
  const auto* sp = static_cast<const Uint8*>(src->pixels);
  auto* dp = static_cast<Uint8*>(dst->pixels);
  for (int y = 0; y < src->h; ++y) {
    const int ty = dy + y;
    if (ty < 0 || ty >= dst->h) continue;
    // The pitch counts bytes and may include padding, so rows are stepped in bytes before the
    // cast.
    const auto* srow = reinterpret_cast<const Uint32*>(sp + static_cast<std::ptrdiff_t>(y) * src->pitch);
    auto* drow = reinterpret_cast<Uint32*>(dp + static_cast<std::ptrdiff_t>(ty) * dst->pitch);
    for (int x = 0; x < src->w; ++x) {
      const int tx = dx + x;
      if (tx < 0 || tx >= dst->w) continue;
      const Uint32 s = srow[x];
      const Uint32 sa = ((s >> 24) & 0xFF) * alpha / 255;
      if (sa == 0) continue;
      const Uint32 d = drow[tx];
      const Uint32 da = (d >> 24) & 0xFF;
      // Nothing shows through from below, so the source colour is taken as it is.
      if (da == 0 || sa == 255) {
        drow[tx] = (sa << 24) | (s & 0x00FFFFFF);
        continue;
      }
      // Half-transparent over opaque, 128 + 255 * 127 / 255, gives 255. outA is at least sa, which
      // is above 0 here, so the division below is defined.
      const Uint32 outA = sa + da * (255 - sa) / 255;
      auto channel = [&](int shift) {
        const Uint32 sc = (s >> shift) & 0xFF;
        const Uint32 dc = (d >> shift) & 0xFF;
        return (sc * sa + dc * da * (255 - sa) / 255) / outA;
      };
      drow[tx] = (outA << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
    }
  }
}

}  // namespace

TextTexture::~TextTexture() { Release(); }

// Covers the same fields as the comparison in Prepare; a field added to Key has to go into both.
bool TextTexture::SameKey(const Key& a, const Key& b) {
  return a.spec == b.spec && a.boxW == b.boxW && a.boxH == b.boxH && a.scale == b.scale && a.fonts == b.fonts &&
         a.sprites == b.sprites && a.assets == b.assets && a.renderer == b.renderer;
}

void TextTexture::Release() {
  // Only a finished build has a key that describes its texture, which is what the pool stores it
  // under.
  if (out_.texture && built_ && pool_) {
    pool_->Keep(std::move(out_));
  } else if (out_.texture) {
    SDL_DestroyTexture(out_.texture);
  }
  // Moving out_ copies the raw pointer and leaves it in place, so it must be cleared or the
  // texture would be released a second time.
  out_.texture = nullptr;
  out_.sprites.clear();
  built_ = false;
}

void TextTexture::Prepare(const UiDraw& draw, const TextSpec& spec, Vec2 boxSize, float scale) {
  // Whole pixels keep tiny size changes from forcing a rebuild: 199.8 and 200.3 both give 200.
  const int boxW = static_cast<int>(std::lround(boxSize.x));
  const int boxH = static_cast<int>(std::lround(boxSize.y));
  // Compared field by field: the common case (nothing changed) copies nothing.
  const std::uint64_t fonts = draw.fonts() ? draw.fonts()->generation() : 0;
  const std::uint64_t sprites = draw.inlineSprites() ? draw.inlineSprites()->generation() : 0;
  const bool current = built_ && out_.key.spec == spec && out_.key.boxW == boxW && out_.key.boxH == boxH &&
                       out_.key.scale == scale && out_.key.fonts == fonts && out_.key.sprites == sprites &&
                       out_.key.assets == draw.assets() && out_.key.renderer == draw.sdl();
  if (!current) {
    Key key;
    key.spec = spec;
    key.boxW = boxW;
    key.boxH = boxH;
    key.scale = scale;
    key.fonts = fonts;
    key.sprites = sprites;
    key.assets = draw.assets();
    key.renderer = draw.sdl();
    Build(draw, key);
  }
}

void TextTexture::Draw(const UiDraw& draw, const TextSpec& spec, Rect screenRect, float scale) {
  Prepare(draw, spec, {screenRect.w, screenRect.h}, scale);
  const Rect out = draw.ToOutput(screenRect);
  const float x = out.x + out_.offsetX;
  const float y = out.y + out_.offsetY;
  // Can be null while there are still sprites to draw, as in a text made of sprites alone.
  if (out_.texture) draw.DrawTexture(out_.texture, x, y, out_.texW, out_.texH);
  if (!out_.sprites.empty() && draw.assets()) {
    for (const PlacedSprite& ps : out_.sprites) {
      const Sprite* sprite = draw.assets()->GetSprite(ps.name);
      if (!sprite || !sprite->HasTexture()) continue;
      const float left = std::round(x + ps.box.x);
      const float top = std::round(y + ps.box.y);
      // Back to screen space (y up) for the shared sprite drawing.
      const Rect vp = draw.viewport();
      // The inverse of ToOutput: in a viewport 1000 high at 0, a box 40 high with its top at 100
      // gets y = 860, its lower edge measured upwards.
      const Rect screen{left - vp.x, vp.y + vp.h - top - ps.box.h, ps.box.w, ps.box.h};
      // White leaves the sprite's own colours alone, while the text's alpha lets it fade together
      // with the text.
      draw.DrawSprite(*sprite, screen, {1.0f, 1.0f, 1.0f, out_.key.spec.color.a}, true);
    }
  }
}

void TextTexture::Build(const UiDraw& draw, const Key& key) {
  // Must come before pool_ is replaced, so that the old texture goes back to the pool it was built
  // with.
  Release();
  pool_ = draw.textPool();
  out_.key = key;
  // Set before the steps that can fail, so a failed build is not repeated every frame but only
  // once the key changes or after Release.
  built_ = true;
  ++rebuilds_;
  out_.sprites.clear();
  out_.texW = out_.texH = 0;
  if (Built kept; pool_ && pool_->Take(key, kept)) {
    // Brings the layout sizes and sprites along with the texture, so nothing has to be parsed or
    // measured.
    out_ = std::move(kept);
    return;
  }

  const RichTextStyle base{key.spec.fontSize, key.spec.bold, key.spec.color};
  const std::vector<RichTextRun> runs = ParseRichText(key.spec.text, base, key.spec.rich);
  Fonts* fonts = draw.fonts();
  const FontTextMeasure measure(fonts, draw.assets());
  TextLayoutOptions options;
  options.scale = key.scale;
  options.sprites = draw.inlineSprites();
  options.boxWidth = static_cast<float>(key.boxW);
  options.wrap = key.spec.wrap;
  options.align = key.spec.align;
  const TextLayout layout = LayoutText(runs, measure, options);
  out_.layoutMinX = layout.minX;
  out_.layoutMaxX = layout.maxX;
  out_.layoutHeight = layout.height;

  switch (key.spec.verticalAlign) {
    case VerticalAlign::kTop: out_.offsetY = 0.0f; break;
    case VerticalAlign::kMiddle: out_.offsetY = std::floor((static_cast<float>(key.boxH) - layout.height) * 0.5f); break;
    case VerticalAlign::kBottom: out_.offsetY = static_cast<float>(key.boxH) - layout.height; break;
  }
  // The texture covers only the content: if the leftmost line starts at 62.4, the texture starts
  // at 62 and the items are shifted back by that much.
  out_.offsetX = std::floor(layout.minX);

  bool anyText = false;
  for (const TextLayoutItem& item : layout.items) {
    if (item.kind == TextLayoutItem::Kind::kSprite) {
      if (!item.sprite.empty()) {
        // Only x needs shifting; y already counts from the top of the layout, which is the top of
        // the texture.
        out_.sprites.push_back({item.sprite, {item.x - out_.offsetX, item.y, item.w, item.h}});
      }
    } else if (!item.text.empty()) {
      anyText = true;
    }
  }
  // The layout extent, offsets and sprites are already stored, so measuring works without a
  // renderer and sprites draw without a texture.
  if (!anyText || !key.renderer) return;

  // The two spare pixels leave room for items whose positions are rounded up below; BlendOver cuts
  // off whatever still reaches past the edge.
  out_.texW = static_cast<int>(std::ceil(layout.maxX - out_.offsetX)) + 2;
  out_.texH = static_cast<int>(std::ceil(layout.height)) + 2;
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, out_.texW, out_.texH, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!canvas) {
    out_.texW = out_.texH = 0;
    return;
  }
  SDL_FillRect(canvas, nullptr, 0);
  for (const TextLayoutItem& item : layout.items) {
    if (item.kind != TextLayoutItem::Kind::kText || item.text.empty()) continue;
    TTF_Font* font = fonts ? fonts->Get(item.pixelSize, item.bold) : nullptr;
    if (!font) continue;
    // Glyphs are rendered opaque because BlendOver applies the colour's alpha; giving it here as
    // well would apply it twice.
    const SDL_Color fg{ToByte(item.color.r), ToByte(item.color.g), ToByte(item.color.b), 255};
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, item.text.c_str(), fg);
    if (!glyphs) continue;
    // BlendOver depends on this pixel layout, so any other format is converted first.
    if (glyphs->format->format != SDL_PIXELFORMAT_ARGB8888) {
      SDL_Surface* converted = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(glyphs);
      glyphs = converted;
      if (!glyphs) continue;
    }
    BlendOver(canvas, glyphs, static_cast<int>(std::lround(item.x - out_.offsetX)), static_cast<int>(std::lround(item.y)),
              ToByte(item.color.a));
    SDL_FreeSurface(glyphs);
  }
  out_.texture = SDL_CreateTextureFromSurface(key.renderer, canvas);
  SDL_FreeSurface(canvas);
  if (out_.texture) {
    // Without blending, the transparent parts of the canvas would be copied over whatever lies
    // behind the text.
    SDL_SetTextureBlendMode(out_.texture, SDL_BLENDMODE_BLEND);
  } else {
    out_.texW = out_.texH = 0;
  }
}

}  // namespace engine
