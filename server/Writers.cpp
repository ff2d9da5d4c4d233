#include "server/Writers.h"

#include <boost/asio/post.hpp>

#include <utility>

#include "server/store/CommitGroup.h"

namespace server {

Writers::Writers(int maxGroup) : maxGroup_(maxGroup < 1 ? 1 : maxGroup) {}

void Writers::Start(int count, Store& store) {
  store_ = &store;
  for (int i = 0; i < count; ++i) threads_.emplace_back([this] { io_.run(); });
}

void Writers::Stop() {
  guard_.reset();
  for (auto& t : threads_) t.join();
  threads_.clear();
}

void Writers::Queue(std::function<void()> job, bool grouped) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Job{std::move(job), grouped});
  }
  // One turn a job: a turn that finds the queue emptied by an earlier one
  // (which took this job into its group) has nothing to do.
  boost::asio::post(io_, [this] { RunNext(); });
}

void Writers::RunNext() {
  std::vector<Job> taken;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return;
    const bool grouped = queue_.front().grouped;
    do {
      taken.push_back(std::move(queue_.front()));
      queue_.pop_front();
    } while (grouped && !queue_.empty() && queue_.front().grouped && static_cast<int>(taken.size()) < maxGroup_);
  }
  if (!taken.front().grouped) return taken.front().run();
  CommitGroup group(*store_);
  for (Job& job : taken) job.run();
  (void)group.End();
}

}  // namespace server
