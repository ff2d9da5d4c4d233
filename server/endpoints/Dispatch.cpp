// The endpoint table: each checked request to its handler, after the
// account check of the endpoints that act for an account.
#include "server/endpoints/AccountCheck.h"
#include "server/endpoints/Endpoint.h"
#include "server/endpoints/Forms.h"

namespace server {
namespace {

void Dispatch(EndpointServices& services, const EndpointRequest& request, Reply reply) {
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
    case Endpoint::kSubmitRun: return HandleSubmitRun(services, request, std::move(reply));
  }
  reply(Answer{404, "Not Found"});
}

}  // namespace

void HandleEndpoint(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  const std::string_view actsFor = request.info->actsFor;
  if (actsFor.empty() || !IsValidUsername(request.Value(actsFor))) {
    return Dispatch(services, request, std::move(reply));
  }
  // The key is read and the signature claimed by the writer, in the commit
  // group the change it lets through then joins (OnWriter): a name made or a
  // key issued just before cannot slip between the check and the change.
  auto checkThenDispatch = [&services, request, reply = std::move(reply)]() mutable {
    const AccountCheck check = CheckAccount(services, request);
    switch (check.verdict) {
      case AccountCheck::Verdict::kAllowed: return Dispatch(services, request, std::move(reply));
      case AccountCheck::Verdict::kStorageTrouble: return reply(StorageTrouble(check.error));
      case AccountCheck::Verdict::kRefused: break;
    }
    ops::Metrics::Get().CountRefusal(check.why);
    LogDebug("refused " + std::string(request.info->file) + " from " + request.clientAddress +
             ": the account signature does not check");
    reply(Forbidden());
  };
  if (services.postGroupedWrite) {
    services.postGroupedWrite(std::move(checkThenDispatch));
  } else {
    services.postWrite(std::move(checkThenDispatch));
  }
}

}  // namespace server
