// A cache of users' kept scores for the rank endpoints, which would
// otherwise read the store on every request. Filled on a miss, dropped per
// user after every commit that changes the user (the writer thread calls
// Invalidate before the answer goes out), and bounded in size.
//
// A reader that loaded a user from the store races a commit: it inserts what
// it read only if no invalidation happened since it began (a generation
// count), so the cache never keeps data older than the store's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/store/Store.h"

namespace server {

class UserScoreCache {
 public:
  // Capacity 0 caches nothing: every Find reads the store (several
  // instances, where another instance's commit cannot invalidate this one).
  explicit UserScoreCache(std::size_t capacity = 200'000) : capacity_(capacity) {}

  // The user's scores, from the cache or the store. Unknown users are not
  // cached (a create must be seen at once).
  StoreResult<UserScores> Find(Store& store, std::string_view name);
  // After a commit: forget every user the change touched.
  void Invalidate(const LeaderboardChange& change);
  // Grows with every invalidation: what else caches leaderboard views (the
  // public pages) compares it to know they are stale.
  std::uint64_t Generation() {
    std::lock_guard lock(mutex_);
    return generation_;
  }

 private:
  static std::string Key(std::string_view name);
  void InvalidateUser(UserId user);  // with mutex_ held

  std::mutex mutex_;
  std::size_t capacity_;
  std::uint64_t generation_ = 0;
  std::unordered_map<std::string, UserScores> byName_;
  std::unordered_map<UserId, std::string> nameOf_;
};

}  // namespace server
