// What a rank index shared by several server instances is rebuilt and
// repaired from: the store's user standings (UserStanding) with their
// versions, and the standings whose way into the shared index nobody has
// confirmed yet (the instance that committed them died, or the index was
// away). Implemented by stores that version their standings.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/store/Store.h"

namespace server {

class StandingJournal {
 public:
  virtual ~StandingJournal() = default;

  // The standings of up to `limit` users with an id above `after`, in id
  // order; users whose leaderboard state never changed are left out. The
  // last one's id continues the walk; fewer than `limit` ends it.
  virtual StoreResult<std::vector<UserStanding>> StandingsAfter(UserId after, int limit) = 0;
  // The current standings of up to `limit` users with a change that has
  // waited at least `olderThanMs` for its confirmation.
  virtual StoreResult<std::vector<UserStanding>> UnconfirmedStandings(int olderThanMs, int limit) = 0;
  // The shared index holds these versions of these users (or newer ones).
  virtual StoreResult<bool> ConfirmStandings(const std::vector<std::pair<UserId, std::int64_t>>& held) = 0;

  struct Newest {
    std::int64_t version = 0;  // the highest version of any user (0: none yet)
    bool confirmed = true;     // false while that version still waits for its confirmation
  };
  virtual StoreResult<Newest> NewestStanding() = 0;
  // The database's generation: an id that a restored or re-created
  // database does not share with the one the shared index was built from.
  virtual StoreResult<std::string> Generation() = 0;
};

}  // namespace server
