// Fonts: the UI's two typefaces (regular and bold), opened through SDL_ttf
// and cached per pixel size. The game names the font files once at start-up
// (the engine knows no font paths of its own).
//
// One per engine context (EngineContext::Shared<Fonts>()), reached by drawing
// through UiDrawServices. Main thread only. Fonts opened here stay open until
// ClearCache or the end of the context; SDL_ttf is started on first use and
// stopped with the last Fonts that started it (its start-up is counted).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/ui/TextLayout.h"

typedef struct _TTF_Font TTF_Font;  // NOLINT: SDL_ttf's own declaration

namespace engine {


class Fonts {
 public:
  Fonts() = default;
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Sets the font files; an empty `bold` uses `regular` for bold text too.
  // Call before the first label is drawn; a later call makes every label
  // lay itself out again.
  void SetPaths(std::string regular, std::string bold);
  bool HasPaths() const { return !regular_.empty(); }
  // The font at a pixel size, or nullptr when it cannot be opened (logged
  // once per file). Starts SDL_ttf on first use.
  TTF_Font* Get(int pixelSize, bool bold);
  // Whether the font draws `c` with a glyph of its own (not the empty box of
  // a missing one). True while no font is set or it cannot be opened: then
  // nothing can be told apart.
  bool CanShow(char32_t c, bool bold);
  // Closes every cached font (they reopen on demand).
  void ClearCache();
  // Grows when the paths change, so cached text can tell it is stale.
  std::uint64_t generation() const { return generation_; }

 private:
  std::string regular_;
  std::string bold_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::set<std::string> failed_;  // files already reported as unusable
  std::uint64_t generation_ = 1;
  bool warnedNoPaths_ = false;
  bool ttfStarted_ = false;
};

// Measures text with `fonts` (may be null: no text has width, lines keep a
// plausible height); sprite shapes come from `assets` (may be null: sprites
// are then square).
class Assets;
class FontTextMeasure final : public TextMeasure {
 public:
  FontTextMeasure(Fonts* fonts, const Assets* assets) : fonts_(fonts), assets_(assets) {}
  float Width(std::string_view utf8, int pixelSize, bool bold) const override;
  FontMetrics Metrics(int pixelSize, bool bold) const override;
  float SpriteAspect(const std::string& spriteName) const override;

 private:
  Fonts* fonts_;
  const Assets* assets_;
};

}  // namespace engine
