/*
 * Keeps the word list as an immutable vector behind a shared pointer. Load and Adopt replace the
 * pointer under the mutex, and Refuses copies it under the mutex but searches after unlocking, so
 * a slow file read or search holds up no other thread. A replaced list lives until its last reader
 * lets go.
 */
#include "server/endpoints/BannedWords.h"

#include <fstream>

#include "protocol/UsernameWords.h"

namespace server::ops {

BannedWords::BannedWords()
    : words_(std::make_shared<const std::vector<std::string>>(protocol::kUsernameFilterWords.begin(),
                                                               protocol::kUsernameFilterWords.end())) {}

engine::Result<std::size_t> BannedWords::Load(const std::filesystem::path& file) {
  using R = engine::Result<std::size_t>;
  std::vector<std::string> words;
  if (file.empty()) {
    words.assign(protocol::kUsernameFilterWords.begin(), protocol::kUsernameFilterWords.end());
  } else {
    std::ifstream in(file);
    if (!in) return R::Error("cannot read the banned words file " + file.string());
    std::string line;
    std::size_t number = 0;
    while (std::getline(in, line)) {
      ++number;
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
      const std::size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line[start] == '#') continue;
      line.erase(0, start);
      // Both ends are trimmed by now, so a blank left inside means a second word; "word # note" is
      // refused too, as "#" starts a comment only at the front.
      if (line.find_first_of(" \t") != std::string::npos) {
        return R::Error(file.string() + " line " + std::to_string(number) + ": one word a line");
      }
      words.push_back(line);
    }
    if (words.empty()) return R::Error(file.string() + " holds no word");
  }
  // Counted before the move below empties the vector.
  const std::size_t count = words.size();
  auto fresh = std::make_shared<const std::vector<std::string>>(std::move(words));
  std::lock_guard lock(mutex_);
  words_ = std::move(fresh);
  return R::Ok(count);
}

// The two locks are taken one after the other, never together, so objects adopting from each other
// cannot deadlock.
void BannedWords::Adopt(const BannedWords& other) {
  std::shared_ptr<const std::vector<std::string>> words;
  {
    std::lock_guard lock(other.mutex_);
    words = other.words_;
  }
  std::lock_guard lock(mutex_);
  words_ = std::move(words);
}

bool BannedWords::Refuses(std::string_view name) const {
  std::shared_ptr<const std::vector<std::string>> words;
  {
    std::lock_guard lock(mutex_);
    words = words_;
  }
  return protocol::ContainsFilteredWord(name, *words);
}

}  // namespace server::ops
