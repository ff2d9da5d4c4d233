// Verifier: plays recorded runs again in the game's own simulation, headless
// (no window, no audio device, no drawing, no network), and says whether
// each replays to the score and treats it claims.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "game/run/RunReplay.h"

namespace engine {
class App;
}

namespace verify {

enum class VerdictKind {
  kOk,        // the run plays to the claimed score and treats, and ends in its last frame
  kMismatch,  // it plays to something else (or not to its end)
  kRefused,   // the file cannot be a replay of this build (see reason)
};
const char* VerdictName(VerdictKind kind);  // "ok", "mismatch", "refused"

struct Verdict {
  VerdictKind kind = VerdictKind::kRefused;
  std::string reason;  // empty for kOk
  game::RunOutcome outcome;  // what the simulation played to (kOk, kMismatch)
  double claimedScore = 0.0;
  double claimedTreats = 0.0;
  std::uint32_t claimedFrames = 0;
  double cpuMs = 0.0;  // CPU time of this verdict (read, replay, compare)
};

// One JSON line: {"verdict":"ok","score":...,"treats":...,"endFrame":...,...}.
std::string VerdictJson(const Verdict& verdict);

class Verifier {
 public:
  // Starts the headless simulation; false with error() when it cannot (the
  // game's assets are missing).
  Verifier();
  ~Verifier();
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;
  [[nodiscard]] bool Init();
  const std::string& error() const { return error_; }

  // Reads and replays one file. `frameCap` bounds the frames played (a run
  // that needs more is a mismatch).
  Verdict Verify(std::string_view file, std::uint32_t frameCap = UINT32_MAX);

 private:
  std::unique_ptr<engine::App> app_;
  std::unique_ptr<game::RunReplayer> replayer_;
  std::string error_;
};

// Compares what a replay played to with what it claims.
Verdict Judge(const protocol::Replay& replay, const game::RunReplayer::Result& played);

// CPU time of the calling process so far, in milliseconds.
double ProcessCpuMs();

}  // namespace verify
