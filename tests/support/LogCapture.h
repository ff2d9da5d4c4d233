// Collects the warning and error lines logged while it lives (info lines
// are left out), instead of writing them to stderr.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace testsupport {

class LogCapture {
 public:
  LogCapture() {
    previous_ = engine::SetLogSink([this](engine::LogLevel level, std::string_view m) {
      if (level != engine::LogLevel::kInfo) lines.emplace_back(m);
    });
  }
  ~LogCapture() { engine::SetLogSink(std::move(previous_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines;

 private:
  engine::LogSink previous_;
};

}  // namespace testsupport
