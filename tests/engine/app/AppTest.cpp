// What the app does before and around the frame loop: the names it takes
// from the game's description, refusing a screenshot it could not write
// before any frame runs, and saying once that progress cannot be saved.
#include "engine/app/App.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/NoticeBanner.h"
#include "engine/ui/RichTextSprites.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneFixture.h"

namespace {

namespace fs = std::filesystem;

using testsupport::LogCapture;

// Builds headless App objects over a temporary data folder and checks them from outside, through
// their exit code, frame count, notice text, stored values and captured log lines. The helper
// switches off the window side and sets the data folder, and a test adds further options, such as
// a screenshot path, before construction. An app is built first, then Init is asserted, scenes are
// registered, and only then does a test call Run or Frame.
engine::AppOptions Headless(const fs::path& dataDir) {
  engine::AppOptions o;
  o.headless = true;
  o.dataDir = dataDir.string();
  return o;
}

TEST(AppTest, TakesItsNamesAndInlineSpritesFromTheDescription) {
  testsupport::TempDir dir;
  // The log prefix is shared by the whole process and building the App changes it, so it is saved
  // here and put back on the last line. Otherwise later tests would log as "somegame".
  const std::string savedPrefix = engine::LogPrefix();
  engine::AppDescription d;
  d.organization = "Studio";
  d.application = "Game";
  d.logPrefix = "somegame";
  d.inlineSprites = {{"", 0, "Coin"}, {"Gems", 1, "Gem"}};
  {
    engine::App app(Headless(dir.path()), d);
    EXPECT_EQ(engine::LogPrefix(), "somegame");
    auto& sprites = app.context().Shared<engine::RichTextSprites>();
    EXPECT_EQ(sprites.Resolve("", 0), "Coin");
    EXPECT_EQ(sprites.Resolve("Gems", 1), "Gem");
    // A set that is not in the description resolves to Coin here, the first entry's sprite.
    EXPECT_EQ(sprites.Resolve("FishTreat", 0), "Coin") << "no set of the engine's own";
  }
  {
    engine::App plain(Headless(dir.path()));
    EXPECT_EQ(plain.context().Shared<engine::RichTextSprites>().Resolve("", 0), "");
  }
  // The preference folder follows the organization and application.
  const char* savedHome = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv. After this,
  // savedHome serves only to tell a variable that was set from one that was not.
  const std::string home = savedHome ? savedHome : "";
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  const std::string folder = engine::DefaultDataDir(d);
  if (savedHome) {
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  // Appending "" ends the expected path in a separator. Paths compare element by element, so a
  // result without the trailing slash would not match.
  EXPECT_EQ(fs::path(folder), dir.path() / "Studio" / "Game" / "");
  engine::SetLogPrefix(savedPrefix);
}

TEST(AppTest, AScreenshotThatCannotBeWrittenIsRefusedBeforeTheFirstFrame) {
  testsupport::TempDir dir;
  // The first path exists but cannot be replaced, the second lies under folders that do not exist.
  for (const std::string& shot : {std::string("/proc/version"), (dir.path() / "no" / "such" / "x.png").string()}) {
    SCOPED_TRACE(shot);
    engine::AppOptions o = Headless(dir.path());
    o.screenshot = shot;
    // With five frames requested, a count of 0 below shows that Run refused rather than had
    // nothing to do.
    o.frames = 5;
    engine::App app(o);
    // Init succeeds despite the bad path. The refusal comes from Run, as exit code 1.
    ASSERT_TRUE(app.Init()) << app.error();
    app.scenes().Register("Empty", [](engine::Scene&) {});
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(app.framesRun(), 0);
  }
}

TEST(AppTest, AnUnusableDataFolderIsSaidOnceAndPlayGoesOnInMemory) {
  testsupport::TempDir dir;
  const fs::path file = dir.path() / "not-a-folder";
  // The temporary stream closes at the end of this statement, so the file exists before an App
  // looks at it.
  std::ofstream(file) << "x";
  for (const std::string& dataDir : {file.string(), std::string("/dev/null")}) {
    SCOPED_TRACE(dataDir);
    // Created before the App, so that lines logged during construction are caught as well as those
    // from Init.
    LogCapture log;
    engine::App app(Headless(dataDir));
    ASSERT_TRUE(app.Init()) << app.error();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("progress cannot be saved"), std::string::npos) << log.lines[0];
    EXPECT_NE(app.storeProblem().find(dataDir + " is not a folder"), std::string::npos) << app.storeProblem();
    EXPECT_NE(app.notice().text().find("Progress cannot be saved"), std::string::npos) << "and on screen";
    app.store().SetString("k", "v");
    app.scenes().Register("Empty", [](engine::Scene&) {});
    ASSERT_TRUE(app.scenes().LoadSceneNow("Empty"));
    app.Frame(engine::App::kHeadlessFrameTime);
    EXPECT_EQ(app.store().GetString("k"), "v");
    // Counted after a scene load and a frame, so a warning repeated by either would make it 2.
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.find("cannot be saved") != std::string::npos; }),
              1)
        << "said once, not every frame";
  }
}

}  // namespace
