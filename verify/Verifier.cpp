/*
 * Turns the bytes of a recorded run into a verdict. Init builds a headless app and a replayer on
 * top of it, and one Verifier then reuses both for each file. Verify parses the file against this
 * build's id, plays it through the replayer and leaves the comparison with the claims to Judge.
 * VerdictJson renders the result as one line.
 */
#include "verify/Verifier.h"

#include <sys/resource.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/net/OfflineNetwork.h"
#include "engine/render/Assets.h"
#include "game/Game.h"
#include "protocol/TextForms.h"

namespace verify {

const char* VerdictName(VerdictKind kind) {
  switch (kind) {
    case VerdictKind::kOk: return "ok";
    case VerdictKind::kMismatch: return "mismatch";
    case VerdictKind::kRefused: return "refused";
  }
  return "refused";
}

std::string VerdictJson(const Verdict& v) {
  nlohmann::json j;
  j["verdict"] = VerdictName(v.kind);
  // A refused file has no played outcome, so these become null instead of showing the outcome's
  // initial values as a result.
  if (v.kind == VerdictKind::kRefused) {
    j["score"] = nullptr;
    j["treats"] = nullptr;
    j["endFrame"] = nullptr;
  } else {
    j["score"] = v.outcome.score;
    j["treats"] = v.outcome.treats;
    j["endFrame"] = v.outcome.ended ? nlohmann::json(v.outcome.endFrame) : nlohmann::json(nullptr);
  }
  j["framesPlayed"] = v.outcome.frames;
  j["claimedScore"] = v.claimedScore;
  j["claimedTreats"] = v.claimedTreats;
  j["claimedFrames"] = v.claimedFrames;
  // Keeps three decimals: 12.34567 becomes 12.346.
  j["cpuMs"] = std::round(v.cpuMs * 1000.0) / 1000.0;
  j["reason"] = v.reason.empty() ? nlohmann::json(nullptr) : nlohmann::json(v.reason);
  return j.dump();
}

double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // 1 s and 250000 us give 1250 ms.
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

Verdict Judge(const protocol::Replay& replay, const game::RunReplayer::Result& played) {
  Verdict v;
  v.outcome = played.outcome;
  v.claimedScore = replay.score;
  v.claimedTreats = replay.treats;
  v.claimedFrames = static_cast<std::uint32_t>(replay.frameTimes.size());
  const game::RunOutcome& o = played.outcome;
  // Mismatch holds unless all the checks below pass; the first that fails supplies the reason.
  v.kind = VerdictKind::kMismatch;
  if (!played.divergence.empty()) {
    v.reason = "the run does not follow its recording: " + played.divergence;
  } else if (!o.ended) {
    v.reason = "the run is not over within its " + std::to_string(o.frames) + " frames";
  } else if (o.endFrame + 1 != v.claimedFrames) {
    // Frames count from 0, so an endFrame of 599 fits exactly 600 recorded frame times. With 650,
    // the text names frames 599 and 649.
    v.reason = "the run was over at frame " + std::to_string(o.endFrame) + ", the recording goes on to frame " +
               std::to_string(v.claimedFrames > 0 ? v.claimedFrames - 1 : 0);
  } else if (o.score != replay.score || o.treats != replay.treats) {
    v.reason = "the run plays to " + protocol::FormatDouble(o.score) + " points and " + protocol::FormatDouble(o.treats) +
               " treats, it claims " + protocol::FormatDouble(replay.score) + " and " +
               protocol::FormatDouble(replay.treats);
  } else {
    v.kind = VerdictKind::kOk;
  }
  return v;
}

Verifier::Verifier() = default;
Verifier::~Verifier() {
  // The replayer was built on *app_, so it goes first.
  replayer_.reset();
  app_.reset();
}

bool Verifier::Init() {
  engine::AppOptions options;
  options.headless = true;
  options.memoryStore = true;
  options.noTextures = true;
  options.adsMode = engine::ads::AdMode::kOff;
  app_ = std::make_unique<engine::App>(options, game::Description());
  if (!app_->Init()) {
    error_ = app_->error();
    return false;
  }
  app_->SetNetwork(std::make_unique<engine::net::OfflineNetwork>());
  game::PrepareApp(*app_);
  // A successful app Init is not enough: with no sprites loaded, startup still fails, before a
  // replayer exists.
  if (app_->assets().spriteCount() == 0) {
    error_ = "the game's assets could not be loaded";
    return false;
  }
  game::RegisterScenes(app_->scenes());
  replayer_ = std::make_unique<game::RunReplayer>(*app_);
  return true;
}

// Needs a successful Init, since replayer_ is null until then.
Verdict Verifier::Verify(std::string_view file, std::uint32_t frameCap) {
  const double start = ProcessCpuMs();
  protocol::ReplayReadResult read = protocol::ReadReplay(file, game::BuildId());
  Verdict v;
  if (!read.ok()) {
    v.kind = VerdictKind::kRefused;
    v.reason = read.error.reason;
  } else {
    v = Judge(read.replay, replayer_->Play(read.replay, frameCap));
  }
  // The difference covers reading as well as playing, and refused files get a time too.
  v.cpuMs = ProcessCpuMs() - start;
  return v;
}

}  // namespace verify
