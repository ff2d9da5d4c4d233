#include "tests/support/RecordedRuns.h"

#include <SDL.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <utility>

#include "engine/ads/AdService.h"
#include "engine/ads/HouseAdService.h"
#include "engine/app/App.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/net/OfflineNetwork.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/RectTransform.h"
#include "game/Game.h"
#include "game/ads/HouseAds.h"
#include "game/run/AutoplayBot.h"
#include "game/run/GameController.h"

namespace testsupport {
namespace {


// One run's plan: when the player stops playing well, and what else happens.
struct Plan {
  int playFrames = 0;           // frames of good play before each mistake
  game::ObstacleKind deathKind;  // the mistake is made in front of this kind
  bool declineOffer = false;    // let the continuation offer time out
  bool skipVideo = false;       // skip the continuation video
  int pauseAt = -1;             // frame of play at which Escape opens the menu
  int focusLossAt = -1;         // frame of play at which the window loses focus
  bool leaveFromMenu = false;   // leave the run with the menu's "Back to menu" instead of resuming
};

Plan PlanFor(int run) {
  Plan p;
  p.playFrames = 90 + (run * 137) % 700;
  p.deathKind = static_cast<game::ObstacleKind>(run % 4);
  p.declineOffer = run % 5 == 2;
  p.skipVideo = run % 7 == 3;
  if (run % 3 == 0) p.pauseAt = 40 + run * 11 % 200;
  if (run % 4 == 1) p.focusLossAt = 60 + run * 17 % 200;
  p.leaveFromMenu = p.pauseAt >= 0 && run % 9 == 6;
  return p;
}

// A headless app of the game, as the tests and the verifier make it.
std::unique_ptr<engine::App> MakeApp(engine::ads::AdMode ads, std::uint64_t seed) {
  engine::AppOptions options;
  options.headless = true;
  options.memoryStore = true;
  options.seed = seed;
  options.adsMode = ads;
  options.noTextures = true;
  auto app = std::make_unique<engine::App>(options, game::Description());
  if (!app->Init()) return nullptr;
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
std::vector<RecordedRun> RecordRuns(engine::App& app, int firstRun, int runs, std::mt19937& jitter, std::string& error) {
  std::vector<RecordedRun> recorded;
  game::RunRecorder recorder(app);
  recorder.SetListener([&recorded](const protocol::Replay& r, const game::RunOutcome& o) {
    recorded.push_back({r, o, {}});
  });
  game::AutoplayBot bot(app);
  if (!app.scenes().LoadSceneNow("MainScene")) error = "MainScene does not load";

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
  bool left = false;  // the current run was left from the menu
  int run = firstRun;
  for (long frame = 0; static_cast<int>(recorded.size()) < runs; ++frame) {
    if (frame > 400000) {
      error = "the runs do not end";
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
    } else if (gc && gc->menuOpen) {
      ++menuFrames;
      engine::SceneObject* leave = scene ? scene->Find("LeaveButton") : nullptr;
      const engine::RectTransform* at = leave ? leave->Get<engine::RectTransform>() : nullptr;
      if (!plan.leaveFromMenu || !at) {
        if (menuFrames == 45) Key(app, SDLK_ESCAPE);  // back to the run
      } else if (menuFrames == 30) {
        app.input().PressFinger(game::AutoplayBot::kFinger + 2, at->ScreenRect().Center());
        left = true;
      } else if (menuFrames == 31) {
        app.input().ReleaseFinger(game::AutoplayBot::kFinger + 2);
      }
    } else if (scene && scene->name() == "MainMenu") {
      app.scenes().LoadSceneNow("MainScene");  // the player who left comes back for another run
      continue;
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
      recorded.back().leftFromMenu = std::exchange(left, false);
      ++run;
      playFrame = 0;
      sabotage = false;
      pressedSkip = false;
    }
  }
  app.SetFrameTap(nullptr);
  return recorded;
}

}  // namespace

std::vector<RecordedRun> RecordPlayerRuns(int count, std::string& error) {
  std::mt19937 jitter(2027);
  // Most runs with videos that play, a tenth with videos that fail, and two
  // where no continuation is ever ready.
  const int failRuns = std::max(2, count / 10);
  const int offRuns = 2;
  const struct {
    engine::ads::AdMode mode;
    int runs;
    std::uint64_t seed;
  } apps[] = {{engine::ads::AdMode::kQuick, count - failRuns - offRuns, 7},
              {engine::ads::AdMode::kFail, failRuns, 8},
              {engine::ads::AdMode::kOff, offRuns, 9}};
  std::vector<RecordedRun> runs;
  for (const auto& a : apps) {
    auto app = MakeApp(a.mode, a.seed);
    if (!app) {
      error = "the headless app does not start";
      return runs;
    }
    for (RecordedRun& r : RecordRuns(*app, static_cast<int>(runs.size()), a.runs, jitter, error)) runs.push_back(std::move(r));
  }
  return runs;
}

}  // namespace testsupport
