// Lets a running server see what admin commands (other processes) committed
// to the store: it polls the store's admin event log on the writer, reloads
// a changed user into the rank index and the score cache, and replaces the
// version text when an admin set a new one.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "server/endpoints/Endpoint.h"
#include "server/rank/RankIndex.h"
#include "server/rank/WeekBoards.h"
#include "server/store/Store.h"
#include "server/store/UserScoreCache.h"

namespace server {

class AdminFollower {
 public:
  // `store` is the one the server serves from (it may not be open yet);
  // polls run on `writer` every `interval`.
  AdminFollower(boost::asio::io_context& writer, Store& store, RankIndex& ranks, UserScoreCache& userScores,
                VersionText& version, std::string defaultVersion, std::chrono::milliseconds interval);

  // Reads where the event log stands and the version, from the store that
  // has just opened (any thread, before anything else uses the store).
  // False, with the reason logged, when either cannot be read.
  bool Prime(Store& opened);
  // Any thread. Stop orders after a poll in progress; once it has run, the
  // follower leaves the writer no more work.
  void Start();
  void Stop();
  // The weekly boards to recheck a changed user in (before Start).
  void SetWeekBoards(WeekBoards* weeks) { weeks_ = weeks; }

 private:
  bool ReloadVersion();
  void Schedule();
  void Poll();

  boost::asio::steady_timer timer_;  // on a strand of the writer
  Store& store_;
  RankIndex& ranks_;
  UserScoreCache& userScores_;
  VersionText& version_;
  WeekBoards* weeks_ = nullptr;
  std::string default_;
  std::chrono::milliseconds interval_;
  std::int64_t seq_ = 0;
  std::atomic<bool> primed_{false};
  bool stopped_ = false;  // on the timer's strand only
};

}  // namespace server
