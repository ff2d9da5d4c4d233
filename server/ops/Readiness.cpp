/*
 * Keeps the latest probe result in reason_, where an empty string means ready, and answers callers
 * from it. Start probes once and then launches a thread that repeats the probe until Stop. The
 * mutex guards the verdict and the flags, but is not held while the probe runs.
 */
#include "server/ops/Readiness.h"

#include "server/ServerLog.h"

namespace server::ops {
namespace {
constexpr auto kRepeatEvery = std::chrono::minutes(1);

long long SecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

Readiness::Readiness(Probe probe, std::chrono::milliseconds period) : probe_(std::move(probe)), period_(period) {}

Readiness::~Readiness() { Stop(); }

void Readiness::Start() {
  // Gives a real verdict in place of "starting" before Start returns.
  ProbeOnce();
  std::lock_guard lock(mutex_);
  if (started_) return;
  started_ = true;
  thread_ = std::thread([this] { Run(); });
}

void Readiness::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Readiness::SetDraining() {
  std::lock_guard lock(mutex_);
  draining_ = true;
}

bool Readiness::Ready(std::string* why) const {
  std::lock_guard lock(mutex_);
  if (draining_) {
    if (why) *why = "draining for a stop";
    return false;
  }
  if (why) *why = reason_;
  return reason_.empty();
}

void Readiness::ProbeOnce() {
  // Runs before the lock is taken, so a slow probe does not hold up Ready.
  std::string reason = probe_();
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // "starting" does not count as down, so a first success logs no recovery.
  const bool wasDown = !reason_.empty() && reason_ != "starting";
  if (reason.empty()) {
    if (wasDown) LogInfo("ready again after " + std::to_string(SecondsSince(downSince_)) + " s");
  } else if (!wasDown) {
    downSince_ = lastLogged_ = now;
    LogWarning("not ready: " + reason);
  } else if (now - lastLogged_ >= kRepeatEvery || reason != reason_) {
    lastLogged_ = now;
    LogWarning("still not ready after " + std::to_string(SecondsSince(downSince_)) + " s: " + reason);
  }
  reason_ = std::move(reason);
}

void Readiness::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    wake_.wait_for(lock, period_, [this] { return stop_; });
    if (stop_) break;
    // ProbeOnce locks the same mutex, which is not recursive. A stop during the probe is seen by
    // the loop condition.
    lock.unlock();
    ProbeOnce();
    lock.lock();
  }
}

}  // namespace server::ops
