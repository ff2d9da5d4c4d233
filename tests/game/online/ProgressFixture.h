// The main menu with its backup, import and treat-code panels on the scripted
// network, on the online features' fixture: both ping targets answer unless a
// test says otherwise, and the clock is fixed.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/core/Clock.h"
#include "tests/game/online/OnlineFixture.h"

namespace progresstest {

using onlinetest::kProbe;
using onlinetest::kServer;
using onlinetest::Mail;

class ProgressFixture : public onlinetest::OnlineFixture {
 protected:
  ProgressFixture() { ctx().SetClock(&clock); }
  ~ProgressFixture() override { ctx().SetClock(nullptr); }

  // The menu as the player finds it, once the visit's own online checks (the
  // connection status, the version check, the automatic backup) are over,
  // so what a test counts afterwards is its own.
  void OpenMenu() {
    LoadMenu();
    StepUntil([this] { return net().inFlight() == 0; }, 600);
    Settle();
  }

  // Forgets every script; then the probe and the server answer or not.
  void Reach(bool probe, bool server) {
    net().ClearScripts();
    net().OnPing(kProbe, probe ? testsupport::PingScript::Reply(12) : testsupport::PingScript::Lost());
    net().OnPing(kServer, server ? testsupport::PingScript::Reply(3) : testsupport::PingScript::Lost());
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

  engine::FixedClock clock{engine::DateTime(2026, 3, 15, 12, 0, 0)};
};

}  // namespace progresstest
