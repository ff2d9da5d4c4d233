/*
 * Lays a code out over a row of tiles and hands it to the clipboard: Show stores it in code_, Copy
 * reads it from there, and OnDisable wipes both the string and the letters.
 */
#include "game/online/DownloadCodeCard.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Platform.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

namespace game {

void DownloadCodeCard::RequiredFields(engine::FieldCheck& check) const {
  check.Require(!tiles.empty(), "tiles");
  check.Require(copyStatus, "copyStatus");
}

void DownloadCodeCard::Show(const std::string& code) {
  // The length must match exactly: on 16 tiles a 15-character code hides the card rather than
  // showing in part.
  if (code.size() != tiles.size()) {
    Object().SetActive(false);
    return;
  }
  code_ = code;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const char c = code[i];
    // Whatever is neither A-Z nor 0-9 takes the small-letter look, punctuation included.
    const Look& look = c >= 'A' && c <= 'Z' ? capitalLook : c >= '0' && c <= '9' ? digitLook : smallLetterLook;
    if (tiles[i].background) tiles[i].background->color = look.background;
    if (tiles[i].character) tiles[i].character->color = look.text;
    if (tiles[i].character) tiles[i].character->SetText(std::string(1, code[i]));
  }
  if (copyStatus) copyStatus->SetText("");
  Object().SetActive(true);
}

void DownloadCodeCard::Copy() {
  if (code_.empty()) return;
  engine::Platform* platform = Engine().platform;
  // A missing platform counts as a failed copy, so the player is told to write the code down.
  const bool copied = platform && platform->SetClipboardText(code_);
  if (copyStatus) copyStatus->SetText(copied ? kCopiedText : kCopyFailedText);
}

void DownloadCodeCard::OnDisable() {
  // The game keeps no copy of a download code once it is off the screen.
  code_.clear();
  for (const Tile& tile : tiles) {
    if (tile.character) tile.character->SetText("");
  }
}

}  // namespace game
