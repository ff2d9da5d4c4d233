// What scrolls past the cat: the obstacle schedule and its pools, treats and
// their moves out of obstacles, the endless ground, clouds, the outfit on the
// cat and the frame colliders.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/SpriteShapeCache.h"
#include "engine/render/Assets.h"
#include "engine/render/SpriteRenderer.h"
#include "game/cat/GenerateCollider.h"
#include "game/run/Collectible.h"
#include "game/run/CollectibleRare.h"
#include "game/world/RepeatingBackground.h"
#include "game/world/SpawnBench.h"
#include "game/world/SpawnClouds.h"
#include "game/world/SpawnCollectible.h"
#include "game/world/SpawnHangingFlowerPot.h"
#include "game/world/SpawnObstacle.h"
#include "tests/game/run/RunSceneFixture.h"

namespace {

// Places pooled objects, tiles and the cat by hand or lets the spawners run, then steps the scene
// and checks positions, visibility, score and colliders. Each test begins with the run scene
// loaded but not started; nothing scrolls until StartRun, so tests that need fixed positions leave
// that call out. Tests that place their own objects switch SpawnObstacle off first, to keep
// scheduled obstacles out of the measurement. The outfit tests share the fixture base but load the
// scene themselves, because the saved hat must be in the record before the cat is built.
class WorldTest : public testsupport::RunSceneFixture {
 protected:
  void SetUp() override { LoadRun(); }
  engine::SceneObject& Control() { return *Find("GameController"); }
  // Takes the cat out of the world after the run has started, so no
  // obstacle ends a run that a test keeps measuring.
  void StartGhostRun() {
    StartRun();
    Find("Cat")->SetActive(false);
  }
};

TEST_F(WorldTest, PoolsReuseTheirFirstCopyAndPlaceAtTheSpawnPoint) {
  auto* benches = Control().Get<game::SpawnBench>();
  ASSERT_EQ(benches->benches.size(), 3u);
  for (engine::SceneObject* b : benches->benches) {
    EXPECT_FALSE(b->activeSelf()) << "copies wait hidden";
    EXPECT_FLOAT_EQ(b->GetTransform().position().y, -25.0f);
    EXPECT_NE(b->name().find("Bench"), std::string::npos);
  }
  // Three placements use copies 0, 1 and 2 and bring the index back to 0, so the next call must
  // reuse the first copy.
  for (int i = 0; i < 3; ++i) benches->spawnBench();
  EXPECT_EQ(benches->currentBench, 0);
  // Moved off the spawn point first; otherwise the copy could still stand at x 7.5 from its
  // earlier placement and the check below would prove nothing.
  benches->benches[0]->GetTransform().SetPosition({-2.0f, 0.0f, 0.0f});
  benches->spawnBench();
  const engine::Vec3 p = benches->benches[0]->GetTransform().position();
  EXPECT_FLOAT_EQ(p.x, 7.5f) << "the fourth bench is the first copy, taken from where it was";
  EXPECT_GE(p.y, -0.546f);
  EXPECT_LE(p.y, -0.301f);
}

TEST_F(WorldTest, TheScheduleNeverPlacesTwoObstaclesInOneFrameAndAdjustsGapsByPair) {
  auto* schedule = Control().Get<game::SpawnObstacle>();
  StartGhostRun();
  // Base gap range of each kind and the adjustment for (placed, next).
  const std::map<int, std::pair<float, float>> base = {
      {1, {9.29f, 12.34f}}, {2, {8.12f, 11.27f}}, {3, {5.51f, 8.56f}}, {4, {6.44f, 9.27f}}};
  // The change depends on both kinds. Kind 1 followed by 3 shortens 9.29 to 12.34 into 8.29 to
  // 11.34, while 3 followed by 1 stretches 5.51 to 8.56 into 6.51 to 9.56.
  auto adjustment = [](int placed, int next) {
    if ((placed == 1 || placed == 2) && next == 3) return -1.0f;
    if (placed == 3 && (next == 1 || next == 2)) return 1.0f;
    if (placed == 4 && (next == 3 || next == 4)) return -0.5f;
    return 0.0f;
  };
  int placements = 0;
  std::map<std::pair<int, int>, int> pairsSeen;
  for (int frame = 0; frame < 3000 && !gc().gameOver; ++frame) {
    // Must be read before the step: a placement uses this kind up and draws the next one into the
    // same field.
    const int kind = schedule->objectToSpawn;
    Step(1);
    // The timer reads exactly zero only on a frame that placed an obstacle; every other frame is
    // skipped.
    if (schedule->timeSinceLastSpawned != 0.0f) continue;
    ++placements;
    const int next = schedule->objectToSpawn;
    ++pairsSeen[{kind, next}];
    const auto [lo, hi] = base.at(kind);
    const float adj = adjustment(kind, next);
    // The small tolerance absorbs float rounding, since the schedule and this test may add base
    // and adjustment in a different order.
    EXPECT_GE(schedule->spawnRate, lo + adj - 1e-4f) << kind << "→" << next;
    EXPECT_LE(schedule->spawnRate, hi + adj + 1e-4f) << kind << "→" << next;
  }
  EXPECT_GT(placements, 15);
  // Four kinds give 16 possible pairs. A fixed successor for each kind would show at most 4 of
  // them and two successors at most 8, so more than 8 rules both out.
  EXPECT_GT(pairsSeen.size(), 8u) << "the next kind is drawn independently of the last";
}

TEST_F(WorldTest, AfterAContinuationNothingFromBeforeRemainsAndTheFirstObstacleComesAtOnce) {
  StartGhostRun();
  Step(200);
  auto* schedule = Control().Get<game::SpawnObstacle>();
  // The pause and resume are called directly, so the test needs no real offer or video; the frames
  // between them stand for the waiting time.
  gc().GamePausePreAd();
  Step(90);  // an offer and a video last longer than the longest treat interval
  gc().GameResumePostAd();
  for (const engine::SceneObject* o : scene().FindAllWithTag("Obstacle")) EXPECT_FALSE(o->activeSelf());
  for (const engine::SceneObject* o : scene().FindAllWithTag("Collectible")) EXPECT_FALSE(o->activeSelf());
  Step(1);
  // A timer that was merely reset on resuming would have counted this frame already. Exact zero
  // after a full step means the spawner placed something during it.
  EXPECT_EQ(schedule->timeSinceLastSpawned, 0.0f) << "an obstacle on the first frame of play";
  EXPECT_EQ(Control().Get<game::SpawnCollectible>()->timeSinceLastSpawned, 0.0f);
}

TEST_F(WorldTest, ATreatPlacedInsideAnObstacleMovesOutByTheObstaclesKind) {
  Control().Get<game::SpawnObstacle>()->SetEnabled(false);
  auto* treats = Control().Get<game::SpawnCollectible>();
  auto* benches = Control().Get<game::SpawnBench>();
  auto* pots = Control().Get<game::SpawnHangingFlowerPot>();
  // One obstacle, the place to put it, and the band of heights in which the treat must end up.
  struct Case {
    engine::SceneObject* obstacle;
    engine::Vec3 at;
    float minY, maxY;
  };
  const Case cases[] = {
      {benches->benches[0], {2.0f, -0.45f, 0.0f}, -0.2f, 2.05f},           // above the bench
      {pots->flowerPots[0], {-1.0f, 3.0f, 0.0f}, -1.138f, -0.53f},         // under the hanging pot
  };
  for (const Case& c : cases) {
    c.obstacle->GetTransform().SetPosition(c.at);
    c.obstacle->SetActive(true);
    Step(1);  // the physics takes the move in
    engine::SceneObject* treat = treats->fishTreats[0];
    // Right inside the obstacle's solid shape.
    const engine::Rect box = c.obstacle->Get<engine::Collider2D>()->bounds();
    // The run has not started, so the obstacle does not scroll and the box read above stays valid
    // during the steps below.
    treat->GetTransform().SetPosition({box.Center().x, box.Center().y, 0.0f});
    treat->SetActive(true);
    Step(3);
    const float y = treat->GetTransform().position().y;
    EXPECT_GE(y, c.minY) << c.obstacle->name();
    EXPECT_LE(y, c.maxY) << c.obstacle->name();
    EXPECT_FLOAT_EQ(treat->GetTransform().position().x, box.Center().x) << "the treat keeps its x";
    // Both are hidden again before the next case, because the same treat is reused and the first
    // obstacle must not push it a second time.
    c.obstacle->SetActive(false);
    treat->SetActive(false);
    Step(1);
  }
}

TEST_F(WorldTest, ARareTreatKeepsJumpingWhileItOverlapsAnObstacle) {
  Control().Get<game::SpawnObstacle>()->SetEnabled(false);
  auto* benches = Control().Get<game::SpawnBench>();
  engine::SceneObject* bench = benches->benches[0];
  bench->GetTransform().SetPosition({2.0f, -0.45f, 0.0f});
  bench->SetActive(true);
  engine::SceneObject* rare = Control().Get<game::SpawnCollectible>()->rareFishTreats[0];
  auto* pickup = rare->Get<game::CollectibleRare>();
  // A band low enough that most draws land inside the bench again.
  pickup->collectibleMin = -0.9f;
  pickup->collectibleMax = -0.3f;
  rare->GetTransform().SetPosition({2.0f, -0.6f, 0.0f});
  rare->SetActive(true);
  int moves = 0;
  float last = rare->GetTransform().position().y;
  for (int i = 0; i < 30; ++i) {
    Step(1);
    const float y = rare->GetTransform().position().y;
    // Counts frames on which the height changed. The bound of 5 in 30 frames is loose on purpose:
    // a draw that lands clear of the bench ends the overlap and with it the jumping.
    if (y != last) ++moves;
    last = y;
  }
  EXPECT_GE(moves, 5) << "a new height on every physics step with an overlap";
}

TEST_F(WorldTest, PickupsGiveScoreAndTreatsAndTheBoundaryHidesWhatLeaves) {
  Control().Get<game::SpawnObstacle>()->SetEnabled(false);
  StartRun();
  auto* treats = Control().Get<game::SpawnCollectible>();
  const engine::Vec3 catAt = Find("Cat")->GetTransform().position();
  engine::SceneObject* treat = treats->fishTreats[3];
  // Both treats are put on the cat's body, so the next physics steps report the contact without
  // waiting for them to scroll in.
  treat->GetTransform().SetPosition({catAt.x + 0.3f, catAt.y + 0.5f, 0.0f});
  treat->SetActive(true);
  engine::SceneObject* rare = treats->rareFishTreats[2];
  rare->GetTransform().SetPosition({catAt.x + 0.3f, catAt.y + 0.5f, 0.0f});
  rare->SetActive(true);
  const double score = gc().score;
  Step(2);
  EXPECT_FALSE(treat->activeSelf());
  EXPECT_FALSE(rare->activeSelf());
  // One plain and one rare treat make 1 + 10. The score gains 15 + 50 and no second tick, since
  // only two frames have passed since the run's first one.
  EXPECT_EQ(gc().collectiblesPickedUp, 11);
  EXPECT_EQ(gc().score, score + 15 + 50);
  EXPECT_EQ(Plays("CatPurrShort"), 1);
  // The crunch has a short and a long clip and either may play, so the test adds the two counts
  // and expects one in total.
  EXPECT_EQ(Plays("CrunchShort") + Plays("CrunchLong"), 1);

  engine::SceneObject* leaving = treats->fishTreats[4];
  // Placed near the left edge while the run is going, so scrolling carries it out of the play area
  // within the 30 frames.
  leaving->GetTransform().SetPosition({-8.8f, 1.0f, 0.0f});
  leaving->SetActive(true);
  Step(30);
  EXPECT_FALSE(leaving->activeSelf()) << "a treat that leaves the play area is hidden";
  // The boundary hides treats that leave, but it must not hide the cat.
  EXPECT_TRUE(Find("Cat")->activeSelf());
}

TEST_F(WorldTest, TreatsTouchedOutsidePlayAreNotTaken) {
  Control().Get<game::SpawnObstacle>()->SetEnabled(false);
  StartRun();
  gc().GamePausePreAd();  // as behind the continuation offer
  auto* treats = Control().Get<game::SpawnCollectible>();
  const engine::Vec3 catAt = Find("Cat")->GetTransform().position();
  engine::SceneObject* treat = treats->fishTreats[0];
  engine::SceneObject* rare = treats->rareFishTreats[0];
  // Same spot on the cat as in the pickup test, so the only difference is that play is paused;
  // contact alone must not hide, count or score a treat.
  for (engine::SceneObject* t : {treat, rare}) {
    t->GetTransform().SetPosition({catAt.x + 0.3f, catAt.y + 0.5f, 0.0f});
    t->SetActive(true);
  }
  const double score = gc().score;
  Step(2);
  EXPECT_TRUE(treat->activeSelf());
  EXPECT_TRUE(rare->activeSelf());
  EXPECT_EQ(gc().collectiblesPickedUp, 0);
  EXPECT_EQ(gc().score, score);
}

TEST_F(WorldTest, GroundTilesWrapByExactlyThreeWidthsLessOne) {
  engine::SceneObject* tile = Find("Ground1");
  auto* wrap = tile->Get<game::RepeatingBackground>();
  ASSERT_FLOAT_EQ(wrap->groundHorizontalLength, 16.0f);
  // The tile moves only when it is strictly past one width. The run has not started, so it stays
  // exactly where the test puts it.
  tile->GetTransform().SetPosition({-16.0f, -2.6f, 0.0f});
  Step(1);
  EXPECT_FLOAT_EQ(tile->GetTransform().position().x, -16.0f) << "exactly one width back does not move yet";
  tile->GetTransform().SetPosition({-21.5f, -2.6f, 0.0f});  // a slow frame carried it far
  Step(1);
  // The shift is relative, 3 * 16 - 1 = 47, so -21.5 becomes 25.5. The 5.5 units of overshoot are
  // kept; a jump to a fixed x would lose them and change the spacing between tiles.
  EXPECT_FLOAT_EQ(tile->GetTransform().position().x, -21.5f + 16.0f * 3.0f - 1.0f);
}

TEST_F(WorldTest, TheFirstCloudComesOnTheFirstFrameOfPlayAndCloudsStayShown) {
  auto* clouds = Control().Get<game::SpawnClouds>();
  ASSERT_EQ(clouds->clouds.size(), 3u);
  Step(120);  // waiting: 5 s + 3.2 s of clock, times 3 units/s, passes any first gap
  StartRun();
  // The index has already moved on to 1, so the cloud just placed is number 0.
  EXPECT_EQ(clouds->currentCloud, 1);
  const engine::SceneObject* first = clouds->clouds[0].cloudObj;
  EXPECT_TRUE(first->activeSelf());
  EXPECT_GE(first->GetTransform().position().y, 2.0f);
  EXPECT_LE(first->GetTransform().position().y, 2.9f);
  const engine::Sprite* s = clouds->clouds[0].cloudSpriterenderer->sprite;
  EXPECT_TRUE(s == clouds->cloud1 || s == clouds->cloud2 || s == clouds->cloud3 || s == clouds->cloud4);
  Step(600);
  EXPECT_TRUE(first->activeSelf()) << "clouds are never hidden again";
}

TEST_F(WorldTest, EverythingStandsStillAfterTheRun) {
  StartRun();
  Step(30);
  gc().GameEnd();
  // Two frames pass before x is read, so movement from the frame in which the run ended is not
  // counted.
  Step(2);
  const float x = Find("Ground1")->GetTransform().position().x;
  Step(60);
  EXPECT_FLOAT_EQ(Find("Ground1")->GetTransform().position().x, x);
}

// The outfit the record holds, put on the cat before the run's first frame.
class OutfitTest : public testsupport::RunSceneFixture,
                   public ::testing::WithParamInterface<std::tuple<const char*, bool, bool, const char*>> {};

// The first load only provides a record to write to. The hat and neckwear are saved there, and the
// reload then builds a cat that reads them. Neckwear is saved in every case, so the test also
// shows that an unknown hat does not stop the rest of the outfit.
TEST_P(OutfitTest, TheCatWearsTheSavedHat) {
  const auto [hat, hatShown, earShown, sprite] = GetParam();
  RegisterGameScenes();
  Load("MainScene");
  data().SaveHat(hat);
  data().SaveNeckwear("bowtie_red");
  scenes().ReloadScene();
  Step(2);
  EXPECT_EQ(Find("CatHat")->activeSelf(), hatShown);
  EXPECT_EQ(Find("CatEar")->Get<engine::SpriteRenderer>()->enabled(), earShown);
  // The sprite is compared only for rows that name one; the others check visibility alone.
  if (*sprite) {
    EXPECT_EQ(Find("CatHat")->Get<engine::SpriteRenderer>()->spriteName(), sprite);
  }
  EXPECT_TRUE(Find("CatNeckwear")->activeSelf());
  EXPECT_EQ(Find("CatNeckwear")->Get<engine::SpriteRenderer>()->spriteName(), "Neck_bowtie_red");
}

// Each row holds the saved hat, whether the hat shows, whether the ear shows, and the expected
// sprite. Both known hats are drawn, but pumpkinhead hides the ear while santahat leaves it
// visible.
INSTANTIATE_TEST_SUITE_P(Hats, OutfitTest,
                         ::testing::Values(std::make_tuple("", false, true, ""),
                                           std::make_tuple("pumpkinhead", true, false, "Hat_pumpkinhead"),
                                           std::make_tuple("santahat", true, true, "Hat_santahat"),
                                           // Unknown: the cat keeps its look (no hat, ear drawn).
                                           std::make_tuple("crown_of_nowhere", false, true, "")));

// The cat's frame outlines are traced while the run scene loads, not when
// each frame first shows, and a new run traces none of them again.
TEST_F(WorldTest, FrameOutlinesAreReadyBeforeTheRunAndSurviveANewRun) {
  auto& cache = ctx().Shared<engine::SpriteShapeCache>();
  // Taken before the lookups below, so a frame traced late by one of them would also make the
  // final count differ.
  const std::size_t traced = cache.tracedCount();
  for (const char* name : {"CatSprites_NoEar_0", "CatSprites_NoEar_1", "CatDuckingSprites_NoEar_0",
                           "CatSprites_NoEar_10", "CatPieces_3", "CatPieces_2"}) {
    const engine::Sprite* sprite = ctx().assets->GetSprite(name);
    ASSERT_NE(sprite, nullptr) << name;
    // Starts as true so that the check passes only if Get itself writes false, meaning the outline
    // was already there.
    bool tracedNow = true;
    EXPECT_NE(cache.Get(*sprite, &tracedNow), nullptr) << name;
    EXPECT_FALSE(tracedNow) << name << " was not traced with the scene";
  }
  Load("MainScene");
  Step(70);
  StartRun();
  Step(120);
  EXPECT_EQ(cache.tracedCount(), traced) << "a new run traces nothing";
}

TEST_F(WorldTest, FrameCollidersAreMadeOnceAndUnlistedFramesKeepTheLastOne) {
  Control().Get<game::SpawnObstacle>()->SetEnabled(false);
  engine::SceneObject* catObject = Find("Cat");
  auto* frames = catObject->Get<game::GenerateCollider>();
  // Finds the collider in force and checks that exactly one is enabled, since two at once would
  // give the cat two outlines.
  auto enabledCollider = [catObject] {
    engine::PolygonCollider2D* on = nullptr;
    int count = 0;
    for (auto* c : catObject->GetAll<engine::PolygonCollider2D>()) {
      if (c->enabled()) {
        on = c;
        ++count;
      }
    }
    EXPECT_EQ(count, 1) << "one frame collider in force between frames";
    return on;
  };
  const std::size_t before = catObject->GetAll<engine::PolygonCollider2D>().size();
  ASSERT_EQ(before, 1u) << "the base frame uses the cat's own collider";
  // The run has to be started first, because the touch that starts it does not count as a gesture
  // and could not make the cat duck.
  StartRun();
  const engine::Vec2 p = Free();
  Press(p);
  // A swipe of 200 pixels is well past the 108 that a duck needs, and the finger stays down so the
  // duck lasts.
  Move({p.x, p.y - 200.0f});
  // The crouch's first frame is not listed: the run collider stays in force.
  ASSERT_TRUE(StepUntil([this] { return catAnim().displayedSpriteName() == "CatDuckingSprites_NoEar_1"; }, 30));
  // Searching backwards from position 0 can match only at the start of the name, so this tests for
  // the prefix.
  EXPECT_EQ(enabledCollider()->sourceSprite()->name.rfind("CatSprites_NoEar_", 0), 0u);
  ASSERT_TRUE(StepUntil([this] { return catAnim().displayedSpriteName() == "CatDuckingSprites_NoEar_0"; }, 30));
  // One more frame lets the collider change follow the sprite that is now displayed.
  Step(1);
  engine::PolygonCollider2D* duck = enabledCollider();
  EXPECT_EQ(duck->sourceSprite()->name, "CatDuckingSprites_NoEar_0");
  Release();
  // Half a second for the cat to stand up again, so the second swipe plays the crouch from its
  // beginning.
  Step(30);
  Press(p);
  Move({p.x, p.y - 200.0f});
  ASSERT_TRUE(StepUntil([this] { return catAnim().displayedSpriteName() == "CatDuckingSprites_NoEar_0"; }, 30));
  Step(1);
  // Comparing addresses shows that the very same collider came back, not an equal one made anew.
  EXPECT_EQ(enabledCollider(), duck) << "cached, not made again";
  int duckColliders = 0;
  for (auto* c : catObject->GetAll<engine::PolygonCollider2D>()) {
    // The comparison adds 0 or 1. The null check comes first because a collider may have no source
    // sprite.
    duckColliders += c->sourceSprite() && c->sourceSprite()->name == "CatDuckingSprites_NoEar_0";
  }
  EXPECT_EQ(duckColliders, 1);
  EXPECT_LE(catObject->GetAll<engine::PolygonCollider2D>().size(), 6u) << "at most one per listed frame";
  Release();
  const int frame = frames->Frame();
  frames->SetFrame(frame);
  EXPECT_EQ(frames->Frame(), frame) << "writing the same frame changes nothing";
}

}  // namespace
