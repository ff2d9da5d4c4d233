// The threads that apply changes, one queue for all of them. A job posted to
// run alone commits what it changes by itself. Grouped jobs (the endpoints'
// changes, OnWriter) that queued up while the previous commit was syncing
// run together in one commit group of at most `maxGroup` (CommitGroup.h):
// one sync for all of them, and each acts on its changes only after it.
// Jobs start in the order they were posted; with several threads, groups
// commit side by side.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "server/store/Store.h"

namespace server {

class Writers {
 public:
  static constexpr int kMaxGroup = 64;

  explicit Writers(int maxGroup = kMaxGroup);
  // Groups commit through `store`, which outlives the threads.
  void Start(int count, Store& store);
  void Post(std::function<void()> job) { Queue(std::move(job), false); }
  void PostGrouped(std::function<void()> job) { Queue(std::move(job), true); }
  // Every job queued before this runs before the threads end; whatever
  // re-arms itself on the queue must have stopped first.
  void Stop();
  // For timers that run on the writer threads, between groups.
  boost::asio::io_context& io() { return io_; }

 private:
  struct Job {
    std::function<void()> run;
    bool grouped = false;
  };
  void Queue(std::function<void()> job, bool grouped);
  // Takes the next job, or the grouped jobs at the head of the queue, and
  // runs them.
  void RunNext();

  Store* store_ = nullptr;
  const int maxGroup_;
  std::mutex mutex_;
  std::deque<Job> queue_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_ =
      boost::asio::make_work_guard(io_);
  std::vector<std::thread> threads_;
};

}  // namespace server
