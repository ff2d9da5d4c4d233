// Every scene of the game wires every field its components need: loaded,
// and with every hidden panel shown once (so the components there start
// too), no component reports an unset field.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/Config.h"
#include "game/scenes/Scenes.h"
#include "sandbox/Sandbox.h"
#include "tests/support/SceneFixture.h"

namespace {

class SceneWiringTest : public testsupport::SceneFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  SceneWiringTest() {
    previous_ = engine::SetLogSink([this](engine::LogLevel level, std::string_view line) {
      if (level == engine::LogLevel::kError) errors.emplace_back(line);
    });
    EXPECT_TRUE(app().LoadAssets(game::config::kBuildAssetDir));
    RegisterGameScenes();
  }
  ~SceneWiringTest() override { engine::SetLogSink(previous_); }

  std::vector<std::string> errors;

 private:
  engine::LogSink previous_;
};

void ShowAll(engine::SceneObject& o) {
  o.SetActive(true);
  for (const auto& child : o.Children()) ShowAll(*child);
}

TEST_P(SceneWiringTest, NoComponentIsLeftWithAnUnsetField) {
  Load(GetParam());
  Step(2);
  // The launch scene moves on at once; the others stay.
  if (scenes().currentSceneName() == GetParam()) {
    for (const auto& root : scene().Roots()) ShowAll(*root);
    Step(2);
  }
  for (const std::string& e : errors) EXPECT_EQ(e.find(" has no "), std::string::npos) << e;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneWiringTest,
                         ::testing::Values(game::scenes::kLaunch, game::scenes::kMainMenu, game::scenes::kTutorialScene,
                                           game::scenes::kMainScene, sandbox::kSandbox));

}  // namespace
