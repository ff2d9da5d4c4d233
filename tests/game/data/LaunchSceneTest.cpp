// The launch scene's choice of the first scene, and the support command that
// prints the record.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/store/PreferenceStore.h"
#include "game/Config.h"
#include "game/data/RecordDump.h"
#include "game/data/SecurePlayerPrefs.h"
#include "game/scenes/Scenes.h"
#include "tests/game/data/DataTestSupport.h"
#include "tests/support/SceneFixture.h"

namespace {

class LaunchSceneTest : public testsupport::SceneFixture {
 protected:
  LaunchSceneTest() { RegisterGameScenes(); }

  // Fills the store, runs the launch scene's first frame, and returns the
  // scene that is current afterwards.
  std::string LaunchWith(const std::function<void(engine::PreferenceStore&)>& fill) {
    // The store must be filled before Load, because the launch scene reads the score in its first
    // frame. The old content goes first, so that one case cannot decide the next.
    ctx().store->DeleteAll();
    fill(*ctx().store);
    ctx().time.SetTimeScale(0.0f);  // as a paused scene could leave it
    Load(game::scenes::kLaunch);
    Step(1);  // the whole choice happens in the first frame
    return scenes().currentSceneName();
  }
};

TEST_F(LaunchSceneTest, LaunchIsBuildIndexZero) { EXPECT_EQ(scenes().IndexOf(game::scenes::kLaunch), 0); }

TEST_F(LaunchSceneTest, ChoosesByTheStoredHighScore) {
  struct Case {
    const char* what;
    std::function<void(engine::PreferenceStore&)> fill;
    const char* expected;
  };
  // Builds a fill step that stores the text encrypted under the game's password. The inner lambda
  // keeps only the pointer, which is fine for the string literals below. ASSERT_TRUE needs a
  // function returning void and leaves just that lambda on failure.
  auto score = [](const char* text) {
    return [text](engine::PreferenceStore& s) {
      ASSERT_TRUE(game::SecurePlayerPrefs::SetString(s, "highScore", text, game::config::kPasswordKey));
    };
  };
  // Only a score of exactly 0 leads to the tutorial, so -5 opens the menu. A score that cannot be
  // parsed or decrypted is read as 0 and also leads to the tutorial.
  const Case cases[] = {
      {"empty store", [](engine::PreferenceStore&) {}, game::scenes::kTutorialScene},
      {"0", score("0"), game::scenes::kTutorialScene},
      {"1", score("1"), game::scenes::kMainMenu},
      {"-5", score("-5"), game::scenes::kMainMenu},
      {"unparsable", score("lots"), game::scenes::kTutorialScene},
      {"another password",
       [](engine::PreferenceStore& s) {
         // The entry holds 1500, which would open the menu if it could be read, so reaching the
         // tutorial shows that the decryption failed and the default was used.
         s.SetString(game::SecurePlayerPrefs::SHA256String("highScore"),
                     datatest::StoredText("1500", "not the game's password, but printable and long.",
                                          {1, 1, 2, 3, 5, 8, 13, 21}));
       },
       game::scenes::kTutorialScene},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LaunchWith(c.fill), c.expected);
    EXPECT_EQ(ctx().time.timeScale(), 1.0f);
  }
}

TEST_F(LaunchSceneTest, WritesNothing) {
  LaunchWith([](engine::PreferenceStore&) {});
  // A new player's score of 0 is used for the choice but must not be stored by it.
  EXPECT_FALSE(ctx().store->HasKey(game::SecurePlayerPrefs::SHA256String("highScore")));
}

TEST(RecordDumpTest, ShowsEveryFieldByNameAndNoSecret) {
  game::PlayerSettings s;
  s.highScore = 1500;
  s.userName = "Mochi";
  s.reviewWindowLastShown = engine::DateTime(1950, 1, 1);
  // As a double, 0.1f is about 0.100000001, so the comparison with 0.1 below holds only if the
  // dump writes the short decimal form of the float.
  s.musicVolume = 0.1f;
  s.capRedUnlocked = true;
  s.accountKey = std::string(64, 'c');
  const auto j = game::RecordDump::ToJson(s);
  // The count includes hasAccountKey, which takes the place of the key. Adding or dropping a field
  // in the dump fails here and in the command test until both numbers are changed.
  EXPECT_EQ(j.size(), 36u);
  EXPECT_EQ(j["highScore"], 1500.0);
  EXPECT_EQ(j["userName"], "Mochi");
  EXPECT_EQ(j["reviewWindowLastShown"], "01/01/1950 00:00:00");
  EXPECT_EQ(j["automaticBackupPerformed"], "01/01/0001 00:00:00");
  EXPECT_EQ(j["musicVolume"], 0.1);
  EXPECT_EQ(j["capRedUnlocked"], true);
  EXPECT_EQ(j["christmasWreathNecklaceUnlocked"], false);
  EXPECT_EQ(j.dump().find(game::config::kPasswordKey), std::string::npos);
  EXPECT_EQ(j["hasAccountKey"], true);
  EXPECT_EQ(j.dump().find(s.accountKey), std::string::npos) << "the account key is the account's secret";
}

TEST(RecordDumpTest, CommandPrintsTheRecordAsJson) {
  testsupport::TempDir dir;
  // A record in the folder, when the store keeps files (an in-memory store
  // shows the first-launch record instead).
  bool persisted = false;
  {
    engine::PreferenceStore writer;
    ASSERT_TRUE(writer.Open(dir.path().string()));
    ASSERT_TRUE(game::SecurePlayerPrefs::SetString(writer, "highScore", "1500", game::config::kPasswordKey));
    ASSERT_TRUE(game::SecurePlayerPrefs::SetString(writer, "userName", "Mochi", game::config::kPasswordKey));
    writer.Save();
    // A second store opened on the same folder shows whether the score really reached a file. The
    // expectations at the end depend on the answer: 1500 if it did, 0 if not.
    engine::PreferenceStore reader;
    ASSERT_TRUE(reader.Open(dir.path().string()));
    persisted = game::SecurePlayerPrefs::HasKey(reader, "highScore");
  }
  // The quotes keep a folder name with spaces in one piece, and dropping the error stream leaves
  // only the JSON to parse.
  const std::string command =
      std::string(LUNADRIFT_EXE) + " --print-record --data-dir '" + dir.path().string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  // Reading to the end comes first, since closing the pipe early could stop the program while it
  // still writes. A result of 0 means that it exited normally with status 0.
  ASSERT_EQ(pclose(pipe), 0);
  const auto j = nlohmann::json::parse(out);
  EXPECT_EQ(j.size(), 36u);
  EXPECT_EQ(j["termsAgree"], -1);
  EXPECT_EQ(j["highScore"], persisted ? 1500.0 : 0.0);
  EXPECT_EQ(j["userName"], persisted ? "Mochi" : "");
  EXPECT_EQ(j["isUpdated"], true);
  EXPECT_EQ(out.find(game::config::kPasswordKey), std::string::npos);
}

}  // namespace
