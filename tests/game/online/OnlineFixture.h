// The game's scenes on the scripted network, for the online features' scene
// tests: the build's two ping targets answering (or not), answers scripted
// per endpoint, and what the screens show.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Fonts.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"
#include "game/Config.h"
#include "game/Game.h"
#include "game/data/DataController.h"
#include "game/run/GameController.h"
#include "tests/game/ui/MenuFixture.h"

namespace onlinetest {

using testsupport::Answer;
using testsupport::Delay;
using testsupport::PingScript;

inline const std::string kProbe = game::config::kProbeAddress;
inline const std::string kServer = game::config::kServerAddress;
inline std::string Mail(const std::string& prefix) { return prefix + game::config::kSupportEmail + "."; }

class OnlineFixture : public menutest::MenuFixture {
 protected:
  OnlineFixture() {
    app().SetRenderEveryFrame(false);
    Reachable();
  }

  // Both ping targets answer.
  void Reachable() {
    net().OnPing(kProbe, PingScript::Reply(12));
    net().OnPing(kServer, PingScript::Reply(20));
  }

  // The record of the next scene: a username, a high score, terms agreed.
  void SeedRecord(const std::string& userName, double highScore = 0) {
    Build("OnlineSeed", [](engine::Scene& s) { s.CreateObject("Data").Add<game::DataController>(); });
    auto* data = FindComponent<game::DataController>();
    data->SetUserName(userName);
    if (highScore > 0) data->SubmitNewScore(highScore);
    data->SetTermsAgree(1);
  }

  void Type(const std::string& input, const std::string& text) {
    Find(input)->GetInChildren<engine::TextInput>()->SetText(text);
  }

  // The requests sent so far whose URL starts with `urlPrefix`.
  std::vector<std::string> Sent(const std::string& urlPrefix) {
    std::vector<std::string> urls;
    for (const auto& r : net().requests()) {
      if (r.url.rfind(urlPrefix, 0) == 0) urls.push_back(r.url);
    }
    return urls;
  }

  // Frames enough for every scripted ping, request and follow-up to end.
  void Settle() { Step(30); }

  // Saves the next frame as NAME.png in $LUNADRIFT_SCREENSHOT_DIR, when it is
  // set (the README's pictures and the maintainer's look at the panels).
  void Screenshot(const std::string& name) {
    const char* dir = std::getenv("LUNADRIFT_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    app().SetRenderEveryFrame(true);
    Step(2);
    const std::filesystem::path path = std::filesystem::path(dir) / (name + ".png");
    EXPECT_TRUE(app().renderer().SaveScreenshot(path.string())) << path;
    app().SetRenderEveryFrame(false);
  }
};

// "MainScene" to its end panel, every run recorded as the game records it
// (its replay goes to the score server before the score).
class RunEndFixture : public OnlineFixture {
 protected:
  std::shared_ptr<game::RunRecorder> recorder_ = game::RecordRuns(app());

  void LoadRun() {
    Load("MainScene");
    Step(5);
  }
  game::GameController& gc() { return *game::GameController::instance.get(); }
  // Ends the run with `score` as the run continuation would.
  void EndRun(double score) {
    gc().score = score;
    gc().GameEnd();
  }
};

}  // namespace onlinetest
