// updateScore.php: offers a run's score to the user's ten best.
//   "1" kept (above the verification threshold: held until its run's
//   replay verifies it, seen meanwhile only in the owner's ranks), "-1" accepted but not among the ten best (or above the
//   plausible ceiling, which is logged), "-2" banned, "error" for an unknown
//   username or a value that is no score.
#include "server/endpoints/Endpoint.h"
#include "server/endpoints/Forms.h"
#include "protocol/TextForms.h"

namespace server {

void HandleUpdateScore(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  const std::string& name = request.Value("username");
  const auto score = ParseScore(request.Value("score"));
  if (!IsValidUsername(name) || !score) {
    reply(Text("error"));
    return;
  }
  if (*score > services.maxScore) {
    // Logged with the name (who to look at), never more than a line a
    // minute however many come.
    static ops::LogThrottle throttle("score ceiling");
    throttle.Warning("refused " + protocol::FormatDouble(*score) + " from \"" + name + "\" from " +
                     request.clientAddress + " (max_score " + protocol::FormatDouble(services.maxScore) + ")");
    reply(Text("-1"));
    return;
  }
  // Above the threshold a score waits for its run's replay (RunChecks).
  const bool checked = services.runs && *score > services.runs->scoresAbove;
  OnWriter(services, std::move(reply), [&services, name, score = *score, checked] {
    const Millis now = services.clock.NowMs();
    auto result = checked ? services.store.SubmitCheckedScore(name, score, services.runs->matchWindowMs, now)
                          : services.store.SubmitScore(name, score, now);
    if (!result) return StorageTrouble(result.error());
    FollowCommit(services, result.value().change);
    if (services.weeks && result.value().weekBest) {
      // Like the all-time index: only what the batch's commit made durable.
      AfterCommit([weeks = services.weeks, best = *result.value().weekBest](const std::string* failure) {
        if (!failure) weeks->Follow(best);
      });
    }
    switch (result.value().outcome) {
      case ScoreOutcome::kKept: return Text("1");
      case ScoreOutcome::kNotKept: return Text("-1");
      case ScoreOutcome::kBanned: return Text("-2");
      case ScoreOutcome::kUnknownUser: break;
    }
    return Text("error");
  });
}

}  // namespace server
