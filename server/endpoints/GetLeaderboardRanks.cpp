// getLeaderboardRanks.php: the ranks of the run's score and of the high
// score, "rank TAB rank". A score the user does not hold among its kept
// scores (or that is no score) is "-1".
#include "server/endpoints/Endpoint.h"
#include "server/endpoints/Forms.h"
#include "protocol/TextForms.h"

namespace server {

void HandleGetLeaderboardRanks(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  const std::string& name = request.Value("username");
  const auto newScore = ParseScore(request.Value("newScore"));
  const auto highScore = ParseScore(request.Value("highScore"));
  UserScores user;
  if (IsValidUsername(name)) {
    auto found = services.userScores.Find(services.store, name);
    if (!found) return reply(StorageTrouble(found.error()));
    user = std::move(found).value();
  }
  auto held = [&](const std::optional<double>& score) {
    return score && user.found && !user.banned && user.Holds(*score);
  };
  // Both ranks in one call: one round trip to a shared rank index.
  std::vector<double> asked;
  for (const auto& score : {newScore, highScore}) {
    if (held(score)) asked.push_back(*score);
  }
  std::vector<std::int64_t> ranks;
  if (!asked.empty()) {
    auto r = services.ranks.RanksOf(asked);
    if (!r) return reply(StorageTrouble("rank index unavailable"));
    ranks = std::move(r).value();
  }
  std::size_t next = 0;
  auto text = [&](const std::optional<double>& score) {
    return held(score) ? protocol::FormatInt(ranks[next++]) : std::string("-1");
  };
  const std::string first = text(newScore);
  const std::string second = text(highScore);
  reply(Text(first + "\t" + second));
}

}  // namespace server
