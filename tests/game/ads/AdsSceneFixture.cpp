/*
 * Plays the main scene the way a player does, by feeding finger presses to the input and stepping
 * frames between them. Tests call LoadRun first, then StartRun, and only then HitObstacle, because
 * each stage needs the state the one before it leaves. The run controller and the data component
 * are looked up afresh on each call, so the fixture holds no stale reference after a scene reload.
 */
#include "tests/game/ads/AdsSceneFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "game/Game.h"
#include "game/ads/HouseAds.h"
#include "game/scenes/SceneKit.h"
#include "game/scenes/Scenes.h"
#include "game/world/RingPool.h"
#include "game/world/SpawnBench.h"

namespace testsupport {

AdsSceneFixture::AdsSceneFixture() {
  // As the executable: sprites (the colliders are traced from them), fonts,
  // scenes, the placements and the card.
  game::Setup(app(), game::GameOptions{});
}

game::GameController& AdsSceneFixture::gc() {
  game::GameController* c = game::GameController::instance.get();
  if (!c) ADD_FAILURE() << "no live run controller";
  return *c;
}

game::DataController& AdsSceneFixture::data() { return *scene().FindComponent<game::DataController>(); }

void AdsSceneFixture::LoadRun(engine::ads::AdMode mode) {
  ads().SetMode(mode);
  Load(game::scenes::kMainScene);
  Step();
  if (mode == engine::ads::AdMode::kOff) return;
  ASSERT_TRUE(StepUntil([this] {
    return ads().IsReady(game::kContinuationPlacement) && ads().IsReady(game::kInterstitialPlacement);
  }, 600));
}

void AdsSceneFixture::StartRun() {
  TapAt({640.0f, 240.0f});
  ASSERT_TRUE(gc().gameActive);
}

bool AdsSceneFixture::HitObstacle(bool keepScoringBand) {
  auto* benches = scene().FindComponent<game::SpawnBench>();
  if (!benches) return false;
  engine::SceneObject* bench =
      game::ring::PlaceNext(benches->benches, benches->currentBench, game::kit::kCatX, benches->benchMin);
  // Its scoring band now overlaps the cat from the start, which a run that
  // scrolls the bench in never does; most tests want no pass scored.
  engine::SceneObject* band = bench ? bench->FindChild("ScoreZone") : nullptr;
  if (band && !keepScoringBand) band->SetActive(false);
  // Needs an active run: if gameActive is already false, the condition holds without any hit. The
  // limit of 30 frames is half a second.
  return StepUntil([this] { return !gc().gameActive; }, 30);
}

void AdsSceneFixture::TapAt(engine::Vec2 at) {
  // Press and release fall in separate frames, so widgets see the finger down before it lifts, and
  // the second step lets the release be handled before returning.
  app().input().PressFinger(1, at);
  Step();
  app().input().ReleaseFinger(1);
  Step();
}

void AdsSceneFixture::TapObject(const std::string& name) {
  engine::SceneObject* o = Find(name);
  ASSERT_NE(o, nullptr) << name;
  ASSERT_TRUE(o->activeInHierarchy()) << name << " is not shown";
  const engine::Screen& s = ctx().screen;
  const engine::Rect r =
      engine::ResolveUiFrame(*o, {static_cast<float>(s.width), static_cast<float>(s.height)}).rect;
  TapAt({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
}

// Adding 0.5 before the truncating cast rounds to the nearest frame: 0.01 s is 0.6 frames and runs
// 1, not 0.
void AdsSceneFixture::StepSeconds(float seconds) { Step(static_cast<int>(seconds * 60.0f + 0.5f)); }

bool AdsSceneFixture::Shown(const std::string& name) {
  engine::SceneObject* o = Find(name);
  return o && o->activeInHierarchy();
}

int AdsSceneFixture::ActiveWithTagLeftOf(const std::string& tag, float x) {
  int n = 0;
  for (engine::SceneObject* o : scene().FindAllWithTag(tag)) {
    n += o->activeInHierarchy() && o->GetTransform().position().x < x ? 1 : 0;
  }
  return n;
}

}  // namespace testsupport
