/*
 * Opens the inner store on demand and publishes it through an atomic pointer. Once that is set,
 * callers take it without a lock; until then they go through Open, where the mutex admits one
 * attempt at a time.
 */
#include "server/store/ReopeningStore.h"

#include "server/ServerLog.h"
#include "server/telemetry/LogThrottle.h"

namespace server {

ReopeningStore::ReopeningStore(Opener opener, OnOpen onOpen, std::chrono::milliseconds retryInterval)
    : opener_(std::move(opener)), onOpen_(std::move(onOpen)), retryInterval_(retryInterval) {}

bool ReopeningStore::TryOpen(std::string* error) { return Open(false, error); }

bool ReopeningStore::Open(bool respectInterval, std::string* error) {
  std::lock_guard lock(openMutex_);
  if (open_.load(std::memory_order_acquire)) return true;
  if (respectInterval && std::chrono::steady_clock::now() < nextTry_) return false;
  // Set before the attempt, so a failed one uses up the interval too.
  nextTry_ = std::chrono::steady_clock::now() + retryInterval_;
  auto opened = opener_();
  if (!opened) {
    if (error) *error = opened.error();
    return false;
  }
  store_ = std::move(opened).value();
  if (!onOpen_(*store_)) {
    if (error) *error = "the store opened but could not be read";
    store_.reset();
    return false;
  }
  // Published last, so no reader gets the store before onOpen_ has succeeded.
  open_.store(store_.get(), std::memory_order_release);
  return true;
}

Store* ReopeningStore::Get() {
  if (Store* store = open_.load(std::memory_order_acquire)) return store;
  std::string error;
  if (Open(true, &error)) {
    LogInfo("database opened");
    return open_.load(std::memory_order_acquire);
  }
  // Empty when the interval refused the attempt.
  if (!error.empty()) {
    static ops::LogThrottle throttle("database still unavailable");
    throttle.Warning(error);
  }
  return nullptr;
}

}  // namespace server
