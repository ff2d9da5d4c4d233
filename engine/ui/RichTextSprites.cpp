#include "engine/ui/RichTextSprites.h"

#include <map>
#include <utility>

namespace engine {
namespace {

struct Table {
  std::map<std::pair<std::string, int>, std::string, std::less<>> entries;
  std::uint64_t generation = 1;

  Table() { Defaults(); }
  void Defaults() {
    entries.clear();
    entries[{"", 0}] = RichTextSprites::kDefaultSprite;
    entries[{"FishTreat", 0}] = RichTextSprites::kDefaultSprite;
  }
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

void RichTextSprites::Set(int index, std::string spriteName) { Set(std::string(), index, std::move(spriteName)); }

void RichTextSprites::Set(std::string set, int index, std::string spriteName) {
  table().entries[{std::move(set), index}] = std::move(spriteName);
  ++table().generation;
}

std::string RichTextSprites::Resolve(std::string_view set, int index) {
  const auto& entries = table().entries;
  auto it = entries.find(std::pair<std::string, int>(std::string(set), index));
  if (it == entries.end() && !set.empty()) it = entries.find(std::pair<std::string, int>(std::string(), index));
  return it == entries.end() ? std::string() : it->second;
}

void RichTextSprites::Reset() {
  table().Defaults();
  ++table().generation;
}

std::uint64_t RichTextSprites::generation() { return table().generation; }

}  // namespace engine
