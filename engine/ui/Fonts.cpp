/*
 * Opens fonts per pixel size and weight, and measures text and sprites for layout. Text measuring
 * and glyph checks go through Get, which starts SDL_ttf, looks in the cache and remembers files
 * that failed. Without a usable font they return fallback values, so layout can go on.
 */
#include "engine/ui/Fonts.h"

#include <SDL_ttf.h>

#include "engine/core/Log.h"
#include "engine/render/Assets.h"

namespace engine {
namespace {

// Sizes beyond this many are dropped together: a resized window asks for new
// sizes and the old ones are not coming back.
constexpr std::size_t kMaxCachedFonts = 48;

}  // namespace

Fonts::~Fonts() {
  // Fonts must be closed while SDL_ttf is still running, so this comes before TTF_Quit.
  ClearCache();
  if (ttfStarted_) TTF_Quit();
}

void Fonts::SetPaths(std::string regular, std::string bold) {
  ClearCache();
  regular_ = std::move(regular);
  bold_ = bold.empty() ? regular_ : std::move(bold);
  // Gives files that failed before another try under the new paths.
  failed_.clear();
  ++generation_;
}

bool Fonts::CanShow(char32_t c, bool bold) {
  if (!HasPaths()) return true;
  TTF_Font* font = Get(32, bold);
  return font == nullptr || TTF_GlyphIsProvided32(font, static_cast<Uint32>(c)) != 0;
}

TTF_Font* Fonts::Get(int pixelSize, bool bold) {
  if (pixelSize < 1) pixelSize = 1;
  const auto key = std::make_pair(pixelSize, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  if (regular_.empty()) {
    if (!warnedNoPaths_) LogWarning("UI text is not drawn: Fonts::SetPaths was not called");
    warnedNoPaths_ = true;
    return nullptr;
  }
  if (!ttfStarted_) {
    if (TTF_Init() != 0) {
      LogError(std::string("SDL_ttf could not start: ") + TTF_GetError());
      return nullptr;
    }
    ttfStarted_ = true;
  }
  const std::string& path = bold ? bold_ : regular_;
  // One failure blocks the file at every size not yet cached, until SetPaths is called.
  if (failed_.count(path) != 0) return nullptr;
  // This closes handles that earlier calls returned, so callers must not keep a TTF_Font* across
  // another Get.
  if (fonts_.size() >= kMaxCachedFonts) ClearCache();
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (!font) {
    LogError("font " + path + " could not be opened: " + TTF_GetError());
    failed_.insert(path);
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  fonts_[key] = font;
  return font;
}

void Fonts::ClearCache() {
  for (auto& [key, font] : fonts_) {
    if (font) TTF_CloseFont(font);
  }
  fonts_.clear();
}

float FontTextMeasure::Width(std::string_view utf8, int pixelSize, bool bold) const {
  TTF_Font* font = fonts_ ? fonts_->Get(pixelSize, bold) : nullptr;
  if (!font || utf8.empty()) return 0.0f;
  int w = 0;
  int h = 0;
  // A string_view need not end in a null, which TTF_SizeUTF8 requires, hence the copy.
  const std::string s(utf8);
  if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0.0f;
  return static_cast<float>(w);
}

FontMetrics FontTextMeasure::Metrics(int pixelSize, bool bold) const {
  TTF_Font* font = fonts_ ? fonts_->Get(pixelSize, bold) : nullptr;
  if (!font) {
    // No font: keep the geometry plausible so sprites and lines still place.
    const auto px = static_cast<float>(pixelSize);
    // Size 20 gives ascent 16, descent 4 and line skip 23.
    return {px * 0.8f, px * 0.2f, px * 1.15f};
  }
  // SDL_ttf reports descent as negative below the baseline; negated, -5 becomes 5.
  return {static_cast<float>(TTF_FontAscent(font)), static_cast<float>(-TTF_FontDescent(font)),
          static_cast<float>(TTF_FontLineSkip(font))};
}

float FontTextMeasure::SpriteAspect(const std::string& spriteName) const {
  const Sprite* s = assets_ ? assets_->GetSprite(spriteName) : nullptr;
  if (!s || s->width <= 0 || s->height <= 0) return 1.0f;
  return static_cast<float>(s->width) / static_cast<float>(s->height);
}

}  // namespace engine
