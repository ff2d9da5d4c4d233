// Input and the store inside the app's frame loop: scripted touches reach
// components in Update, and a change to the store is on disk after its frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/store/PreferenceStore.h"
#include "tests/support/SceneFixture.h"

namespace {

using engine::TouchPhase;

// Takes one sample per Update, so index i in both vectors belongs to the same frame and the vector
// length is the number of frames seen.
class TouchRecorder final : public engine::Component {
 public:
  void Update() override {
    const engine::Input& input = *Engine().input;
    // GetTouch(0) is read only when a touch exists. An empty frame stores kStationary as filler to
    // keep the indexes aligned, so a phase means something only where the count is not 0.
    phases.push_back(input.touchCount() > 0 ? input.GetTouch(0).phase : TouchPhase::kStationary);
    counts.push_back(input.touchCount());
  }
  std::vector<TouchPhase> phases;
  std::vector<int> counts;
};

class InputInAppTest : public testsupport::SceneFixture {};

TEST_F(InputInAppTest, ScriptedTapReachesUpdateAsBeganThenEnded) {
  Build("InputProbe", [](engine::Scene& s) { s.CreateObject("probe").Add<TouchRecorder>(); });
  auto* rec = FindComponent<TouchRecorder>();
  ASSERT_NE(rec, nullptr);
  Step();
  // Press and release both arrive before the next frame, yet the tap takes two: the four updates
  // see nothing, Began, Ended, nothing, hence {0, 1, 1, 0}.
  ctx().input->PressFinger(0, {640, 360});
  ctx().input->ReleaseFinger(0);
  Step(3);
  ASSERT_EQ(rec->counts.size(), 4u);
  EXPECT_EQ(rec->counts, (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(rec->phases[1], TouchPhase::kBegan);
  EXPECT_EQ(rec->phases[2], TouchPhase::kEnded);
}

TEST_F(InputInAppTest, StoreChangeGoesToDiskFromTheEndOfItsFrame) {
  Build("StoreProbe", [](engine::Scene& s) { s.CreateObject("nothing"); });
  const auto file = dataDir() / engine::PreferenceStore::kFileName;
  Step();
  EXPECT_FALSE(std::filesystem::exists(file));
  ctx().store->SetFloat("musicVolume", 0.25f);
  Step();
  ctx().store->WaitForWrites();  // the app writes in the background
  EXPECT_FALSE(ctx().store->hasUnsavedChanges());
  // A second store has to read the file, so the value cannot come from the first one's memory; -1
  // would mean the key is missing.
  engine::PreferenceStore reread;
  ASSERT_TRUE(reread.Open(dataDir().string()));
  EXPECT_EQ(reread.GetFloat("musicVolume", -1.0f), 0.25f);
}

}  // namespace
