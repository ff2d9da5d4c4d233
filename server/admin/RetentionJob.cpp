/*
 * Repeats a store purge from a timer: Start posts the first check, and each finished wait runs
 * RunIfDue and then arms the next. All of this runs on the timer's strand, so the fields it
 * changes need no lock. The handlers hold a plain this, so the object must outlive them.
 */
#include "server/admin/RetentionJob.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "server/ServerLog.h"

namespace server {

namespace net = boost::asio;

// The cast comes before the multiplication: 30 days are 2,592,000,000 ms, more than a 32-bit int
// holds.
RetentionJob::RetentionJob(net::io_context& writer, Store& store, const ServerClock& clock, int retentionDays,
                           std::chrono::milliseconds checkEvery)
    : timer_(net::make_strand(writer)), store_(store), clock_(clock),
      retention_(static_cast<Millis>(retentionDays) * kMillisPerDay), checkEvery_(checkEvery) {}

// As with the admin follower: the flag and the timer live on one strand, so
// a wait that expired just before Stop does not arm the timer again.
void RetentionJob::Start() {
  net::post(timer_.get_executor(), [this] {
    RunIfDue();
    Schedule();
  });
}

void RetentionJob::Stop() {
  net::post(timer_.get_executor(), [this] {
    stopped_ = true;
    timer_.cancel();
  });
}

void RetentionJob::Schedule() {
  if (stopped_) return;
  timer_.expires_after(checkEvery_);
  timer_.async_wait([this](boost::system::error_code ec) {
    if (ec || stopped_) return;
    RunIfDue();
    Schedule();
  });
}

void RetentionJob::RunIfDue() {
  const Millis now = clock_.NowMs();
  if (stopped_ || now < next_) return;
  auto done = store_.PurgeExpired(now - retention_, now);
  if (!done) {
    // exchange returns the old flag, so a run of failures logs one warning until a success resets
    // it. next_ stays unchanged, so the next check tries again.
    if (!std::exchange(troubleLogged_, true)) {
      LogWarning("retention: the daily job could not run (tried again soon): " + done.error());
    }
    return;
  }
  troubleLogged_ = false;
  // Set before r.ran is looked at, so an instance that was skipped also waits a day.
  next_ = now + kMillisPerDay;
  const RetentionResult& r = done.value();
  if (!r.ran) {
    LogInfo("retention: another instance runs the daily job");
    return;
  }
  LogInfo("retention: cleared " + std::to_string(r.addressesCleared) +
          " client addresses of treat-code redemptions older than " + std::to_string(retention_ / kMillisPerDay) +
          " days; purged " + std::to_string(r.exportCodesPurged) + " used or expired export codes");
}

}  // namespace server
