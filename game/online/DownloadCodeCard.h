// DownloadCodeCard: the export's download code shown large, one character a
// tile in groups of four, so it can be copied by eye without mixing up
// letters (capital letters, small letters and digits each have their own
// tile colour, as the code is case sensitive), and a Copy button that puts it
// on the system clipboard. The card holds the code only while it is shown.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Image;
class Label;
}  // namespace engine

namespace game {

class DownloadCodeCard : public engine::Component {
 public:
  // One tile a character, in order: its background and its letter.
  struct Tile {
    engine::Image* background = nullptr;
    engine::Label* character = nullptr;
  };
  std::vector<Tile> tiles;
  engine::Label* copyStatus = nullptr;  // "Copied" feedback under the tiles
  // How a tile looks for each kind of character.
  struct Look {
    engine::Color background;
    engine::Color text;
  };
  Look capitalLook;
  Look smallLetterLook;
  Look digitLook;

  static constexpr const char* kCopiedText = "Copied to the clipboard.";
  static constexpr const char* kCopyFailedText = "Could not copy. Please write the code down.";

  void RequiredFields(engine::FieldCheck& check) const override;

  // Shows `code` on the tiles (and the card); a code that does not fit them is
  // not shown.
  void Show(const std::string& code);
  // Puts the shown code on the clipboard.
  void Copy();
  const std::string& code() const { return code_; }

  void OnDisable() override;

 private:
  std::string code_;
};

}  // namespace game
