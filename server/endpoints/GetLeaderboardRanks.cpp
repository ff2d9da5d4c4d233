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
  auto rank = [&](const std::optional<double>& score) -> std::optional<std::string> {
    if (!score || !user.found || user.banned || !user.Holds(*score)) return std::string("-1");
    auto r = services.ranks.RankOf(*score);
    if (!r) return std::nullopt;
    return protocol::FormatInt(r.value());
  };
  const auto first = rank(newScore);
  const auto second = rank(highScore);
  if (!first || !second) return reply(StorageTrouble("rank index unavailable"));
  reply(Text(*first + "\t" + *second));
}

}  // namespace server
