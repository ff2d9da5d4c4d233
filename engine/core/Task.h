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
// No wait except EndOfFrame and Pending completes in the frame in which it
// began (a Pending resolved later in that frame resumes in its task phase).
#pragma once

#include <algorithm>
#include <cassert>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

enum class WaitKind { kNone, kSeconds, kNextFrame, kEndOfFrame, kUntil, kPending };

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
  // kPending: the value came, in the scheduler pass numbered pendingDuePass
  // (so the task resumes in the first task phase after it).
  bool pendingDue = false;
  std::uint64_t pendingDuePass = 0;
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

// The thread that runs the frame loop (the one that started the process).
// Tasks, Pending values and everything they touch live on it.
bool OnMainThread();

namespace detail {
// Marks the task of `h` as waiting for a Pending value (see Pending below).
TaskRoot& BeginPendingWait(Task::Handle h);
// The waiting task of `root` becomes due: in the next task phase that starts
// after this call.
void MarkPendingDue(TaskRoot& root);
void ReportSecondResolve();
}  // namespace detail

template <class T>
class PendingSource;

// A value that an engine service (HTTP, ping) delivers later, as the task
// that awaits it sees it. The service keeps the PendingSource and resolves it
// once; any number of Pending copies read the same value.
//
//   engine::Pending<HttpResponse> reply = network.Get(url, pin);
//   HttpResponse r = co_await reply;   // or poll reply.ready()
//
// Rules, for the main thread only (asserted):
// - A task that awaits an unresolved Pending resumes in the first task phase
//   that starts after the value arrives: the same frame's phase when the
//   service delivers it earlier in that frame (the network is pumped just
//   before the task phase), else the next frame's.
// - Awaiting a Pending that is already resolved does not suspend at all.
// - When the last Pending copy goes away before the value came (the task
//   that held it died with its component or scene), the source hears it
//   through OnAbandoned, so the service can stop the work (abort a transfer).
template <class T>
class Pending {
 public:
  Pending(const Pending& o) : state_(o.state_) { ++state_->consumers; }
  Pending(Pending&& o) noexcept : state_(o.state_) { ++state_->consumers; }
  Pending& operator=(const Pending& o) {
    if (this != &o) {
      Pending copy(o);
      Swap(copy);
    }
    return *this;
  }
  Pending& operator=(Pending&& o) noexcept { return *this = static_cast<const Pending&>(o); }
  ~Pending() { Drop(); }

  bool ready() const { return state_->value.has_value(); }
  // Only when ready().
  const T& value() const { return *state_->value; }

  bool await_ready() const noexcept { return ready(); }
  void await_suspend(Task::Handle h) {
    assert(OnMainThread() && "a Pending is awaited on the main thread only");
    TaskRoot& root = detail::BeginPendingWait(h);
    waiting_ = &root;
    state_->waiters.push_back(&root);
  }
  T await_resume() {
    StopWaiting();
    return *state_->value;
  }

 private:
  friend class PendingSource<T>;
  struct State {
    std::optional<T> value;
    std::vector<TaskRoot*> waiters;  // tasks suspended on this value; each entry is one Pending's waiting_
    std::function<void()> onAbandoned;
    int consumers = 0;
    bool abandoned = false;
  };
  explicit Pending(std::shared_ptr<State> state) : state_(std::move(state)) { ++state_->consumers; }

  void Swap(Pending& o) noexcept {
    std::swap(state_, o.state_);
    std::swap(waiting_, o.waiting_);
  }
  void StopWaiting() {
    if (!waiting_) return;
    auto& w = state_->waiters;
    if (auto it = std::find(w.begin(), w.end(), waiting_); it != w.end()) w.erase(it);
    waiting_ = nullptr;
  }
  void Drop() {
    if (!state_) return;
    StopWaiting();
    if (--state_->consumers == 0 && !state_->value && !state_->abandoned) {
      state_->abandoned = true;
      // Moved out first: the hook may drop the source, and with it the state.
      auto hook = std::move(state_->onAbandoned);
      state_->onAbandoned = nullptr;
      if (hook) hook();
    }
  }

  std::shared_ptr<State> state_;
  TaskRoot* waiting_ = nullptr;  // the task suspended on this copy, if any
};

// The service's side of a Pending: resolve it once, and learn when nobody
// waits any more. Move-only; main thread only.
template <class T>
class PendingSource {
 public:
  PendingSource() : state_(std::make_shared<State>()) {}
  PendingSource(PendingSource&&) noexcept = default;
  PendingSource& operator=(PendingSource&&) noexcept = default;
  PendingSource(const PendingSource&) = delete;
  PendingSource& operator=(const PendingSource&) = delete;
  // A source that goes away unresolved leaves its Pendings waiting; it stops
  // listening for abandonment, so the hook never outlives the service.
  ~PendingSource() {
    if (state_) state_->onAbandoned = nullptr;
  }

  // A Pending for the value. Hand it out before Resolve or after.
  Pending<T> pending() const { return Pending<T>(state_); }

  // Delivers the value and makes every waiting task due. Resolving twice is a
  // bug in the service: asserted, and in release builds logged and ignored
  // (the first value stays). Resolving an abandoned value is allowed and does
  // nothing visible: the work simply finished after its reader left.
  void Resolve(T value) {
    assert(OnMainThread() && "a Pending is resolved on the main thread only");
    if (state_->value) {
      detail::ReportSecondResolve();
      return;
    }
    state_->value.emplace(std::move(value));
    for (TaskRoot* root : state_->waiters) detail::MarkPendingDue(*root);
  }
  bool resolved() const { return state_->value.has_value(); }
  // True once every Pending copy went away before the value came.
  bool abandoned() const { return state_->abandoned; }
  // Called once, when the last Pending goes away unresolved. Not called when
  // the source is dropped first.
  void OnAbandoned(std::function<void()> hook) { state_->onAbandoned = std::move(hook); }

 private:
  using State = typename Pending<T>::State;
  std::shared_ptr<State> state_;
};

}  // namespace engine
