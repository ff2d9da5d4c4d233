// Fonts: the UI's two typefaces (regular and bold), opened through SDL_ttf
// and cached per pixel size. The game names the font files once at start-up
// (the engine knows no font paths of its own).
//
// Process-wide, main thread only. Fonts opened here stay open until
// ClearCache or the end of the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ui/TextLayout.h"

typedef struct _TTF_Font TTF_Font;  // NOLINT: SDL_ttf's own declaration

namespace engine {

class Fonts {
 public:
  // Sets the font files; an empty `bold` uses `regular` for bold text too.
  // Call before the first label is drawn; a later call makes every label
  // lay itself out again.
  static void SetPaths(std::string regular, std::string bold);
  static bool HasPaths();
  // The font at a pixel size, or nullptr when it cannot be opened (logged
  // once per file). Starts SDL_ttf on first use.
  static TTF_Font* Get(int pixelSize, bool bold);
  // Closes every cached font (they reopen on demand).
  static void ClearCache();
  // Grows when the paths change, so cached text can tell it is stale.
  static std::uint64_t generation();
};

// Measures text with the fonts above; sprite shapes come from `assets`
// (may be null: sprites are then square).
class Assets;
class FontTextMeasure final : public TextMeasure {
 public:
  explicit FontTextMeasure(const Assets* assets) : assets_(assets) {}
  float Width(std::string_view utf8, int pixelSize, bool bold) const override;
  FontMetrics Metrics(int pixelSize, bool bold) const override;
  float SpriteAspect(const std::string& spriteName) const override;

 private:
  const Assets* assets_;
};

}  // namespace engine
