// TaskScheduler: resumes the tasks of one scene at the right phase of the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Task.h"

namespace engine {

class Time;

class TaskScheduler {
 public:
  explicit TaskScheduler(const Time& time) : time_(time) {}
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  // Runs the task at once up to its first wait. `owner` is the component it belongs to.
  TaskId Start(Task task, const void* owner);
  // Resumes every task whose Seconds, NextFrame or Until wait is over.
  void RunDue();
  // Resumes every task waiting for the end of this frame.
  void RunEndOfFrame();
  void Stop(TaskId id);
  void StopOwner(const void* owner);
  void StopAll();
  // Moves every task of `owner` into another scheduler (an object kept across scene loads).
  void TransferOwner(const void* owner, TaskScheduler& to);

  std::size_t count() const;
  const Time& time() const { return time_; }
  std::uint64_t pass() const { return pass_; }

 private:
  void Resume(TaskRoot& root);
  void Destroy(TaskRoot& root);
  void Compact();

  const Time& time_;
  std::vector<std::unique_ptr<TaskRoot>> roots_;
  std::uint64_t pass_ = 0;
  TaskId nextId_ = 1;
  int iterating_ = 0;
};

}  // namespace engine
