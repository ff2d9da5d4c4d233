#include "engine/ui/Fonts.h"

#include <SDL_ttf.h>

#include <map>
#include <set>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/Assets.h"

namespace engine {
namespace {

struct FontCache {
  std::string regular;
  std::string bold;
  std::map<std::pair<int, bool>, TTF_Font*> fonts;
  std::set<std::string> failed;  // files already reported as unusable
  std::uint64_t generation = 1;
  bool warnedNoPaths = false;
  bool ttfStarted = false;

  ~FontCache() {
    Close();
    if (ttfStarted) TTF_Quit();
  }
  void Close() {
    for (auto& [key, font] : fonts) {
      if (font) TTF_CloseFont(font);
    }
    fonts.clear();
  }
};

FontCache& cache() {
  static FontCache c;
  return c;
}

// Sizes beyond this many are dropped together: a resized window asks for new
// sizes and the old ones are not coming back.
constexpr std::size_t kMaxCachedFonts = 48;

}  // namespace

void Fonts::SetPaths(std::string regular, std::string bold) {
  FontCache& c = cache();
  c.Close();
  c.regular = std::move(regular);
  c.bold = bold.empty() ? c.regular : std::move(bold);
  c.failed.clear();
  ++c.generation;
}

bool Fonts::HasPaths() { return !cache().regular.empty(); }

TTF_Font* Fonts::Get(int pixelSize, bool bold) {
  FontCache& c = cache();
  if (pixelSize < 1) pixelSize = 1;
  const auto key = std::make_pair(pixelSize, bold);
  if (auto it = c.fonts.find(key); it != c.fonts.end()) return it->second;
  if (c.regular.empty()) {
    if (!c.warnedNoPaths) LogWarning("UI text is not drawn: Fonts::SetPaths was not called");
    c.warnedNoPaths = true;
    return nullptr;
  }
  if (!c.ttfStarted) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
      LogError(std::string("SDL_ttf could not start: ") + TTF_GetError());
      return nullptr;
    }
    c.ttfStarted = true;
  }
  const std::string& path = bold ? c.bold : c.regular;
  if (c.failed.count(path) != 0) return nullptr;
  if (c.fonts.size() >= kMaxCachedFonts) c.Close();
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (!font) {
    LogError("font " + path + " could not be opened: " + TTF_GetError());
    c.failed.insert(path);
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  c.fonts[key] = font;
  return font;
}

void Fonts::ClearCache() { cache().Close(); }

std::uint64_t Fonts::generation() { return cache().generation; }

float FontTextMeasure::Width(std::string_view utf8, int pixelSize, bool bold) const {
  TTF_Font* font = Fonts::Get(pixelSize, bold);
  if (!font || utf8.empty()) return 0.0f;
  int w = 0;
  int h = 0;
  const std::string s(utf8);
  if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0.0f;
  return static_cast<float>(w);
}

FontMetrics FontTextMeasure::Metrics(int pixelSize, bool bold) const {
  TTF_Font* font = Fonts::Get(pixelSize, bold);
  if (!font) {
    // No font: keep the geometry plausible so sprites and lines still place.
    const auto px = static_cast<float>(pixelSize);
    return {px * 0.8f, px * 0.2f, px * 1.15f};
  }
  return {static_cast<float>(TTF_FontAscent(font)), static_cast<float>(-TTF_FontDescent(font)),
          static_cast<float>(TTF_FontLineSkip(font))};
}

float FontTextMeasure::SpriteAspect(const std::string& spriteName) const {
  const Sprite* s = assets_ ? assets_->GetSprite(spriteName) : nullptr;
  if (!s || s->width <= 0 || s->height <= 0) return 1.0f;
  return static_cast<float>(s->width) / static_cast<float>(s->height);
}

}  // namespace engine
