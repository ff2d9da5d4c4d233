// Resumable tasks: waits on the game clock, frame phases, nesting, ownership.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "tests/support/SceneFixture.h"

namespace {

class Host : public engine::Component {
 public:
  void LateUpdate() override { log.push_back("late"); }
  std::vector<std::string> log;
};

// Counts live instances, to prove a destroyed task frees what it holds.
struct Tracker {
  explicit Tracker(int& c) : count(c) { ++count; }
  ~Tracker() { --count; }
  int& count;
};

class TaskTest : public testsupport::SceneFixture {
 protected:
  Host& MakeHost() {
    Host* h = nullptr;
    Build("Tasks", [&h](engine::Scene& s) { h = &s.CreateObject("Host").Add<Host>(); });
    Step(1);
    return *h;
  }
};

engine::Task WaitSeconds(bool& done, float s) {
  co_await engine::Seconds(s);
  done = true;
}

TEST_F(TaskTest, SecondsRunsOnTheGameClockAndFreezesAtTimeScaleZero) {
  Host& h = MakeHost();
  bool done = false;
  h.StartTask(WaitSeconds(done, 0.5f));
  ctx().time.SetTimeScale(0.0f);
  Step(120);
  EXPECT_FALSE(done) << "no game time passes at time scale 0";
  ctx().time.SetTimeScale(1.0f);
  Step(29);
  EXPECT_FALSE(done);
  Step(2);
  EXPECT_TRUE(done);
}

TEST_F(TaskTest, ATaskRunsAtOnceToItsFirstWaitAndNoWaitEndsInItsOwnFrame) {
  Host& h = MakeHost();
  int stage = 0;
  auto body = [](int& st) -> engine::Task {
    st = 1;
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
  h.log.clear();
  auto body = [](Host& host) -> engine::Task {
    co_await engine::EndOfFrame();
    host.log.push_back("eof1");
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
  Step(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  Step(7);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(TaskTest, InvokeCallsLaterAndStopTaskCancels) {
  Host& h = MakeHost();
  int calls = 0;
  h.Invoke([&calls] { ++calls; }, 0.25f);
  const engine::TaskId cancelled = h.Invoke([&calls] { calls += 100; }, 0.25f);
  h.StopTask(cancelled);
  Step(14);
  EXPECT_EQ(calls, 0);
  Step(2);
  EXPECT_EQ(calls, 1);
}

TEST_F(TaskTest, PendingValueResumesTheTaskWithTheValue) {
  Host& h = MakeHost();
  engine::Pending<int> reply;
  int got = 0;
  auto body = [](engine::Pending<int> p, int& out) -> engine::Task { out = co_await p; };
  h.StartTask(body(reply, got));
  Step(3);
  EXPECT_EQ(got, 0);
  reply.Resolve(42);
  Step(1);
  EXPECT_EQ(got, 42);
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
  Step(1);
  EXPECT_EQ(live, 0);
  Step(60);
  EXPECT_FALSE(resumed);
}

}  // namespace
