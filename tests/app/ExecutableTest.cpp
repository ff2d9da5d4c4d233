// The lunadrift executable as maintainers use it: flags, exit codes, the
// report line and the headless screenshot.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/SceneFixture.h"

namespace {

// What one run of the game left behind. exitCode stays -1 when popen fails or the game dies from a
// signal, so a crash can match none of the exit codes the tests expect.
struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
  // The lines written to stderr.
  std::vector<std::string> errLines() const {
    // getline drops each newline and still yields a last line that has none, so empty stderr gives
    // no lines, while a blank line counts as one.
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Runs the game with `args`; `shell` goes before it in the same sh command
// (environment changes, limits).
Result RunGame(const std::string& args, const std::string& shell = "") {
  // popen pipes back stdout only, so stderr goes to a file. The folder stays in scope until that
  // file has been read.
  testsupport::TempDir errDir;
  const auto errFile = errDir.path() / "stderr";
  // exec puts the game in the shell's place, so pclose reports the game's own status: a segfault
  // arrives as a signal, not as the shell's ordinary exit code 139. The shell splits args at
  // spaces, so a path passed in it must contain none.
  const std::string cmd =
      shell + (shell.empty() ? "" : " ") + "exec " + std::string(LUNADRIFT_EXE) + " " + args + " 2>" + errFile.string();
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  // A line longer than 4095 characters comes in several reads, and appending them joins it again.
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) r.out += buf.data();
  // pclose waits for the game to end, so the stderr file is complete before it is opened below.
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  return r;
}

// Windowed runs on SDL's offscreen driver go through Mesa's EGL, which an
// ASan build reports leaking at exit from libraries already unloaded (so
// they cannot be suppressed by name). Those runs check what the game says,
// not the system's GL stack.
constexpr const char* kNoSystemLeakCheck = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\"";

// Both the unknown-scene error and the help text must name these. Sandbox is left out because its
// presence depends on the build.
constexpr const char* kSceneNames[] = {"Launch", "MainMenu", "TutorialScene", "MainScene"};

TEST(ExecutableTest, BadFlagsExitWithCodeTwo) {
  // An unknown flag, missing values, a zero, a non-number, a negative seed and a stray argument.
  // With --headless in front, a missing display, which exits with 1, cannot be the cause.
  for (const char* args : {"--bogus", "--frames", "--frames 0", "--frames x", "--seed -3", "--scene", "--frames 5 extra"}) {
    EXPECT_EQ(RunGame(std::string("--headless ") + args).exitCode, 2) << args;
  }
}

TEST(ExecutableTest, AnUnknownSceneIsOneLineNamingTheScenes) {
  testsupport::TempDir dir;
  const Result r = RunGame("--headless --frames 2 --scene NoSuchScene --data-dir " + dir.path().string());
  EXPECT_EQ(r.exitCode, 2);
  const auto lines = r.errLines();
  // ASSERT rather than EXPECT, since lines[0] below needs a line to exist.
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_NE(lines[0].find("NoSuchScene"), std::string::npos);
  for (const char* scene : kSceneNames) EXPECT_NE(lines[0].find(scene), std::string::npos) << scene;
}

TEST(ExecutableTest, HelpListsTheFlagsAndTheScenes) {
  const Result r = RunGame("--help");
  EXPECT_EQ(r.exitCode, 0);
  for (const char* flag : {"--headless", "--frames", "--scene", "--data-dir", "--screenshot", "--seed", "--report",
                           "--ads", "--print-record", "--bench", "--autoplay"}) {
    EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
  }
  for (const char* scene : kSceneNames) EXPECT_NE(r.out.find(scene), std::string::npos) << scene;
}

// The engine testbed is a development scene: the release game neither lists
// nor loads it.
TEST(ExecutableTest, TheSandboxIsInTheDevelopmentGameOnly) {
  testsupport::TempDir dir;
  const Result r = RunGame("--headless --frames 2 --scene Sandbox --data-dir " + dir.path().string());
  // The macro is fixed at build time. Without the sandbox the name must fail with 2, like any
  // unknown scene.
  EXPECT_EQ(r.exitCode, LUNADRIFT_EXE_HAS_SANDBOX ? 0 : 2) << r.err;
  EXPECT_EQ(RunGame("--help").out.find("Sandbox") != std::string::npos, bool(LUNADRIFT_EXE_HAS_SANDBOX));
}

TEST(ExecutableTest, WithoutADisplayAWindowedRunSaysSoAndExitsWithOne) {
  testsupport::TempDir dir;
  const Result r = RunGame("--frames 2 --data-dir " + dir.path().string(),
                           "unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER;");
  EXPECT_EQ(r.exitCode, 1);
  // The whole of stderr is compared, so one more warning would fail this too.
  EXPECT_EQ(r.err, "lunadrift: no display: set DISPLAY, or use --headless\n");
  // An explicit offscreen driver is a choice, not a missing display.
  const Result offscreen =
      RunGame("--frames 2 --data-dir " + dir.path().string(),
              std::string("unset DISPLAY WAYLAND_DISPLAY; SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") +
                  kNoSystemLeakCheck);
  EXPECT_EQ(offscreen.exitCode, 0) << offscreen.err;
}

TEST(ExecutableTest, WithoutASoundCardOneLineSaysSoundsAreOff) {
  testsupport::TempDir dir;
  // ALSA with a device that exists nowhere, as on a machine with no card.
  const Result r = RunGame("--frames 2 --data-dir " + dir.path().string(),
                           std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa AUDIODEV=lunadrift_no_such_device ") +
                               kNoSystemLeakCheck);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "lunadrift: warning: no audio device, sounds are off\n");
}

TEST(ExecutableTest, ADataFolderThatIsNoFolderPlaysOnButCannotPrintARecord) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "a-file";
  std::ofstream(file) << "x";
  // A regular file and a device: both paths exist, but neither can hold a save file.
  for (const std::string& dataDir : {file.string(), std::string("/dev/null")}) {
    SCOPED_TRACE(dataDir);
    const Result play = RunGame("--headless --frames 30 --scene MainMenu --data-dir " + dataDir);
    EXPECT_EQ(play.exitCode, 0);
    const auto lines = play.errLines();
    ASSERT_EQ(lines.size(), 1u) << play.err;
    EXPECT_NE(lines[0].find("progress cannot be saved"), std::string::npos) << lines[0];

    const Result print = RunGame("--print-record --data-dir " + dataDir);
    EXPECT_EQ(print.exitCode, 1);
    EXPECT_TRUE(print.out.empty()) << "no default record passed off as the player's";
    EXPECT_EQ(print.errLines().size(), 1u) << print.err;
  }
}

TEST(ExecutableTest, AFifoNamedLikeTheSaveFileIsTakenForADamagedOne) {
  testsupport::TempDir dir;
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
  // plain open of the save would hang the run. Mode 0600 lets the owner open it, which keeps
  // permissions from being the cause.
  ASSERT_EQ(::mkfifo((dir.path() / "prefs.json").c_str(), 0600), 0);
  const Result r = RunGame("--headless --frames 5 --print-record --data-dir " + dir.path().string());
  EXPECT_EQ(r.exitCode, 0) << "and it did not wait for a writer";
  EXPECT_NE(r.out.find("\"highScore\": 0"), std::string::npos) << r.out;
  const auto lines = r.errLines();
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_NE(lines[0].find("not a regular file"), std::string::npos) << lines[0];
}

TEST(ExecutableTest, AnUnwritableScreenshotIsOneLineAndExitCodeOne) {
  testsupport::TempDir dir;
  const std::string data = " --data-dir " + dir.path().string();
  // procfs refuses this write even to root, so the case also holds in a container.
  const Result proc = RunGame("--headless --frames 2 --screenshot /proc/version" + data);
  EXPECT_EQ(proc.exitCode, 1);
  EXPECT_EQ(proc.errLines().size(), 1u) << proc.err;

  // A disk that fills up while the picture is written (a file size limit
  // stands in for it; SIGXFSZ ignored, so writes fail with EFBIG).
  const auto png = dir.path() / "full.png";
  // An ignored signal stays ignored across exec, so the trap reaches the game. POSIX sh counts the
  // limit in 512-byte blocks: 32 * 512 = 16384 bytes, which the picture has to exceed for the
  // write to fail.
  const Result full = RunGame("--headless --frames 2 --scene MainMenu --screenshot " + png.string() + data,
                              "trap '' XFSZ; ulimit -f 32;");
  EXPECT_EQ(full.exitCode, 1);
  const auto lines = full.errLines();
  ASSERT_EQ(lines.size(), 1u) << full.err;
  EXPECT_NE(lines[0].find("screenshot"), std::string::npos) << lines[0];
  EXPECT_FALSE(std::filesystem::exists(png)) << "no truncated picture";
  int left = 0;
  // A temporary file left beside the target would also be a trace of the failed write.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
    left += e.path().extension() == ".tmp" ? 1 : 0;
  }
  EXPECT_EQ(left, 0);
}

TEST(ExecutableTest, HeadlessRunWritesAScreenshotAndOneReportLine) {
  testsupport::TempDir dir;
  const auto png = dir.path() / "out.png";
  const Result r = RunGame("--headless --frames 120 --seed 1 --report --screenshot " + png.string() + " --data-dir " +
                       dir.path().string());
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_TRUE(std::filesystem::exists(png));
  EXPECT_GT(std::filesystem::file_size(png), 100u);
  std::FILE* f = std::fopen(png.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::array<unsigned char, 8> sig{};
  ASSERT_EQ(std::fread(sig.data(), 1, sig.size(), f), sig.size());
  std::fclose(f);
  EXPECT_EQ(sig, (std::array<unsigned char, 8>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));

  // One newline means stdout holds the report and nothing else, so all of it can be parsed as
  // JSON.
  ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("frames").get<int>(), 120);
  // 120 frames at a fixed 1/60 s make 2.0 s; the tolerance absorbs rounding in the summed steps.
  EXPECT_NEAR(j.at("gameTime").get<double>(), 2.0, 1e-3);
  EXPECT_FALSE(j.at("scene").get<std::string>().empty());
}

}  // namespace
