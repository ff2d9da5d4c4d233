// getLeaderboardRankOneScore.php: the rank of one score of one user, or "-1"
// when the user does not hold it among its kept scores.
#include "server/endpoints/Endpoint.h"
#include "server/endpoints/Forms.h"
#include "protocol/TextForms.h"

namespace server {

void HandleGetLeaderboardRankOneScore(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  const std::string& name = request.Value("username");
  const auto score = ParseScore(request.Value("score"));
  if (!score || !IsValidUsername(name)) return reply(Text("-1"));
  auto user = services.userScores.Find(services.store, name);
  if (!user) return reply(StorageTrouble(user.error()));
  if (!user.value().found || user.value().banned || !user.value().Holds(*score)) return reply(Text("-1"));
  auto rank = services.ranks.RankOf(*score);
  if (!rank) return reply(StorageTrouble(rank.error()));
  reply(Text(protocol::FormatInt(rank.value())));
}

}  // namespace server
