#include "server/admin/AdminFollower.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "server/ServerLog.h"

namespace server {

namespace net = boost::asio;

AdminFollower::AdminFollower(net::io_context& writer, Store& store, RankIndex& ranks, UserScoreCache& userScores,
                             VersionText& version, std::string defaultVersion, std::chrono::milliseconds interval)
    : timer_(net::make_strand(writer)), store_(store), ranks_(ranks), userScores_(userScores), version_(version),
      default_(std::move(defaultVersion)), interval_(interval) {}

bool AdminFollower::Prime(Store& opened) {
  auto last = opened.LastAdminEvent();
  auto v = opened.CurrentVersion();
  if (!last || !v) {
    LogError("storage: " + (!last ? last.error() : v.error()));
    return false;
  }
  seq_ = last.value();
  version_.Set(v.value().value_or(default_));
  primed_.store(true, std::memory_order_release);
  return true;
}

// Cancelling alone is not enough to stop: a wait that has already expired
// has its handler queued with success, and that handler would arm the timer
// again, so the writer would never run out of work. The flag and the timer
// live on one strand, so Stop also orders after a poll in progress (the
// writer may have several threads).
void AdminFollower::Start() {
  net::post(timer_.get_executor(), [this] { Schedule(); });
}

void AdminFollower::Stop() {
  net::post(timer_.get_executor(), [this] {
    stopped_ = true;
    timer_.cancel();
  });
}

bool AdminFollower::ReloadVersion() {
  auto v = store_.CurrentVersion();
  if (!v) return false;
  version_.Set(v.value().value_or(default_));
  return true;
}

void AdminFollower::Schedule() {
  if (stopped_) return;
  timer_.expires_after(interval_);
  timer_.async_wait([this](boost::system::error_code ec) {
    if (ec || stopped_) return;
    Poll();
    Schedule();
  });
}

void AdminFollower::Poll() {
  if (!primed_.load(std::memory_order_acquire)) {
    // A store that did not open: asking it is what tries again.
    (void)store_.LastAdminEvent();
    return;
  }
  auto events = store_.AdminEventsAfter(seq_);
  if (!events) {
    LogWarning("storage: " + events.error());
    return;
  }
  // Removed scores come before their user's event, in the same commit; the
  // position moves past them only with that event, so a poll cut short
  // reads them again.
  std::vector<KeptScore> removed;
  for (const AdminEvent& e : events.value()) {
    if (e.kind == AdminEvent::Kind::kScoreRemoved) {
      removed.push_back(e.removed);
      continue;
    }
    if (e.kind == AdminEvent::Kind::kVersion) {
      if (!ReloadVersion()) return;
      LogNotice("admin change: getVersion now answers " + version_.Get());
    } else if (e.kind == AdminEvent::Kind::kUserDeleted) {
      LeaderboardChange change;
      change.removed = std::move(removed);
      change.names.emplace_back(e.user, std::string());
      // Newer than anything the user held: the shared set drops them.
      if (e.version > 0) change.standings.push_back(UserStanding{e.user, e.version, std::string(), false, {}});
      FollowCommit(ranks_, userScores_, change);
      if (weeks_) weeks_->Recheck(e.user);
      LogNotice("admin change: user #" + std::to_string(e.user) + " was deleted, " +
                std::to_string(change.removed.size()) + " kept scores off the leaderboard");
    } else {
      auto user = store_.LoadUserLeaderboard(e.user);
      if (!user) {
        LogWarning("storage: " + user.error());
        return;  // tried again at the next poll
      }
      LeaderboardChange change;
      change.removed = std::move(removed);
      change.removed.insert(change.removed.end(), user.value().scores.begin(), user.value().scores.end());
      change.removed.insert(change.removed.end(), user.value().withdrawn.begin(), user.value().withdrawn.end());
      if (!user.value().banned) change.added = user.value().scores;
      // The name entry also drops the user from the score cache when it
      // has no scores.
      change.names.emplace_back(e.user, user.value().name);
      if (user.value().found && user.value().version > 0) {
        change.standings.push_back(UserStanding{e.user, user.value().version, user.value().name,
                                                user.value().banned, user.value().scores});
      }
      FollowCommit(ranks_, userScores_, change);
      if (weeks_) weeks_->Recheck(e.user);
      LogNotice("admin change: user " +
                (user.value().found ? "\"" + user.value().name + "\"" : "#" + std::to_string(e.user)) +
                (user.value().banned ? " is banned" : " is not banned") + ", " +
                std::to_string(user.value().scores.size()) + " kept scores");
    }
    removed.clear();
    seq_ = e.seq;
  }
}

}  // namespace server
