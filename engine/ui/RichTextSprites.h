// RichTextSprites: which sprite an inline <sprite…> tag shows. Empty until
// the game fills it (App does so from AppDescription::inlineSprites).
//
// One table per engine context (EngineContext::Shared<RichTextSprites>()),
// reached by drawing through UiDrawServices. Main thread only. Set it before
// the labels that use it are drawn; a change later makes every label lay
// itself out again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class RichTextSprites {
 public:
  // <sprite=index> shows `spriteName`.
  void Set(int index, std::string spriteName);
  // <sprite="set" index=index> shows `spriteName`.
  void Set(std::string set, int index, std::string spriteName);
  // The sprite name for a tag; a set without its own entry falls back to the
  // default set, and an unknown index gives "".
  std::string Resolve(std::string_view set, int index) const;
  // Forgets every entry.
  void Clear();
  // Grows on every change, so cached layouts can tell they are stale.
  std::uint64_t generation() const { return generation_; }

 private:
  std::map<std::pair<std::string, int>, std::string, std::less<>> entries_;
  std::uint64_t generation_ = 1;
};

}  // namespace engine
