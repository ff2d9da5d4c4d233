// The endpoint table: each checked request to its handler.
#include "server/endpoints/Endpoint.h"

namespace server {

void HandleEndpoint(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  using protocol::Endpoint;
  switch (request.info->endpoint) {
    case Endpoint::kUpdateScore: return HandleUpdateScore(services, request, std::move(reply));
    case Endpoint::kGetLeaderboardRanks: return HandleGetLeaderboardRanks(services, request, std::move(reply));
    case Endpoint::kGetLeaderboardScoresByPage:
      return HandleGetLeaderboardScoresByPage(services, request, std::move(reply));
    case Endpoint::kGetLeaderboardRankOneScore:
      return HandleGetLeaderboardRankOneScore(services, request, std::move(reply));
    case Endpoint::kUsersList: return HandleUsersList(services, request, std::move(reply));
    case Endpoint::kManualBackups: return HandleManualBackups(services, request, std::move(reply));
    case Endpoint::kImportBackup: return HandleImportBackup(services, request, std::move(reply));
    case Endpoint::kImportCollectibles: return HandleImportCollectibles(services, request, std::move(reply));
    case Endpoint::kAutomaticBackups: return HandleAutomaticBackups(services, request, std::move(reply));
    case Endpoint::kGetVersion: return HandleGetVersion(services, request, std::move(reply));
    // The run verification work brings this endpoint's handler; until then every run is refused.
    case Endpoint::kSubmitRun: return reply(Answer{200, "-1"});
  }
  reply(Answer{404, "Not Found"});
}

}  // namespace server
