// What every endpoint handler works with: the checked request (every field of
// the endpoint present once, the hash verified), the services, and the reply
// callback. A handler answers each request exactly once, on any thread:
// reads answer at once on the I/O thread, changes on the writer thread after
// their commit (and after the rank index has taken the change).
#pragma once

#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/Endpoints.h"
#include "server/ServerClock.h"
#include "server/ServerLog.h"
#include "server/endpoints/BannedWords.h"
#include "server/telemetry/LogThrottle.h"
#include "server/rank/RankIndex.h"
#include "server/rank/WeekBoards.h"
#include "server/store/CommitGroup.h"
#include "server/store/Store.h"
#include "server/store/UserScoreCache.h"
#include "server/verify/RunChecks.h"

namespace server {

struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
  // Further response headers (the public pages' caching and policies). An
  // "ETag" here lets the session answer a matching If-None-Match with 304.
  std::vector<std::pair<std::string, std::string>> headers;
};
using Reply = std::function<void(Answer)>;

inline Answer Text(std::string body) { return Answer{200, std::move(body)}; }
inline Answer Forbidden() { return Answer{403, "Forbidden"}; }
// The body the game reads as "the server cannot reach its storage".
inline Answer ConnectionFailed() { return Answer{200, "Connection failed"}; }

struct EndpointRequest {
  const protocol::EndpointInfo* info = nullptr;
  std::vector<std::string> values;  // unescaped, in the endpoint's field order
  std::string clientAddress;
  std::string body;  // the request's body, for the endpoint that takes one
  // The account signature's fields (AccountSig.h) on an endpoint that acts
  // for an account; empty when the query has none.
  std::string ts;
  std::string sig;
  const std::string& Value(std::string_view field) const {
    return values[static_cast<std::size_t>(protocol::FieldIndex(*info, field))];
  }
};

// The version text getVersion answers; the writer thread replaces it when an
// admin sets a new one.
class VersionText {
 public:
  std::string Get() const {
    std::shared_lock lock(mutex_);
    return text_;
  }
  void Set(std::string text) {
    std::unique_lock lock(mutex_);
    text_ = std::move(text);
  }

 private:
  mutable std::shared_mutex mutex_;
  std::string text_;
};

struct EndpointServices {
  Store& store;
  RankIndex& ranks;
  const ServerClock& clock;
  VersionText& version;
  UserScoreCache& userScores;
  // Runs a job on the single writer thread, by itself: what it changes is
  // committed before it goes on.
  std::function<void(std::function<void()>)> postWrite;
  // Runs a job on the writer thread in a commit group with the jobs queued
  // beside it: it must act on its changes only through AfterCommit (as
  // OnWriter and FollowCommit do). Empty: OnWriter uses postWrite.
  std::function<void(std::function<void()>)> postGroupedWrite;
  // updateScore answers "-1" above this (no run of the game gets near it)
  // and logs the attempt: a score forged with the game's secrets stays off
  // the board.
  double maxScore = 1e15;
  // Names usersList refuses ("error"), as the game's own check does before
  // it sends one; null refuses none.
  const ops::BannedWords* bannedWords = nullptr;
  // Run verification; null keeps every score as it comes.
  const RunChecks* runs = nullptr;
  // The weekly boards, told of each raised best of a week; null keeps none.
  WeekBoards* weeks = nullptr;
};

// Logs a storage failure (the store's error names the operation, never a
// value; an outage is logged once and then at most once a minute) and gives
// the answer for it.
inline Answer StorageTrouble(std::string_view error) {
  ops::LogStorageTrouble(error);
  return ConnectionFailed();
}

// Runs `fn` (returning the Answer) on the writer thread and replies with it
// once its change is durable: the writers run queued jobs in commit groups
// (CommitGroup.h), so the reply waits for the group's commit, and becomes
// "Connection failed" when that commit fails.
template <class Fn>
void OnWriter(EndpointServices& services, Reply reply, Fn fn) {
  auto job = [reply = std::move(reply), fn = std::move(fn)]() mutable {
    AfterCommit([reply = std::move(reply), answer = fn()](const std::string* failure) mutable {
      reply(failure ? StorageTrouble(*failure) : std::move(answer));
    });
  };
  if (CommitGroup::Current()) {
    // Already a writer's job (the account check's): the change joins the
    // group the check ran in, so nothing comes between the two.
    job();
  } else if (services.postGroupedWrite) {
    services.postGroupedWrite(std::move(job));
  } else {
    services.postWrite(std::move(job));
  }
}

// Brings the rank index up to date after a commit (in a commit group: after
// the group's commit, in commit order, and not at all when that failed).
// The store holds the truth; an index that could not follow is reported,
// and a later rebuild puts it right.
inline void FollowCommit(RankIndex& ranks, UserScoreCache& userScores, const LeaderboardChange& change) {
  if (change.Empty()) return;
  AfterCommit([&ranks, &userScores, change](const std::string* failure) {
    if (failure) return;
    userScores.Invalidate(change);
    if (auto applied = ranks.Apply(change); !applied) {
      LogError("rank index: " + applied.error());
    }
  });
}
inline void FollowCommit(EndpointServices& services, const LeaderboardChange& change) {
  FollowCommit(services.ranks, services.userScores, change);
}

void HandleEndpoint(EndpointServices& services, const EndpointRequest& request, Reply reply);

// One function an endpoint, in the endpoints' files.
void HandleUpdateScore(EndpointServices&, const EndpointRequest&, Reply);
void HandleGetLeaderboardRanks(EndpointServices&, const EndpointRequest&, Reply);
void HandleGetLeaderboardScoresByPage(EndpointServices&, const EndpointRequest&, Reply);
void HandleGetLeaderboardRankOneScore(EndpointServices&, const EndpointRequest&, Reply);
void HandleUsersList(EndpointServices&, const EndpointRequest&, Reply);
void HandleManualBackups(EndpointServices&, const EndpointRequest&, Reply);
void HandleAutomaticBackups(EndpointServices&, const EndpointRequest&, Reply);
void HandleImportBackup(EndpointServices&, const EndpointRequest&, Reply);
void HandleImportCollectibles(EndpointServices&, const EndpointRequest&, Reply);
void HandleGetVersion(EndpointServices&, const EndpointRequest&, Reply);
void HandleSubmitRun(EndpointServices&, const EndpointRequest&, Reply);

}  // namespace server
