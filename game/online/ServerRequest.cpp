/*
 * Turns an endpoint into its URL field and secret, joins them into a request URL and sends it with
 * certificate checking by AcceptCertsWithKey. The steps are separate, so a caller can sign a query
 * through BuildRequestUrl or pass a plain URL straight to SendRequest. Both forms of SendRequest
 * return a pending response, also when there is no network.
 */
#include "game/online/ServerRequest.h"

#include <memory>

#include "engine/core/EngineContext.h"
#include "game/Config.h"
#include "game/data/DataController.h"
#include "game/online/AcceptCertsWithKey.h"
#include "protocol/Query.h"

namespace game {

using protocol::Endpoint;

// The result refers to the field inside data, so it must not be used after that DataController is
// gone.
const std::string& EndpointUrl(const DataController& data, Endpoint endpoint) {
  switch (endpoint) {
    case Endpoint::kUpdateScore: return data.updateScoreURL;
    case Endpoint::kGetLeaderboardRanks: return data.getLeaderboardRanksURL;
    case Endpoint::kGetLeaderboardScoresByPage: return data.highScoreURL;
    case Endpoint::kGetLeaderboardRankOneScore: return data.leaderboardURL;
    case Endpoint::kUsersList: return data.usersURL;
    case Endpoint::kManualBackups: return data.manualBackupURL;
    case Endpoint::kImportBackup: return data.importURL;
    case Endpoint::kImportCollectibles: return data.importCollectiblesURL;
    case Endpoint::kAutomaticBackups: return data.automaticBackupURL;
    case Endpoint::kGetVersion: return data.versionURL;
  }
  // Reached only by a value outside the cases above; the function has to return a reference to
  // something that exists.
  return data.versionURL;
}

std::string_view BuildSecret(Endpoint endpoint) {
  switch (endpoint) {
    case Endpoint::kUpdateScore: return config::kSecretUpdateScore;
    case Endpoint::kGetLeaderboardRanks: return config::kSecretLeaderboardRanks;
    case Endpoint::kGetLeaderboardScoresByPage: return config::kSecretScoresByPage;
    case Endpoint::kGetLeaderboardRankOneScore: return config::kSecretRankOneScore;
    case Endpoint::kUsersList: return config::kSecretUsersList;
    case Endpoint::kManualBackups: return config::kSecretManualBackup;
    case Endpoint::kImportBackup: return config::kSecretImportBackup;
    case Endpoint::kImportCollectibles: return config::kSecretImportCollectibles;
    case Endpoint::kAutomaticBackups: return config::kSecretAutomaticBackup;
    // The version request is sent without a signed query, so it has no secret to look up.
    case Endpoint::kGetVersion: return {};
  }
  return {};
}

std::string BuildRequestUrl(std::string_view urlField, Endpoint endpoint, std::span<const std::string> values,
                            std::string_view secret) {
  // The query is appended directly to the field, with nothing put between them. Info supplies the
  // endpoint's description, by which BuildQuery handles the values.
  return std::string(urlField) + protocol::BuildQuery(protocol::Info(endpoint), values, secret);
}

engine::Pending<engine::net::HttpResponse> SendRequest(engine::net::Network& network, std::string url) {
  // Each request gets its own certificate check, and the network takes ownership of it.
  return network.Get(std::move(url), std::make_unique<AcceptCertsWithKey>());
}

engine::Pending<engine::net::HttpResponse> SendRequest(const engine::Component& owner, std::string url) {
  if (engine::net::Network* network = owner.Engine().network) return SendRequest(*network, std::move(url));
  engine::PendingSource<engine::net::HttpResponse> none;
  // Resolved before it is handed out, so a caller awaiting it gets an answer instead of waiting
  // forever. The error text makes ServerAnswer report a transport failure, and callers need no
  // separate case for a missing network.
  none.Resolve({std::string("no network"), {}, 0});
  return none.pending();
}

}  // namespace game
