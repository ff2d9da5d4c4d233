// The reachability checks on a scripted network: every label text, the
// flags, the game-clock time limit, and overlapping checks on one component.
#include "game/online/CheckInternetConnection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/Label.h"
#include "game/Config.h"
#include "game/data/DataController.h"
#include "tests/support/SceneFixture.h"

namespace {

using game::CheckInternetConnection;
using testsupport::Delay;
using testsupport::PingScript;

// The scripted network tells its targets apart by address, so the two must differ. When they are
// equal, the server flag can't be reached, as a later test shows.
constexpr const char* kProbe = "127.0.0.2";
constexpr const char* kServer = "127.0.0.1";

// Builds the expected text from the same address constant as the game's configuration, so a
// changed support address needs no edits here. The prefix has to end in its own blank or line
// break.
std::string Mail(const char* prefix) { return std::string(prefix) + game::config::kSupportEmail + "."; }

// What a caller saw when its own check ended.
struct Seen {
  // Set in one assignment with the other fields, so once this is true the flags and the time are
  // those of the ended check.
  bool ended = false;
  bool google = false;
  bool velmora = false;
  double at = 0.0;  // game time
};

class ReachabilityTest : public testsupport::SceneFixture {
 protected:
  // The pointers refer to objects of this scene, so a test that builds another scene must not use
  // them afterwards.
  void SetUp() override {
    Build("Online", [this](engine::Scene& s) {
      engine::SceneObject& o = s.CreateObject("DataController");
      data = &o.Add<game::DataController>();
      check = &o.Add<CheckInternetConnection>();
      label = &s.CreateObject("Status").Add<engine::Label>();
    });
    // Points both checks at the scripted addresses. This has to happen before a check starts, or
    // its pings would miss the scripts.
    data->googleIP = kProbe;
    data->velmoraIP = kServer;
  }

  // Runs `check` as the caller would: await it, then read the two flags.
  void Run(engine::Task task, Seen& seen) {
    // The lambda captures nothing on purpose: a coroutine's captures live in the closure, which is
    // gone once Run returns, while its parameters are kept in the coroutine frame. The references
    // still have to outlive the task, `seen` included.
    auto caller = [](CheckInternetConnection& c, engine::Task t, Seen& s, const engine::Time& time) -> engine::Task {
      co_await std::move(t);
      // Nothing suspends between the await and this read, so no other check can change the flags
      // in between.
      s = {true, c.GetGoogleSuccess(), c.GetVelmoraSuccess(), time.time()};
    };
    check->StartTask(caller(*check, std::move(task), seen, ctx().time));
  }
  // 2000 steps at 60 per second are about 33 s of game time, well above the 5 s limit that the
  // probe and then the server may each use up.
  Seen RunToEnd(engine::Task task) {
    Seen seen;
    Run(std::move(task), seen);
    EXPECT_TRUE(StepUntil([&] { return seen.ended; }, 2000));
    return seen;
  }

  game::DataController* data = nullptr;
  CheckInternetConnection* check = nullptr;
  engine::Label* label = nullptr;
};

struct LabelCase {
  const char* name;
  std::optional<PingScript> probe;   // nullopt: never answers
  std::optional<PingScript> server;  // nullopt: never answers
  bool google;
  bool velmora;
  std::string verbose;  // PingInternet(label)
  std::string alt;      // PingInternetLeaderboards(label)
  // Equals `google` in every row, because the second step runs only after the probe succeeded.
  bool serverPinged;
};

// The verbose variant has separate texts for a lost ping and a timeout, while the alternative
// variant shows one text for both. A reply in 0 ms is expected to read as lost, not as a very fast
// answer.
std::vector<LabelCase> LabelCases() {
  const std::string probeAlt =
      "No internet connection.\nTo upload and view high scores,\nplease check your internet connection settings "
      "and try again.";
  const std::string serverAlt =
      Mail("Can't connect to high scores server.\nIf problem persists, please contact us at\n");
  return {
      {"both answer", PingScript::Reply(20), PingScript::Reply(1), true, true, "Connection successful.",
       "Connection successful.", true},
      {"probe lost", PingScript::Lost(), PingScript::Reply(5), false, false,
       "No internet connection. To upload and view high scores, please check your internet connection settings "
       "and try again.",
       probeAlt, false},
      {"probe times out", std::nullopt, PingScript::Reply(5), false, false,
       "Internet connection timeout. To upload and view high scores, please check your internet connection "
       "settings and try again.",
       probeAlt, false},
      {"probe in 0 ms counts as lost", PingScript::Reply(0), PingScript::Reply(5), false, false,
       "No internet connection. To upload and view high scores, please check your internet connection settings "
       "and try again.",
       probeAlt, false},
      {"server lost", PingScript::Reply(3), PingScript::Lost(), true, false,
       Mail("Can't connect to high scores server. If problem persists, please contact us at "), serverAlt, true},
      {"server times out", PingScript::Reply(3), std::nullopt, true, false,
       Mail("Can't connect to high scores server (timeout). If problem persists, please contact us at "), serverAlt,
       true},
      {"server in 0 ms counts as lost", PingScript::Reply(3), PingScript::Reply(0), true, false,
       Mail("Can't connect to high scores server. If problem persists, please contact us at "), serverAlt, true},
  };
}

TEST_F(ReachabilityTest, EveryTwoStepVariantEndsWithItsTextsAndFlags) {
  // The trace prints the variant as a number: 0 is kVerbose and 3 is kSilentForUsernames.
  enum Variant { kVerbose, kAlt, kSilent, kSilentForUsernames };
  for (const LabelCase& c : LabelCases()) {
    for (Variant v : {kVerbose, kAlt, kSilent, kSilentForUsernames}) {
      SCOPED_TRACE(std::string(c.name) + ", variant " + std::to_string(v));
      testsupport::ScriptedNetwork& script = net();
      // The ping log runs on through all iterations, so only the entries from this index on belong
      // to the current one.
      const std::size_t pingsBefore = script.pings().size();
      // A case whose probe fails leaves its server reply unused. Without clearing, that reply
      // could answer a later case.
      script.ClearScripts();
      script.OnPing(kProbe, c.probe ? *c.probe : PingScript::Never());
      script.OnPing(kServer, c.server ? *c.server : PingScript::Never());
      // A marker that no check writes, so the silent variants can be shown to leave the label
      // alone.
      label->SetText("untouched");
      engine::Task task = v == kVerbose ? check->PingInternet(label)
                          : v == kAlt   ? check->PingInternetLeaderboards(label)
                          : v == kSilent ? check->PingInternet()
                                         : check->RunCreateUserNamePing();
      const Seen seen = RunToEnd(std::move(task));
      EXPECT_EQ(seen.google, c.google);
      EXPECT_EQ(seen.velmora, c.velmora);
      const std::string expected = v == kVerbose ? c.verbose : v == kAlt ? c.alt : "untouched";
      EXPECT_EQ(label->text, expected);
      const std::vector<std::string> asked(script.pings().begin() + static_cast<long>(pingsBefore),
                                           script.pings().end());
      const std::vector<std::string> expectedPings =
          c.serverPinged ? std::vector<std::string>{kProbe, kServer} : std::vector<std::string>{kProbe};
      EXPECT_EQ(asked, expectedPings) << "the server is pinged only after the probe answered";
    }
  }
}

TEST_F(ReachabilityTest, TheProgressTextShowsWhileEachStepRuns) {
  // The 10-frame delays keep each step open long enough for its progress text to be seen.
  net().OnPing(kProbe, PingScript::Reply(10, Delay::Frames(10)));
  net().OnPing(kServer, PingScript::Reply(10, Delay::Frames(10)));
  Seen seen;
  Run(check->PingInternet(label), seen);
  // Read before any frame is stepped: the check has to write its progress text as soon as it is
  // started.
  EXPECT_EQ(label->text, "Checking internet connection...");
  // The probe's success text is written and at once replaced: the server
  // ping starts in the same step with the progress text again.
  ASSERT_TRUE(StepUntil([&] { return net().pings().size() == 2; }, 100));
  EXPECT_EQ(label->text, "Checking internet connection...");
  EXPECT_FALSE(seen.ended);
  ASSERT_TRUE(StepUntil([&] { return seen.ended; }, 100));
  EXPECT_EQ(label->text, "Connection successful.");
}

TEST_F(ReachabilityTest, OtherAddressesSetNoFlagAndReadTheirOwnTexts) {
  constexpr const char* kOther = "127.0.0.9";
  // Replies for one address are used in the order they were added, one for each of the three runs
  // below.
  net().OnPing(kOther, PingScript::Reply(4)).OnPing(kOther, PingScript::Lost()).OnPing(kOther, PingScript::Lost());
  Seen answered = RunToEnd(check->StartPingVerbose(kOther, label));
  EXPECT_EQ(label->text, "Connection successful.");
  EXPECT_FALSE(answered.google);
  EXPECT_FALSE(answered.velmora);
  RunToEnd(check->StartPingVerbose(kOther, label));
  EXPECT_EQ(label->text, "Error connecting to the internet.");
  RunToEnd(check->StartPingVerboseAlt(kOther, label));
  EXPECT_EQ(label->text, "Checking internet connection...") << "the narrow variant leaves the progress text";
}

TEST_F(ReachabilityTest, EqualProbeAndServerAddressesNeverReachTheServer) {
  data->velmoraIP = kProbe;
  // One scripted reply serves both pings: the last one for an address stays in force. The second
  // answer still counts as the probe's, so the server flag stays false.
  net().OnPing(kProbe, PingScript::Reply(8));
  const Seen seen = RunToEnd(check->PingInternet(label));
  EXPECT_TRUE(seen.google);
  EXPECT_FALSE(seen.velmora);
  EXPECT_EQ(net().pings().size(), 2u);
}

TEST_F(ReachabilityTest, ATargetThatNeverAnswersEndsAtTheFirstTestAfterWaitTimeOfGameTime) {
  net().OnPing(kProbe, PingScript::Never());
  Seen seen;
  const double start = ctx().time.time();
  Run(check->StartPingBasic(kProbe), seen);
  // The limit is on the game clock: nothing passes at time scale 0.
  ctx().time.SetTimeScale(0.0f);
  // 600 frames are about 10 s at normal speed, twice the limit, so a check timed by the real frame
  // count would have ended here.
  Step(600);
  EXPECT_FALSE(seen.ended);
  ctx().time.SetTimeScale(1.0f);
  ASSERT_TRUE(StepUntil([&] { return seen.ended; }, 1000));
  // The end must fall between 5.0 s and about 5.133 s: the limit, one 0.1 s poll and two frames of
  // 1/60 s.
  EXPECT_GE(seen.at - start, 5.0);
  EXPECT_LT(seen.at - start, 5.0 + 0.1 + 2.0 / 60.0) << "within one 0.1 s poll (and a frame) of the limit";
  EXPECT_FALSE(seen.google);
  EXPECT_EQ(net().abandonedPings(), 1) << "the abandoned ping was let go";
}

TEST_F(ReachabilityTest, OverlappingChecksEachReadTheFlagsOfTheirOwnCheck) {
  // The status check: the probe answers at once, the server after 30 frames.
  // The version check, started with it: its probe ping is lost after 40.
  net().OnPing(kProbe, PingScript::Reply(5)).OnPing(kProbe, PingScript::Lost(Delay::Frames(40)));
  net().OnPing(kServer, PingScript::Reply(5, Delay::Frames(30)));
  Seen status;
  Seen version;
  // The start order matters: the status check pings first and takes the first probe reply, which
  // leaves the lost one to the version check.
  Run(check->PingInternet(label), status);
  Run(check->RunCreateUserNamePing(), version);
  ASSERT_TRUE(StepUntil([&] { return status.ended && version.ended; }, 200));
  EXPECT_TRUE(status.google);
  EXPECT_TRUE(status.velmora);
  EXPECT_FALSE(version.google) << "the version check's probe was lost, whatever the status check found";
  EXPECT_FALSE(version.velmora);
  // Confirms the overlap: the version check ended after the status check had already found both
  // targets, and still read its own failure.
  EXPECT_GT(version.at, status.at);

  // And the other way round: the lost check ends first, the good one later.
  net().OnPing(kProbe, PingScript::Lost(Delay::Frames(5))).OnPing(kProbe, PingScript::Reply(5, Delay::Frames(10)));
  Seen lost;
  Seen good;
  Run(check->PingInternet(), lost);
  Run(check->PingInternetLeaderboards(label), good);
  ASSERT_TRUE(StepUntil([&] { return lost.ended && good.ended; }, 200));
  EXPECT_FALSE(lost.google);
  EXPECT_TRUE(good.google);
  // No new server script was added for this round, so the earlier reply with its 30-frame delay
  // answers again.
  EXPECT_TRUE(good.velmora);
}

TEST_F(ReachabilityTest, ACheckWhoseSceneUnloadsLetsGoOfItsPing) {
  net().OnPing(kProbe, PingScript::Never());
  Seen seen;
  Run(check->PingInternet(label), seen);
  Build("Elsewhere", [](engine::Scene& s) { s.CreateObject("Other"); });
  Step(2);
  // The task is dropped with its scene and not resumed, so the caller's code after the await never
  // runs.
  EXPECT_FALSE(seen.ended);
  EXPECT_EQ(net().abandonedPings(), 1);
}

}  // namespace
