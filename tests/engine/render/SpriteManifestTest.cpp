// The sprite build step's manifest writer, run as the build runs it, on
// pictures and sprites.json files made here: anchor conversion through a
// viewBox, and the mistakes that must fail the build with a clear message.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/render/Assets.h"
#include "game/Config.h"
#include "tests/support/SceneFixture.h"

namespace {

namespace fs = std::filesystem;

// The tool is built beside the asset folder, in the build tree's top level.
fs::path ToolPath() { return fs::path(game::config::kBuildAssetDir).parent_path() / "lunadrift-sprite-manifest"; }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class SpriteManifestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(ToolPath())) << "no manifest tool at " << ToolPath();
  }

  // A sprite whose picture is the built 128 x 64 test quad.
  void AddSprite(const std::string& folder, const std::string& name, const std::string& svg) {
    const fs::path svgPath = dir.path() / "svg" / folder / (name + ".svg");
    Write(svgPath, svg);
    const fs::path png = dir.path() / "out" / "sprites" / (name + ".png");
    fs::create_directories(png.parent_path());
    fs::copy_file(fs::path(game::config::kBuildAssetDir) / "sprites" / "EngineTestQuad.png", png,
                  fs::copy_options::overwrite_existing);
    const fs::path meta = svgPath.parent_path() / "sprites.json";
    list += "sprite\t" + name + "\t" + svgPath.string() + "\t" + png.string() + "\t" +
            (fs::exists(meta) ? meta.string() : "") + "\n";
  }
  void AddMeta(const std::string& folder, const std::string& json) {
    const fs::path meta = dir.path() / "svg" / folder / "sprites.json";
    Write(meta, json);
    list += "meta\t" + meta.string() + "\n";
  }

  // Runs the tool; returns its exit status, with its messages in `messages`.
  int Run() {
    Write(dir.path() / "sprites.list", list);
    const fs::path log = dir.path() / "tool.log";
    const std::string cmd = "'" + ToolPath().string() + "' --list '" + (dir.path() / "sprites.list").string() +
                            "' --out '" + (dir.path() / "out" / "sprites.json").string() + "' --root '" +
                            dir.path().string() + "' 2>'" + log.string() + "'";
    const int status = std::system(cmd.c_str());
    messages = ReadAll(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testsupport::TempDir dir;
  std::string list;
  std::string messages;
};

constexpr const char* kQuadSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="0 0 100 50"></svg>)";

TEST_F(SpriteManifestTest, AnchorsBecomeWorldUnitsFromThePivotWithYUp) {
  // A viewBox that starts at (-50, -25): user point (0, 0) is the picture's middle.
  AddMeta("a", R"({"Offset": {"pivot": [0.25, 1.0], "anchors": {"centre": [0, 0], "topLeft": [-50, -25]}}})");
  AddSprite("a", "Offset",
            R"(<?xml version="1.0"?><!-- art --><svg xmlns="http://www.w3.org/2000/svg"
               width="100" height="50" viewBox="-50 -25 100 50"></svg>)");
  AddSprite("b", "Plain", kQuadSvg);
  ASSERT_EQ(Run(), 0) << messages;

  const nlohmann::json m = nlohmann::json::parse(ReadAll(dir.path() / "out" / "sprites.json"));
  const nlohmann::json& offset = m["sprites"]["Offset"];
  EXPECT_EQ(offset["file"], "sprites/Offset.png");
  EXPECT_EQ(offset["width"], 128);
  EXPECT_EQ(offset["height"], 64);
  EXPECT_EQ(offset["pixelsPerUnit"], 128.0);
  // Pivot at (32, 64) px from the bottom-left: the top edge, a quarter in.
  EXPECT_NEAR(offset["anchors"]["centre"][0].get<double>(), 0.25, 1e-6);   // (64 - 32) / 128
  EXPECT_NEAR(offset["anchors"]["centre"][1].get<double>(), -0.25, 1e-6);  // (32 - 64) / 128
  EXPECT_NEAR(offset["anchors"]["topLeft"][0].get<double>(), -0.25, 1e-6);
  EXPECT_NEAR(offset["anchors"]["topLeft"][1].get<double>(), 0.0, 1e-6);
  EXPECT_EQ(m["sprites"]["Plain"]["pivot"], nlohmann::json::array({0.5, 0.5}));

  // And Assets reads what the tool wrote.
  engine::Assets assets;
  ASSERT_TRUE(assets.Load((dir.path() / "out").string(), nullptr));
  const engine::Sprite* s = assets.GetSprite("Offset");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pivot, (engine::Vec2{0.25f, 1.0f}));
  ASSERT_NE(s->FindAnchor("centre"), nullptr);
  EXPECT_NEAR(s->FindAnchor("centre")->y, -0.25f, 1e-6f);
}

TEST_F(SpriteManifestTest, MistakesFailWithAMessageNamingTheFile) {
  const struct {
    const char* what;
    const char* meta;  // sprites.json of folder "a", holding sprite "Quad"
    const char* expected;
  } cases[] = {
      {"entry for a sprite that is not there", R"({"Qaud": {"pivot": [0, 0]}})", "'Qaud' is not a sprite of this folder"},
      {"pivot of one number", R"({"Quad": {"pivot": [0.5]}})", "pivot must be an array of two numbers"},
      {"misspelt key", R"({"Quad": {"pivots": [0.5, 0.5]}})", "unknown key 'pivots'"},
      {"broken JSON", R"({"Quad": {)", "not valid JSON"},
      {"anchor not a point", R"({"Quad": {"anchors": {"hat": "top"}}})", "anchor 'hat'"},
  };
  for (const auto& c : cases) {
    list.clear();
    fs::remove_all(dir.path() / "svg");
    AddMeta("a", c.meta);
    AddSprite("a", "Quad", kQuadSvg);
    EXPECT_EQ(Run(), 1) << c.what;
    EXPECT_NE(messages.find(c.expected), std::string::npos) << c.what << ": " << messages;
    EXPECT_NE(messages.find("svg/a/sprites.json"), std::string::npos) << c.what << ": " << messages;
  }
}

TEST_F(SpriteManifestTest, DuplicateNamesAcrossFoldersFail) {
  AddSprite("a", "Same", kQuadSvg);
  AddSprite("b", "Same", kQuadSvg);
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(messages.find("'Same' is used by both svg/a/Same.svg and svg/b/Same.svg"), std::string::npos)
      << messages;
}

}  // namespace
