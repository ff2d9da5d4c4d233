#include "engine/core/TaskScheduler.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// ---- Task and awaitables ------------------------------------------------------

std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  if (h.promise().continuation) return h.promise().continuation;
  if (h.promise().root) h.promise().root->finished = true;
  return std::noop_coroutine();
}

void Task::promise_type::unhandled_exception() {
  // Failures are never thrown through the frame loop; an escaping exception is a bug.
  try {
    throw;
  } catch (const std::exception& e) {
    LogError(std::string("uncaught exception in a task: ") + e.what());
  } catch (...) {
    LogError("uncaught exception in a task");
  }
  std::terminate();
}

std::coroutine_handle<> Task::await_suspend(Handle parent) noexcept {
  handle_.promise().root = parent.promise().root;
  handle_.promise().continuation = parent;
  return handle_;
}

namespace {
TaskRoot& RootOf(Task::Handle h) {
  TaskRoot* root = h.promise().root;
  assert(root && "engine awaitables work only inside a task started with Component::StartTask");
  return *root;
}

void Register(Task::Handle h, WaitKind kind) {
  TaskRoot& root = RootOf(h);
  root.wait = kind;
  root.resumePoint = h;
  root.registeredFrame = root.scheduler->time().frameCount();
  root.registeredPass = root.scheduler->pass();
}
}  // namespace

void Seconds::await_suspend(Task::Handle h) const {
  Register(h, WaitKind::kSeconds);
  TaskRoot& root = RootOf(h);
  root.untilTime = root.scheduler->time().time() + static_cast<double>(seconds);
}

void NextFrame::await_suspend(Task::Handle h) const { Register(h, WaitKind::kNextFrame); }

void EndOfFrame::await_suspend(Task::Handle h) const { Register(h, WaitKind::kEndOfFrame); }

void Until::await_suspend(Task::Handle h) {
  Register(h, WaitKind::kUntil);
  RootOf(h).predicate = std::move(predicate);
}

// ---- Pending ----------------------------------------------------------------------

namespace {
// Initialized during static initialization, which runs on the thread that
// starts the process, before main and before any helper thread exists.
const std::thread::id gMainThread = std::this_thread::get_id();
}  // namespace

bool OnMainThread() { return std::this_thread::get_id() == gMainThread; }

namespace detail {

TaskRoot& BeginPendingWait(Task::Handle h) {
  Register(h, WaitKind::kPending);
  TaskRoot& root = RootOf(h);
  root.pendingDue = false;
  return root;
}

void MarkPendingDue(TaskRoot& root) {
  if (root.wait != WaitKind::kPending || root.pendingDue) return;
  root.pendingDue = true;
  // Passes are numbered as they start, so a value that arrives during a task
  // phase waits for the next one, whatever the order of the tasks in it.
  root.pendingDuePass = root.scheduler->pass();
}

void ReportSecondResolve() {
  assert(false && "a Pending was resolved twice");
  LogError("a Pending was resolved twice; the second value is ignored");
}

}  // namespace detail

// ---- Scheduler ------------------------------------------------------------------

TaskScheduler::~TaskScheduler() { StopAll(); }

TaskId TaskScheduler::Start(Task task, const void* owner) {
  if (!task.valid()) return 0;
  auto root = std::make_unique<TaskRoot>();
  root->id = nextId_++;
  root->scheduler = this;
  root->owner = owner;
  root->top = task.Release();
  root->top.promise().root = root.get();
  root->resumePoint = root->top;
  TaskRoot& ref = *root;
  roots_.push_back(std::move(root));
  const TaskId id = ref.id;
  Resume(ref);
  if (iterating_ == 0) Compact();
  return id;
}

void TaskScheduler::Resume(TaskRoot& root) {
  root.wait = WaitKind::kNone;
  root.predicate = nullptr;
  root.pendingDue = false;
  root.running = true;
  ++iterating_;
  root.resumePoint.resume();
  --iterating_;
  root.running = false;
  if (root.finished || root.cancelled) Destroy(root);
}

void TaskScheduler::Destroy(TaskRoot& root) {
  if (root.top) {
    root.top.destroy();
    root.top = {};
  }
  root.finished = true;
}

void TaskScheduler::RunDue() {
  ++pass_;
  const std::uint64_t frame = time_.frameCount();
  ++iterating_;
  // Index loop: tasks started while resuming are appended and wait for the next frame.
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (!roots_[i]) continue;
    TaskRoot& root = *roots_[i];
    if (root.finished || root.cancelled || root.running) continue;
    bool due = false;
    if (root.wait == WaitKind::kPending) {
      // The one wait that may end in the frame it began in.
      if (root.pendingDue && root.pendingDuePass < pass_) Resume(root);
      continue;
    }
    if (root.registeredFrame >= frame) continue;
    switch (root.wait) {
      case WaitKind::kSeconds: due = time_.time() >= root.untilTime; break;
      case WaitKind::kNextFrame: due = true; break;
      case WaitKind::kUntil: due = !root.predicate || root.predicate(); break;
      case WaitKind::kEndOfFrame:
      case WaitKind::kPending:
      case WaitKind::kNone: break;
    }
    if (due) Resume(root);
  }
  --iterating_;
  Compact();
}

void TaskScheduler::RunEndOfFrame() {
  const std::uint64_t pass = ++pass_;
  ++iterating_;
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (!roots_[i]) continue;
    TaskRoot& root = *roots_[i];
    if (root.finished || root.cancelled || root.running) continue;
    if (root.wait == WaitKind::kEndOfFrame && root.registeredPass < pass) Resume(root);
  }
  --iterating_;
  Compact();
}

void TaskScheduler::Stop(TaskId id) {
  for (auto& root : roots_) {
    if (!root || root->id != id || root->finished) continue;
    if (root->running) {
      root->cancelled = true;  // destroyed as soon as it yields
    } else {
      Destroy(*root);
    }
  }
  if (iterating_ == 0) Compact();
}

void TaskScheduler::StopOwner(const void* owner) {
  for (auto& root : roots_) {
    if (!root || root->owner != owner || root->finished) continue;
    if (root->running) {
      root->cancelled = true;
    } else {
      Destroy(*root);
    }
  }
  if (iterating_ == 0) Compact();
}

void TaskScheduler::StopAll() {
  for (auto& root : roots_) {
    if (!root) continue;
    if (!root->running) Destroy(*root);
    else root->cancelled = true;
  }
  if (iterating_ == 0) Compact();
}

void TaskScheduler::TransferOwner(const void* owner, TaskScheduler& to) {
  if (&to == this) return;
  for (auto& root : roots_) {
    if (!root || root->owner != owner || root->finished || root->running) continue;
    // The root keeps its address, so the child tasks down its chain still find it.
    root->scheduler = &to;
    root->pendingDuePass = 0;  // pass numbers are per scheduler; a delivered value stays due
    to.roots_.push_back(std::move(root));
  }
  if (iterating_ == 0) Compact();
}

std::size_t TaskScheduler::count() const {
  return static_cast<std::size_t>(std::count_if(roots_.begin(), roots_.end(),
                                                [](const auto& r) { return r && !r->finished; }));
}

void TaskScheduler::Compact() {
  std::erase_if(roots_, [](const std::unique_ptr<TaskRoot>& r) { return !r || (r->finished && !r->running); });
}

}  // namespace engine
