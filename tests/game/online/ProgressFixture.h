// The main menu with its backup, import and treat-code panels on a scripted
// network: both ping targets answer unless a test says otherwise, the clock
// is fixed, and a test can save a picture of what the player sees
// (LUNADRIFT_SHOTS=<folder> ctest ...).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "engine/core/App.h"
#include "engine/core/Clock.h"
#include "engine/render/Renderer.h"
#include "game/Config.h"
#include "tests/game/ui/MenuFixture.h"

namespace progresstest {

inline constexpr const char* kProbe = "127.0.0.2";
inline constexpr const char* kServer = "127.0.0.1";

inline std::string WithMail(const std::string& text) { return text + game::config::kSupportEmail + "."; }

class ProgressFixture : public menutest::MenuFixture {
 protected:
  ProgressFixture() {
    ctx().SetClock(&clock);
    Reach(true, true);
  }
  ~ProgressFixture() override { ctx().SetClock(nullptr); }

  // Forgets every script; then the probe and the server answer or not.
  void Reach(bool probe, bool server) {
    net().ClearScripts();
    net().OnPing(kProbe, probe ? testsupport::PingScript::Reply(12) : testsupport::PingScript::Lost());
    net().OnPing(kServer, server ? testsupport::PingScript::Reply(3) : testsupport::PingScript::Lost());
  }

  // The requests asked so far whose URL starts with `prefix`.
  std::vector<std::string> RequestsTo(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& r : net().requests()) {
      if (r.url.rfind(prefix, 0) == 0) out.push_back(r.url);
    }
    return out;
  }

  // Clicks each of the buttons that is shown, in order (closing windows).
  void ClickShown(std::initializer_list<const char*> buttons) {
    for (const char* b : buttons) {
      if (Shown(b)) {
        EXPECT_TRUE(Click(b)) << b;
      }
    }
  }

  // Runs frames until the label named `header` shows something other than
  // `running`; false when it never does.
  bool WaitForOutcome(const std::string& header, const std::string& running) {
    return StepUntil([&] { return Text(header) != running; }, 1200);
  }

  // Draws one frame and saves it when LUNADRIFT_SHOTS names a folder.
  void Shot(const std::string& name) {
    const char* folder = std::getenv("LUNADRIFT_SHOTS");
    if (!folder || !*folder) return;
    app().SetRenderEveryFrame(true);
    Step();
    const std::filesystem::path path = std::filesystem::path(folder) / (name + ".png");
    EXPECT_TRUE(app().renderer().SaveScreenshot(path.string())) << path;
  }

  engine::FixedClock clock{engine::DateTime(2026, 3, 15, 12, 0, 0)};
};

}  // namespace progresstest
