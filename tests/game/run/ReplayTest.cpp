// Runs recorded while a player (the autoplay bot, with planned mistakes,
// pauses, focus losses and continuation videos) plays with a window's
// jittered frame times, then played again by the verifier from their replay
// files: every run comes out the same, bit for bit, and a replay with one
// input or one frame time changed does not.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/ads/AdService.h"
#include "engine/ads/HouseAdService.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/net/OfflineNetwork.h"
#include "engine/physics/Collider2D.h"
#include "game/Game.h"
#include "game/ads/HouseAds.h"
#include "game/run/AutoplayBot.h"
#include "game/run/Collectible.h"
#include "game/run/GameController.h"
#include "game/run/RunReplay.h"
#include "protocol/Replay.h"
#include "tests/support/SceneFixture.h"
#include "verify/Verifier.h"

namespace {

using protocol::ReplayEventKind;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRuns = 12;  // the sanitizer builds run every frame several times slower
#else
constexpr int kRuns = 50;
#endif

struct Recorded {
  protocol::Replay replay;
  game::RunOutcome outcome;
  std::set<game::ObstacleKind> killedBy;
};

// One run's plan: when the player stops playing well, and what else happens.
struct Plan {
  int playFrames = 0;           // frames of good play before each mistake
  game::ObstacleKind deathKind;  // the mistake is made in front of this kind
  bool declineOffer = false;    // let the continuation offer time out
  bool skipVideo = false;       // skip the continuation video
  int pauseAt = -1;             // frame of play at which Escape opens the menu
  int focusLossAt = -1;         // frame of play at which the window loses focus
};

Plan PlanFor(int run) {
  Plan p;
  p.playFrames = 90 + (run * 137) % 700;
  p.deathKind = static_cast<game::ObstacleKind>(run % 4);
  p.declineOffer = run % 5 == 2;
  p.skipVideo = run % 7 == 3;
  if (run % 3 == 0) p.pauseAt = 40 + run * 11 % 200;
  if (run % 4 == 1) p.focusLossAt = 60 + run * 17 % 200;
  return p;
}

// A headless app of the game, as the tests and the verifier make it.
std::unique_ptr<engine::App> MakeApp(engine::ads::AdMode ads, const std::string& dataDir, std::uint64_t seed) {
  engine::AppOptions options;
  options.headless = true;
  options.dataDir = dataDir;
  options.seed = seed;
  options.adsMode = ads;
  options.noTextures = true;
  auto app = std::make_unique<engine::App>(options, game::Description());
  EXPECT_TRUE(app->Init()) << app->error();
  app->SetNetwork(std::make_unique<engine::net::OfflineNetwork>());
  game::PrepareApp(*app);
  game::RegisterScenes(app->scenes());
  game::ConfigureHouseAds(app->ads());
  return app;
}

const engine::Collider2D* SolidCollider(const engine::SceneObject& o) {
  for (const engine::Collider2D* c : o.GetAll<engine::Collider2D>()) {
    if (c->enabled() && !c->isTrigger()) return c;
  }
  return nullptr;
}

// The shown obstacle nearest the cat's body ahead of it (or touching it), if
// any within `maxGap` world units.
const engine::SceneObject* ObstacleAhead(engine::Scene& scene, float maxGap) {
  const engine::SceneObject* cat = scene.FindWithTag("Player");
  if (!cat) return nullptr;
  // The cat's box: its collider follows the animation frame (and is briefly
  // empty while a frame's collider is made), so a fixed box about its pivot.
  const engine::Vec3 p = cat->GetTransform().position();
  const engine::Rect c{p.x - 1.1f, p.y - 0.6f, 2.2f, 1.3f};
  const engine::SceneObject* best = nullptr;
  float bestGap = maxGap;
  for (const engine::SceneObject* o : scene.FindAllWithTag("Obstacle")) {
    const engine::Collider2D* oc = o->activeInHierarchy() ? SolidCollider(*o) : nullptr;
    if (!oc) continue;
    const engine::Rect b = oc->bounds();
    if (b.x + b.w < c.x) continue;  // behind the cat
    const float dx = std::max(0.0f, b.x - (c.x + c.w));
    const float dy = std::max({0.0f, b.y - (c.y + c.h), c.y - (b.y + b.h)});
    const float gap = dx + dy;
    if (gap < bestGap) {
      bestGap = gap;
      best = o;
    }
  }
  return best;
}

void Key(engine::App& app, SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  app.input().HandleEvent(e);
  e.type = SDL_KEYUP;
  app.input().HandleEvent(e);
}

// Plays `runs` runs in `app` from its "MainScene" with jittered frame
// times, and returns their recordings.
std::vector<Recorded> RecordRuns(engine::App& app, int firstRun, int runs, std::mt19937& jitter) {
  std::vector<Recorded> recorded;
  game::RunRecorder recorder(app);
  recorder.SetListener([&recorded](const protocol::Replay& r, const game::RunOutcome& o) {
    recorded.push_back({r, o, {}});
  });
  game::AutoplayBot bot(app);
  EXPECT_TRUE(app.scenes().LoadSceneNow("MainScene"));

  std::normal_distribution<double> vsync(1.0 / 60.0, 0.0008);
  std::uniform_int_distribution<int> hiccup(0, 240);
  double carry = 0.0;
  int playFrame = 0;   // frames of play in the current run (resets with each continuation)
  int menuFrames = 0;  // frames the menu has been open
  bool sabotage = false;
  bool released = false;
  bool pressedSkip = false;
  std::set<game::ObstacleKind> killedBy;
  bool wasActive = false;
  int run = firstRun;
  for (long frame = 0; static_cast<int>(recorded.size()) < runs; ++frame) {
    if (frame > 400000) {
      ADD_FAILURE() << "the runs do not end";
      break;
    }
    const Plan plan = PlanFor(run);
    game::GameController* gc = game::GameController::instance.get();
    engine::Scene* scene = app.scenes().current();
    const bool active = gc && gc->gameActive && !gc->gameOver && !gc->menuOpen;
    if (wasActive && gc && !gc->gameActive && scene) {
      // The cat has just hit something: note what.
      if (const engine::SceneObject* o = ObstacleAhead(*scene, 0.5f)) killedBy.insert(game::ObstacleKindOf(*o));
      playFrame = 0;
      sabotage = false;
    }
    wasActive = active;

    bool botPlays = true;
    if (active) {
      ++playFrame;
      if (playFrame == plan.pauseAt || playFrame == plan.focusLossAt) {
        if (playFrame == plan.pauseAt) {
          Key(app, SDLK_ESCAPE);
        } else {
          SDL_Event e{};
          e.type = SDL_WINDOWEVENT;
          e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
          app.input().HandleEvent(e);
          app.platform().NotifyFocus(false);
        }
        menuFrames = 0;
      }
      if (!sabotage && playFrame > plan.playFrames) {
        const engine::SceneObject* o = scene ? ObstacleAhead(*scene, 4.0f) : nullptr;
        sabotage = o && game::ObstacleKindOf(*o) == plan.deathKind;
        if (playFrame > plan.playFrames + 900) sabotage = true;  // that kind is slow to come
      }
      if (sabotage) {
        botPlays = false;
        if (!released) app.input().ReleaseFinger(game::AutoplayBot::kFinger);
        released = true;
      } else {
        released = false;
      }
    } else if (gc && gc->menuOpen && ++menuFrames == 45) {
      Key(app, SDLK_ESCAPE);  // back to the run
    } else if (gc && gc->adPanelShowing && plan.declineOffer) {
      botPlays = false;
    } else if (engine::ads::AdService* ads = app.context().ads; ads && ads->showing() && plan.skipVideo) {
      if (auto skip = ads->SkipButton()) {
        if (!pressedSkip) app.input().PressFinger(game::AutoplayBot::kFinger + 1, skip->Center());
        else app.input().ReleaseFinger(game::AutoplayBot::kFinger + 1);
        pressedSkip = !pressedSkip;
      }
    }

    double measured = vsync(jitter);
    if (hiccup(jitter) == 0) measured += 0.02 + 0.002 * (frame % 40);  // a frame the compositor dropped
    app.Frame(engine::QuantiseFrameTime(measured, carry));
    if (botPlays) bot.Frame();

    if (static_cast<int>(recorded.size()) > run - firstRun) {
      recorded.back().killedBy = std::exchange(killedBy, {});
      ++run;
      playFrame = 0;
      sabotage = false;
      pressedSkip = false;
    }
  }
  app.SetFrameTap(nullptr);
  return recorded;
}

class ReplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::TempDir quickDir;
    testsupport::TempDir failDir;
    std::mt19937 jitter(2027);
    const int failRuns = std::max(2, kRuns / 10);
    {
      auto app = MakeApp(engine::ads::AdMode::kQuick, quickDir.path().string(), 7);
      runs_ = new std::vector<Recorded>(RecordRuns(*app, 0, kRuns - failRuns, jitter));
    }
    {
      auto app = MakeApp(engine::ads::AdMode::kFail, failDir.path().string(), 8);
      for (Recorded& r : RecordRuns(*app, kRuns - failRuns, failRuns, jitter)) runs_->push_back(std::move(r));
    }
  }
  static void TearDownTestSuite() {
    delete runs_;
    runs_ = nullptr;
  }

  static verify::Verifier& Verifier() {
    static verify::Verifier* v = [] {
      auto* made = new verify::Verifier();
      EXPECT_TRUE(made->Init()) << made->error();
      return made;
    }();
    return *v;
  }

  static std::string File(const protocol::Replay& r) {
    auto file = protocol::WriteReplay(r);
    EXPECT_TRUE(file) << file.error();
    return file ? file.value() : std::string();
  }

  static std::vector<Recorded>* runs_;
};
std::vector<Recorded>* ReplayTest::runs_ = nullptr;

bool Has(const protocol::Replay& r, ReplayEventKind kind, int value = -1) {
  return std::any_of(r.events.begin(), r.events.end(), [&](const protocol::ReplayEvent& e) {
    return e.kind == kind && (value < 0 || e.value == value);
  });
}

TEST_F(ReplayTest, EveryRecordedRunReplaysToTheSameOutcomeBitForBit) {
  ASSERT_EQ(static_cast<int>(runs_->size()), kRuns);
  std::set<game::ObstacleKind> kinds;
  std::set<std::uint64_t> seeds;
  std::vector<std::size_t> sizes;
  for (const Recorded& r : *runs_) {
    kinds.insert(r.killedBy.begin(), r.killedBy.end());
    seeds.insert(r.replay.seed);
    const std::string file = File(r.replay);
    sizes.push_back(file.size());
    const verify::Verdict v = Verifier().Verify(file);
    const game::RunOutcome& want = r.outcome;
    const game::RunOutcome& got = v.outcome;
    SCOPED_TRACE("seed " + std::to_string(r.replay.seed) + ", " + std::to_string(r.replay.frameTimes.size()) + " frames");
    EXPECT_EQ(v.kind, verify::VerdictKind::kOk) << v.reason;
    EXPECT_TRUE(got.ended);
    EXPECT_EQ(got.score, want.score);
    EXPECT_EQ(got.treats, want.treats);
    EXPECT_EQ(got.endFrame, want.endFrame);
    // Bit for bit: == on floats would also pass +0 for -0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.catX), std::bit_cast<std::uint32_t>(want.catX));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.catY), std::bit_cast<std::uint32_t>(want.catY));
  }
  // The runs are what the test says they are.
  EXPECT_EQ(seeds.size(), runs_->size()) << "a fresh seed per run";
  EXPECT_EQ(kinds.size(), 4u) << "a death at every obstacle kind";
  const auto any = [](ReplayEventKind kind, int value = -1) {
    return std::any_of(runs_->begin(), runs_->end(), [&](const Recorded& r) { return Has(r.replay, kind, value); });
  };
  EXPECT_TRUE(any(ReplayEventKind::kAdResult, static_cast<int>(protocol::ReplayAdResult::kFinished))) << "a continued run";
  EXPECT_TRUE(any(ReplayEventKind::kAdResult, static_cast<int>(protocol::ReplayAdResult::kFailed))) << "a failed video";
  EXPECT_TRUE(any(ReplayEventKind::kMenuKey)) << "a pause";
  EXPECT_TRUE(any(ReplayEventKind::kFocusLost)) << "a focus loss";
  std::set<float> frameTimes;
  for (const Recorded& r : *runs_) frameTimes.insert(r.replay.frameTimes.begin(), r.replay.frameTimes.end());
  EXPECT_GT(frameTimes.size(), 3u) << "jittered frame times";
  std::sort(sizes.begin(), sizes.end());
  RecordProperty("replayBytesMedian", static_cast<int>(sizes[sizes.size() / 2]));
  RecordProperty("replayBytesMax", static_cast<int>(sizes.back()));
}

// The longest run with a gesture after the starting tap: the one to change.
const Recorded& RunToChange(const std::vector<Recorded>& runs) {
  const Recorded* best = &runs.front();
  for (const Recorded& r : runs) {
    if (r.replay.frameTimes.size() > best->replay.frameTimes.size()) best = &r;
  }
  return *best;
}

TEST_F(ReplayTest, OneChangedInputOrFrameTimeChangesTheOutcome) {
  const Recorded& run = RunToChange(*runs_);
  ASSERT_GT(run.outcome.score, 100.0);
  const auto differs = [&run](const protocol::Replay& changed) {
    const verify::Verdict v = Verifier().Verify(File(changed));
    EXPECT_EQ(v.kind, verify::VerdictKind::kMismatch);
    return !(v.outcome == run.outcome);
  };

  // The second touch of the run (the first after the touch that started it)
  // comes 40 frames later: the jump or duck it was comes too late.
  {
    protocol::Replay changed = run.replay;
    int began = 0;
    int finger = 0;
    std::uint32_t from = 0;
    for (const auto& e : changed.events) {
      if (e.kind == ReplayEventKind::kTouch && e.value == static_cast<std::uint8_t>(protocol::ReplayTouchPhase::kBegan) &&
          ++began == 2) {
        finger = e.finger;
        from = e.frame;
        break;
      }
    }
    ASSERT_EQ(began, 2);
    std::vector<protocol::ReplayEvent> kept;
    std::vector<protocol::ReplayEvent> moved;
    bool inGesture = false;
    for (const auto& e : changed.events) {
      const bool ours = e.kind == ReplayEventKind::kTouch && e.finger == finger && e.frame >= from;
      if (ours && !inGesture && e.frame == from) inGesture = true;
      if (inGesture && ours) {
        auto later = e;
        later.frame += 40;
        moved.push_back(later);
        if (e.value == static_cast<std::uint8_t>(protocol::ReplayTouchPhase::kEnded)) inGesture = false;
      } else {
        kept.push_back(e);
      }
    }
    kept.insert(kept.end(), moved.begin(), moved.end());
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    changed.events = kept;
    EXPECT_TRUE(differs(changed)) << "one gesture moved";
  }
  // One frame early in the run takes 5 ms longer.
  {
    protocol::Replay changed = run.replay;
    changed.frameTimes[60] += 0.005f;
    EXPECT_TRUE(differs(changed)) << "one frame time changed";
  }
}

}  // namespace
