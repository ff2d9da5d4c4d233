// Resumable tasks: C++20 coroutines that run in steps across frames.
//
//   engine::Task Blink(SceneObject& o) {
//     for (;;) {
//       o.SetActive(!o.activeSelf());
//       co_await engine::Seconds(0.5f);
//     }
//   }
//   component.StartTask(Blink(obj));
//
// A task belongs to the component that started it (Component::StartTask) and
// is destroyed, never resumed, when that component is destroyed or its scene
// unloads. Awaitables, usable only inside a Task:
//   Seconds(s)     s seconds of game time (frozen while the time scale is 0)
//   NextFrame()    the task phase of the next frame
//   EndOfFrame()   the end of the current frame, after rendering
//   Until(pred)    the first task phase, from the next frame on, where pred() holds
//   another Task   runs it to completion first
//   Pending<T>     a value delivered later by an engine service (HTTP, ping)
// No wait except EndOfFrame completes in the frame in which it began.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace engine {

class TaskScheduler;
struct TaskRoot;
using TaskId = std::uint64_t;

class [[nodiscard]] Task {
 public:
  struct promise_type {
    TaskRoot* root = nullptr;
    std::coroutine_handle<> continuation;

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }

  // Awaiting a task runs it inside the awaiting one, sharing its owner.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume() const noexcept {}

 private:
  friend class TaskScheduler;
  Handle Release() { return std::exchange(handle_, {}); }
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

enum class WaitKind { kNone, kSeconds, kNextFrame, kEndOfFrame, kUntil };

// Bookkeeping of one top-level task: what it waits for and where to resume.
struct TaskRoot {
  TaskId id = 0;
  TaskScheduler* scheduler = nullptr;
  const void* owner = nullptr;
  Task::Handle top;
  std::coroutine_handle<> resumePoint;
  WaitKind wait = WaitKind::kNone;
  double untilTime = 0.0;
  std::uint64_t registeredFrame = 0;
  std::uint64_t registeredPass = 0;
  std::function<bool()> predicate;
  bool finished = false;
  bool cancelled = false;
  bool running = false;
};

struct Seconds {
  explicit Seconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};

struct Until {
  explicit Until(std::function<bool()> pred) : predicate(std::move(pred)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h);
  void await_resume() const noexcept {}
};

// A value that an engine service delivers later. The service keeps a copy and
// calls Resolve once; a task awaits it and receives the value. If the task is
// destroyed first, the service's Resolve simply has no one to wake.
template <class T>
class Pending {
 public:
  Pending() : state_(std::make_shared<State>()) {}

  void Resolve(T value) const {
    if (!state_->value) state_->value = std::move(value);
  }
  bool ready() const { return state_->value.has_value(); }
  const T& value() const { return *state_->value; }

  bool await_ready() const noexcept { return ready(); }
  void await_suspend(Task::Handle h) const {
    auto state = state_;
    Until wait([state] { return state->value.has_value(); });
    wait.await_suspend(h);
  }
  T await_resume() const { return *state_->value; }

 private:
  struct State {
    std::optional<T> value;
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine
