// RunSubmitter: sends the replays of finished runs to the score server
// (submitRun.php), so that the server can play a run again and know what its
// score is worth. One per app (EngineContext::Shared), fed by the game's run
// recorder and driven by the end panel's upload.
//
// The request: POST <submitRun URL>username=NAME&replay=DIGEST&hash=H with the
// replay file as the body (application/octet-stream), DIGEST the lower-case
// hex SHA-256 of the body and H the usual request hash over (NAME, DIGEST)
// with the endpoint's secret; an account with a key also signs it (ts, sig). Answers: "1" taken, "0" the server has it
// already, "-1" refused; a 403 for a request it does not believe.
//
// Flow. A run that ends while the player has a username and agreed to the
// terms goes to the disk queue (RunQueue) at once. Any other run is held in
// memory for its own end panel only: when a username is made there, the
// upload that follows claims it for that name; otherwise it is never kept
// (no account to credit it to, and nothing leaves the device before the
// terms). The end panel's upload (HighScoreUploader::PostScores) sends every
// queued run of the current username right before its score, and waits for
// their answers at most kAnswerWaitSeconds (unscaled time) before the score
// goes out, so the server has the replay when the score arrives; the end
// panel itself never waits (it shows "Loading..." as before).
//
// A replay stays queued, for the next upload, only when it did not reach the
// server: not sent (unreachable, game outdated), no answer (refused
// connection, time limit, the run's scene left mid-request), a 5xx status,
// or the server's storage failing. Any answer of the server itself ends it:
// taken, already there, refused ("-1", also when the server sheds load: the
// same bytes would be refused again) or 403. Queued runs of another username
// than the current one (the player moved to another account) are dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "engine/core/Task.h"
#include "game/online/RunQueue.h"

namespace engine {
class Component;
class EngineContext;
}  // namespace engine

namespace game {

class DataController;
class ServerAnswer;

class RunSubmitter {
 public:
  static constexpr double kAnswerWaitSeconds = 5.0;
  static constexpr const char* kContentType = "application/octet-stream";

  // How a submitRun exchange ended.
  enum class Outcome { kTaken, kAlreadyThere, kRefused, kForbidden, kUnknownAnswer, kNotReached };
  static Outcome Read(const ServerAnswer& answer);
  // Whether a replay with this outcome stays queued to be sent again.
  static bool KeepsQueued(Outcome outcome) { return outcome == Outcome::kNotReached; }

  // The signed URL of a replay file sent under `username`.
  static std::string RequestUrl(const DataController& data, const std::string& username, const std::string& bytes);

  // The replay file of the run `runId` (Random::runCount), as it ends:
  // queued under the record's username when it has one and the terms are
  // agreed; else held for Claim. `data` may be null (no record: held).
  void RunFinished(engine::EngineContext& ctx, std::uint64_t runId, std::string bytes, const DataController* data);
  // The held run of `runId`, if any, goes to the queue under `username`.
  void Claim(engine::EngineContext& ctx, std::uint64_t runId, const std::string& username);

  // Every run of the app is recorded and comes to RunFinished (set by the
  // game's recorder). An upload then waits for the replay of its own run
  // when that has not come yet: the recorder hands it over at the end of the
  // frame in which the run ended, and an upload whose reachability check
  // answered at once (a ping on loopback) gets there within that frame.
  void ExpectReplays() { expectsReplays_ = true; }

  // Sends every queued run of the record's username not already on its way
  // (each as a task of `owner`, so it ends with the owner's scene), drops the
  // queued runs of other names, and returns once all have answered or
  // kAnswerWaitSeconds passed. Before that, the replay of run `runId` is
  // waited for (see ExpectReplays), a frame or two at most. Returns at once
  // when there is nothing to wait for or send.
  engine::Task SendQueued(engine::Component& owner, const DataController& data, std::uint64_t runId);

  RunQueue& queue(engine::EngineContext& ctx);
  std::size_t sending() const { return sending_.size(); }

 private:
  struct Held {
    std::uint64_t runId = 0;
    std::string bytes;
  };
  engine::Task SendOne(engine::Component& owner, std::uint64_t sequence, std::string url, std::string bytes);

  RunQueue queue_;
  bool opened_ = false;
  bool expectsReplays_ = false;
  std::uint64_t lastRunFinished_ = 0;  // runId of the last RunFinished
  std::optional<Held> held_;
  std::set<std::uint64_t> sending_;  // sequences of the queue on their way
};

}  // namespace game
