// The daily retention job of a running server: clears the client addresses
// of treat-code redemptions older than `address_retention_days` and purges
// export codes that were used or expired (with the backups they carried).
// It runs on the writer, at start and then once a day of the server's
// clock, checked every `checkEvery`; a store that cannot run it yet (not
// open, down) is tried again at the next check. With several instances on
// one PostgreSQL database, one instance runs it at a time (the store's lock)
// and the others skip that day's run.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>

#include "server/ServerClock.h"
#include "server/store/Store.h"

namespace server {

class RetentionJob {
 public:
  RetentionJob(boost::asio::io_context& writer, Store& store, const ServerClock& clock, int retentionDays,
               std::chrono::milliseconds checkEvery);

  // Any thread. Stop orders after a run in progress; once it has run, the
  // job leaves the writer no more work.
  void Start();
  void Stop();

 private:
  void Schedule();
  void RunIfDue();

  boost::asio::steady_timer timer_;  // on a strand of the writer
  Store& store_;
  const ServerClock& clock_;
  Millis retention_;
  std::chrono::milliseconds checkEvery_;
  Millis next_ = 0;             // server time of the next run
  bool troubleLogged_ = false;  // on the timer's strand, as is everything below
  bool stopped_ = false;
};

}  // namespace server
