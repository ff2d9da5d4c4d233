// The lunadrift executable as maintainers use it: flags, exit codes, the
// report line and the headless screenshot.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "tests/support/SceneFixture.h"

namespace {

struct Result {
  int exitCode = -1;
  std::string out;
};

Result RunGame(const std::string& args) {
  const std::string cmd = std::string(LUNADRIFT_EXE) + " " + args + " 2>/dev/null";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) r.out += buf.data();
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(ExecutableTest, BadFlagsExitWithCodeTwo) {
  for (const char* args : {"--bogus", "--frames", "--frames 0", "--frames x", "--seed -3", "--scene", "--frames 5 extra"}) {
    EXPECT_EQ(RunGame(std::string("--headless ") + args).exitCode, 2) << args;
  }
}

TEST(ExecutableTest, UnknownSceneExitsWithCodeTwo) {
  testsupport::TempDir dir;
  EXPECT_EQ(RunGame("--headless --frames 2 --scene NoSuchScene --data-dir " + dir.path().string()).exitCode, 2);
}

TEST(ExecutableTest, HelpListsTheFlags) {
  const Result r = RunGame("--help");
  EXPECT_EQ(r.exitCode, 0);
  for (const char* flag : {"--headless", "--frames", "--scene", "--data-dir", "--screenshot", "--seed", "--report"}) {
    EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
  }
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

  ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j.at("frames").get<int>(), 120);
  EXPECT_NEAR(j.at("gameTime").get<double>(), 2.0, 1e-3);
  EXPECT_FALSE(j.at("scene").get<std::string>().empty());
}

}  // namespace
