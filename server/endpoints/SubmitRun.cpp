// submitRun.php: a run's replay, sent by the game before the run's
// updateScore, so that the score can be matched to its run and the run
// played again. POST, the replay as the body; the signed fields are the
// username and the replay's SHA-256 (lower-case hex).
//   "1" taken, "0" these replay bytes were sent before (under any name:
//   only the first counts), "-1" refused: too large, unreadable, a build no
//   verifier plays, an unknown or banned user, the user's runs of the minute
//   used up, or the queue full. A body that is not the signed digest's is
//   403, as a wrong hash.
#include "protocol/Replay.h"
#include "protocol/RequestHash.h"
#include "server/endpoints/Endpoint.h"
#include "server/endpoints/Forms.h"
#include "server/telemetry/Metrics.h"

namespace server {

void HandleSubmitRun(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  const std::string& name = request.Value("username");
  const std::string& digest = request.Value("replay");
  if (!protocol::ConstantTimeEquals(protocol::Sha256Hex(request.body), digest)) {
    ops::Metrics::Get().CountRefusal(ops::Refusal::kHash);
    return reply(Forbidden());
  }
  if (!services.runs || !IsValidUsername(name)) return reply(Text("-1"));
  const protocol::ReplayReadResult read = protocol::ReadReplay(request.body);
  if (!read.ok()) {
    LogDebug("submitRun from " + request.clientAddress + ": refused replay: " + read.error.reason);
    return reply(Text("-1"));
  }
  const bool verifiable = services.runs->plays && services.runs->plays(read.replay.buildId);
  OnWriter(services, std::move(reply),
           [&services, name, digest, body = request.body, claimed = read.replay.score,
            buildId = read.replay.buildId, verifiable] {
             const RunSubmission run{name, claimed, buildId, digest, body, verifiable};
             auto result = services.store.SubmitRun(run, services.runs->limits, services.clock.NowMs());
             if (!result) return StorageTrouble(result.error());
             switch (result.value()) {
               case RunOutcome::kTaken:
                 // A worker looks once the run is committed.
                 AfterCommit([&services](const std::string* failure) {
                   if (!failure && services.runs->wake) services.runs->wake();
                 });
                 return Text("1");
               case RunOutcome::kDuplicate: return Text("0");
               case RunOutcome::kUnverifiable:
                 LogInfo("submitRun: a run of build " + buildId + ", which no verifier plays, kept as unverifiable");
                 return Text("-1");
               case RunOutcome::kQueueFull: {
                 static ops::LogThrottle throttle("run queue");
                 throttle.Warning("submitRun: the verification queue is full: runs are refused");
                 return Text("-1");
               }
               case RunOutcome::kUnknownUser:
               case RunOutcome::kBanned:
               case RunOutcome::kRateLimited: break;
             }
             return Text("-1");
           });
}

}  // namespace server
