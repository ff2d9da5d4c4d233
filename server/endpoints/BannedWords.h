// The words a username may not contain, as the server checks them on
// usersList: the game's own list (protocol/UsernameWords.h) unless the
// config names a file of its own (`banned_words_file`: one word a line, a
// line starting with "#" a comment), read at start and again on SIGHUP.
// Thread-safe: requests read a snapshot while a reload swaps in a new one.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.h"

namespace server::ops {

class BannedWords {
 public:
  BannedWords();
  // The game's list for an empty path; an unreadable or empty file is an
  // error and changes nothing.
  engine::Result<std::size_t> Load(const std::filesystem::path& file);
  // Takes `other`'s words (a spare a reload checked).
  void Adopt(const BannedWords& other);
  bool Refuses(std::string_view name) const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const std::vector<std::string>> words_;
};

}  // namespace server::ops
