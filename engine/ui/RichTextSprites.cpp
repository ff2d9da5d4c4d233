/*
 * Maps a set name and index to a sprite name, with the default set stored under the empty name.
 * Set replaces an existing entry, and it and Clear raise the generation even when the contents end
 * up the same.
 */
#include "engine/ui/RichTextSprites.h"

namespace engine {

void RichTextSprites::Set(int index, std::string spriteName) { Set(std::string(), index, std::move(spriteName)); }

void RichTextSprites::Set(std::string set, int index, std::string spriteName) {
  entries_[{std::move(set), index}] = std::move(spriteName);
  ++generation_;
}

std::string RichTextSprites::Resolve(std::string_view set, int index) const {
  auto it = entries_.find(std::pair<std::string, int>(std::string(set), index));
  if (it == entries_.end() && !set.empty()) it = entries_.find(std::pair<std::string, int>(std::string(), index));
  return it == entries_.end() ? std::string() : it->second;
}

void RichTextSprites::Clear() {
  entries_.clear();
  ++generation_;
}

}  // namespace engine
