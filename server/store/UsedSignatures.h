// The account signatures used within their time window, in memory: for a
// store that one server process owns alone (SQLite), where a table would
// cost each signed request a second synced commit. What a restart forgets
// is at most the last ten minutes' signatures.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "server/Types.h"

namespace server {

class UsedSignatures {
 public:
  // False when `token` is held already; otherwise holds it until
  // `expiresMs`. Tokens that expired by `now` are let go first.
  bool Claim(std::string_view token, Millis now, Millis expiresMs) {
    std::lock_guard lock(mutex_);
    while (!byExpiry_.empty() && byExpiry_.begin()->first <= now) {
      held_.erase(byExpiry_.begin()->second);
      byExpiry_.erase(byExpiry_.begin());
    }
    const auto [it, fresh] = held_.emplace(std::string(token), expiresMs);
    if (fresh) byExpiry_.emplace(expiresMs, it->first);
    return fresh;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Millis, std::less<>> held_;
  std::multimap<Millis, std::string> byExpiry_;
};

}  // namespace server
