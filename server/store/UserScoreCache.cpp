/*
 * Looks a user up in memory first and reads the store on a miss, with the lock released during
 * that read so that other lookups need not wait for it. Two maps change together under the mutex:
 * one from folded name to scores, one from user id to that folded name, because a commit names the
 * users it changed by id.
 */
#include "server/store/UserScoreCache.h"

namespace server {

// Folds ASCII letters only, so "Ann" and "ANN" share one entry.
std::string UserScoreCache::Key(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

StoreResult<UserScores> UserScoreCache::Find(Store& store, std::string_view name) {
  if (capacity_ == 0) return store.FindUserScores(name);
  const std::string key = Key(name);
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (auto it = byName_.find(key); it != byName_.end()) return StoreResult<UserScores>::Ok(it->second);
    generation = generation_;
  }
  auto loaded = store.FindUserScores(name);
  if (!loaded || !loaded.value().found) return loaded;
  std::lock_guard lock(mutex_);
  // If the count was 7 before the load and is 8 now, the result is still returned but not kept.
  if (generation_ == generation) {
    if (byName_.size() >= capacity_) {
      byName_.clear();
      nameOf_.clear();
    }
    byName_[key] = loaded.value();
    nameOf_[loaded.value().id] = key;
  }
  return loaded;
}

void UserScoreCache::InvalidateUser(UserId user) {
  // Under the lock of the caller.
  ++generation_;
  if (auto it = nameOf_.find(user); it != nameOf_.end()) {
    byName_.erase(it->second);
    nameOf_.erase(it);
  }
}

void UserScoreCache::Invalidate(const LeaderboardChange& change) {
  std::lock_guard lock(mutex_);
  for (const KeptScore& s : change.removed) InvalidateUser(s.user);
  for (const KeptScore& s : change.added) InvalidateUser(s.user);
  for (const auto& [user, name] : change.names) InvalidateUser(user);
  for (UserId user : change.held) InvalidateUser(user);
}

}  // namespace server
