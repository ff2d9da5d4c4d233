// updateScore.php: offers a run's score to the user's ten best.
//   "1" kept, "-1" accepted but not among the ten best, "-2" banned,
//   "error" for an unknown username or a value that is no score.
#include "server/endpoints/Endpoint.h"
#include "server/endpoints/Forms.h"

namespace server {

void HandleUpdateScore(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  const std::string& name = request.Value("username");
  const auto score = ParseScore(request.Value("score"));
  if (!IsValidUsername(name) || !score) {
    reply(Text("error"));
    return;
  }
  OnWriter(services, std::move(reply), [&services, name, score = *score] {
    auto result = services.store.SubmitScore(name, score, services.clock.NowMs());
    if (!result) return StorageTrouble(result.error());
    FollowCommit(services, result.value().change);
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
