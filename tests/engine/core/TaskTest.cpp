// Resumable tasks: waits on the game clock, frame phases, nesting, ownership.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "tests/support/SceneFixture.h"

namespace {

// Starts coroutines on a Host component and steps the fixture frame by frame to pin down the
// frame, and the phase within it, in which they resume. Tests read progress from locals that the
// coroutines hold by reference, and from Host's log, where LateUpdate marks its place in the
// frame. PendingSource and Pending are the two ends of a value handed to a waiting task: the
// source resolves it and a later task phase delivers it. The last tests destroy the scene or the
// owner and check that the waiting coroutine goes with it.
class Host : public engine::Component {
 public:
  void LateUpdate() override { log.push_back("late"); }
  std::vector<std::string> log;
};

// Counts live instances, to prove a destroyed task frees what it holds.
struct Tracker {
  // Keeps a reference to the caller's counter, which must outlive it. As a local in a coroutine it
  // lives in the coroutine frame, so the count falls back to 0 only when that frame is destroyed
  // or the body ends.
  explicit Tracker(int& c) : count(c) { ++count; }
  ~Tracker() { --count; }
  int& count;
};

class TaskTest : public testsupport::SceneFixture {
 protected:
  Host& MakeHost() {
    Host* h = nullptr;
    Build("Tasks", [&h](engine::Scene& s) { h = &s.CreateObject("Host").Add<Host>(); });
    // Runs one frame before handing the Host out. That frame already calls LateUpdate, so the log
    // is not empty for tests that compare it.
    Step(1);
    return *h;
  }
};

// The flag is held by reference across the wait, so the caller's variable must still exist
// whenever the task can resume.
engine::Task WaitSeconds(bool& done, float s) {
  co_await engine::Seconds(s);
  done = true;
}

TEST_F(TaskTest, SecondsRunsOnTheGameClockAndFreezesAtTimeScaleZero) {
  Host& h = MakeHost();
  bool done = false;
  h.StartTask(WaitSeconds(done, 0.5f));
  ctx().time.SetTimeScale(0.0f);
  // Far more frames than the half second needs at time scale 1, so only the stopped clock can hold
  // the task back.
  Step(120);
  EXPECT_FALSE(done) << "no game time passes at time scale 0";
  ctx().time.SetTimeScale(1.0f);
  // Half a second is about 30 frames: 29 fall short and 31 are past it, which leaves room for
  // rounding in the summed frame times.
  Step(29);
  EXPECT_FALSE(done);
  Step(2);
  EXPECT_TRUE(done);
}

TEST_F(TaskTest, ATaskRunsAtOnceToItsFirstWaitAndNoWaitEndsInItsOwnFrame) {
  Host& h = MakeHost();
  int stage = 0;
  // State comes in as a parameter, which is kept in the coroutine frame. A capture would live in
  // the lambda object and be lost if that went away first.
  auto body = [](int& st) -> engine::Task {
    st = 1;
    // A wait of zero still suspends: stage stays 1 until the next Step.
    co_await engine::Seconds(0.0f);
    st = 2;
    co_await engine::NextFrame();
    st = 3;
  };
  h.StartTask(body(stage));
  EXPECT_EQ(stage, 1);
  Step(1);
  EXPECT_EQ(stage, 2);
  Step(1);
  EXPECT_EQ(stage, 3);
}

TEST_F(TaskTest, EndOfFrameResumesAfterEveryAfterFrameCallback) {
  Host& h = MakeHost();
  // Drops the "late" entry from the frame that MakeHost ran.
  h.log.clear();
  auto body = [](Host& host) -> engine::Task {
    co_await engine::EndOfFrame();
    host.log.push_back("eof1");
    // Awaited from within the end-of-frame phase, this waits for the next frame's phase, so
    // another "late" comes before "eof2".
    co_await engine::EndOfFrame();
    host.log.push_back("eof2");
  };
  h.StartTask(body(h));
  Step(1);
  ASSERT_EQ(h.log, (std::vector<std::string>{"late", "eof1"}));
  Step(1);
  EXPECT_EQ(h.log, (std::vector<std::string>{"late", "eof1", "late", "eof2"}));
}

TEST_F(TaskTest, UntilAndNestedTasksResumeInOrder) {
  Host& h = MakeHost();
  bool gate = false;
  std::vector<int> order;
  auto child = [](std::vector<int>& o, bool& g) -> engine::Task {
    o.push_back(1);
    co_await engine::Until([&g] { return g; });
    o.push_back(2);
  };
  auto parent = [child](std::vector<int>& o, bool& g) -> engine::Task {
    co_await child(o, g);
    o.push_back(3);
    co_await engine::Seconds(0.1f);
    o.push_back(4);
  };
  h.StartTask(parent(order, gate));
  Step(5);
  EXPECT_EQ(order, (std::vector<int>{1}));
  gate = true;
  // One frame is enough for both steps: the child ends with 2 and its parent goes on to 3 without
  // waiting for another frame.
  Step(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // A tenth of a second is about 6 frames, so 7 are past it.
  Step(7);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(TaskTest, InvokeCallsLaterAndStopTaskCancels) {
  Host& h = MakeHost();
  int calls = 0;
  h.Invoke([&calls] { ++calls; }, 0.25f);
  // Adds 100 so that a failed cancel gives 101, which cannot be confused with the first call
  // running twice.
  const engine::TaskId cancelled = h.Invoke([&calls] { calls += 100; }, 0.25f);
  h.StopTask(cancelled);
  // A quarter second is about 15 frames, so the checks sit at 14 and 16.
  Step(14);
  EXPECT_EQ(calls, 0);
  Step(2);
  EXPECT_EQ(calls, 1);
}

// ---- Pending values ---------------------------------------------------------------

engine::Task AwaitInt(engine::Pending<int> p, int& out) { out = co_await p; }

TEST_F(TaskTest, APendingValueResumesItsTaskWithTheValue) {
  Host& h = MakeHost();
  engine::PendingSource<int> source;
  int got = 0;
  h.StartTask(AwaitInt(source.pending(), got));
  Step(3);
  EXPECT_EQ(got, 0);
  source.Resolve(42);
  EXPECT_EQ(got, 0) << "resolving never resumes a task from inside the service";
  Step(1);
  EXPECT_EQ(got, 42);
}

TEST_F(TaskTest, AValueResolvedBeforeTheFirstAwaitDoesNotSuspend) {
  Host& h = MakeHost();
  engine::PendingSource<int> source;
  // The reader's end is taken before the value arrives and still sees it afterwards.
  engine::Pending<int> reply = source.pending();
  source.Resolve(7);
  int got = 0;
  h.StartTask(AwaitInt(reply, got));
  EXPECT_EQ(got, 7) << "StartTask ran the task straight through the ready value";
}

// Resolves its source in Update, which runs before the frame's task phase, the
// way the app pumps the network.
class ResolveInUpdate : public engine::Component {
 public:
  void Update() override {
    // The flag is cleared after one use because a second Resolve on the same source is a checked
    // error.
    if (resolveNow && source) {
      source->Resolve(5);
      resolveNow = false;
    }
  }
  // Not owned. It is null during the first frame, which the guard in Update allows for.
  engine::PendingSource<int>* source = nullptr;
  bool resolveNow = false;
};

TEST_F(TaskTest, AValueResolvedEarlierInTheFrameResumesInThatFramesTaskPhase) {
  ResolveInUpdate* resolver = nullptr;
  Host* h = nullptr;
  Build("Tasks", [&](engine::Scene& s) {
    engine::SceneObject& o = s.CreateObject("Host");
    h = &o.Add<Host>();
    resolver = &o.Add<ResolveInUpdate>();
  });
  Step(1);
  engine::PendingSource<int> source;
  resolver->source = &source;
  int got = 0;
  h->StartTask(AwaitInt(source.pending(), got));
  resolver->resolveNow = true;
  Step(1);
  EXPECT_EQ(got, 5) << "Update resolved it, the same frame's task phase resumed the task";
}

TEST_F(TaskTest, AValueResolvedInsideTheTaskPhaseResumesInTheNextOneWhateverTheTaskOrder) {
  Host& h = MakeHost();
  engine::PendingSource<int> early;
  engine::PendingSource<int> late;
  int gotEarly = 0;
  int gotLate = 0;
  // The first task waits on `early`, which the second resolves in the same
  // task phase: it must not matter that the first was scheduled before.
  h.StartTask(AwaitInt(early.pending(), gotEarly));
  auto resolver = [](engine::PendingSource<int>& e, engine::PendingSource<int>& l) -> engine::Task {
    // Without this wait StartTask would run the body at once, and the values would be resolved
    // outside the task phase.
    co_await engine::NextFrame();
    e.Resolve(1);
    l.Resolve(2);
  };
  h.StartTask(resolver(early, late));
  // Scheduled after the resolver, while the first reader was scheduled before it. Both must get
  // their value in the same frame, so neither position gains a frame.
  h.StartTask(AwaitInt(late.pending(), gotLate));
  Step(1);
  EXPECT_EQ(gotEarly, 0);
  EXPECT_EQ(gotLate, 0);
  Step(1);
  EXPECT_EQ(gotEarly, 1);
  EXPECT_EQ(gotLate, 2);
}

TEST_F(TaskTest, TheSourceHearsOnceWhenItsTaskDiesAndALaterResolveIsHarmless) {
  Host& h = MakeHost();
  engine::PendingSource<int> source;
  int abandoned = 0;
  source.OnAbandoned([&abandoned] { ++abandoned; });
  int got = 0;
  h.StartTask(AwaitInt(source.pending(), got));
  // The temporary Pending is gone by now. The one in the coroutine frame is what keeps the source
  // from counting as abandoned.
  EXPECT_EQ(abandoned, 0) << "a task still holds the value";
  h.Object().Destroy();
  Step(1);
  EXPECT_EQ(abandoned, 1);
  EXPECT_TRUE(source.abandoned());
  source.Resolve(9);  // the transfer finished after its reader left: no one to wake
  Step(2);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(abandoned, 1);
}

TEST_F(TaskTest, AValueThatCameIsNotAbandonedAndASourceGoneFirstCallsNoHook) {
  Host& h = MakeHost();
  int abandoned = 0;
  {
    // This source dies at the end of the block with its value already delivered, which must not
    // count as abandonment.
    engine::PendingSource<int> source;
    source.OnAbandoned([&abandoned] { ++abandoned; });
    int got = 0;
    h.StartTask(AwaitInt(source.pending(), got));
    source.Resolve(3);
    Step(1);
    EXPECT_EQ(got, 3);
  }
  auto gone = std::make_unique<engine::PendingSource<int>>();
  gone->OnAbandoned([&abandoned] { ++abandoned; });
  int never = 0;
  h.StartTask(AwaitInt(gone->pending(), never));
  // The task still holds its Pending here. Destroying the task afterwards must not reach for the
  // hook of a source that no longer exists.
  gone.reset();  // the service shut down first
  h.Object().Destroy();
  Step(1);
  // Covers both cases, since the two hooks share one counter.
  EXPECT_EQ(abandoned, 0);
}

TEST_F(TaskTest, APendingCarriesAResultPayload) {
  Host& h = MakeHost();
  engine::PendingSource<engine::Result<std::string>> source;
  std::string seen;
  auto body = [](engine::Pending<engine::Result<std::string>> p, std::string& out) -> engine::Task {
    const engine::Result<std::string> r = co_await p;
    out = r ? r.value() : "error: " + r.error();
  };
  h.StartTask(body(source.pending(), seen));
  source.Resolve(engine::Result<std::string>::Error("no route to host"));
  Step(1);
  EXPECT_EQ(seen, "error: no route to host");
}

TEST(PendingTest, ASecondResolveIsACheckedErrorAndKeepsTheFirstValue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  engine::PendingSource<int> source;
  engine::Pending<int> reply = source.pending();
  source.Resolve(1);
  // In a debug build the death happens in a child process and leaves this source untouched. With
  // NDEBUG the statement runs right here, so the checks below also show that the second value is
  // ignored.
  EXPECT_DEBUG_DEATH(source.Resolve(2), "resolved twice");
  ASSERT_TRUE(reply.ready());
  EXPECT_EQ(reply.value(), 1);
}

TEST(PendingTest, ResolvingOffTheMainThreadIsACheckedError) {
  // The threadsafe style runs the test binary anew for the child instead of continuing from a bare
  // fork, which suits a statement that starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEBUG_DEATH(
      {
        engine::PendingSource<int> source;
        std::thread helper([&source] { source.Resolve(1); });
        helper.join();
      },
      "main thread");
}

TEST_F(TaskTest, ATaskWaitingWhenItsSceneUnloadsIsNeverResumedAndFreesItsFrame) {
  Host& h = MakeHost();
  int live = 0;
  bool resumed = false;
  auto body = [](int& count, bool& flag) -> engine::Task {
    Tracker held(count);
    co_await engine::Seconds(1.0f);
    flag = true;
  };
  h.StartTask(body(live, resumed));
  EXPECT_EQ(live, 1);
  // Loading another scene takes the Host's scene down, and its waiting task with it.
  Build("Elsewhere", [](engine::Scene& s) { s.CreateObject("Other"); });
  EXPECT_EQ(live, 0) << "the coroutine frame was destroyed with the scene";
  Step(120);
  EXPECT_FALSE(resumed);
}

TEST_F(TaskTest, DestroyingTheOwnerDestroysItsTasks) {
  Host& h = MakeHost();
  int live = 0;
  bool resumed = false;
  auto body = [](int& count, bool& flag) -> engine::Task {
    Tracker held(count);
    co_await engine::Seconds(0.5f);
    flag = true;
  };
  h.StartTask(body(live, resumed));
  h.Object().Destroy();
  // Destroy is given a frame to take effect before the count is checked.
  Step(1);
  EXPECT_EQ(live, 0);
  Step(60);
  EXPECT_FALSE(resumed);
}

}  // namespace
