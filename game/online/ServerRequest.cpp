/*
 * Turns an endpoint and its text values into a finished score-server URL and sends it. A caller
 * normally takes the base from EndpointUrl and the secret from BuildSecret, passes both to
 * BuildRequestUrl, then hands the result to SendRequest or SendPost. Building and sending are
 * separate steps, and the signature time is fixed while building, so a retry needs a newly built
 * URL rather than the old string.
 */
#include "game/online/ServerRequest.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/EngineContext.h"
#include "game/Config.h"
#include "game/data/DataController.h"
#include "game/online/AcceptCertsWithKey.h"
#include "protocol/AccountSig.h"
#include "protocol/Query.h"

namespace game {

using protocol::Endpoint;

// Both tables are indexed by the enumerator's value without a bounds check, so their lengths must
// match the endpoint count.
static_assert(std::size(config::kEndpointUrls) == protocol::kEndpointCount &&
              std::size(config::kEndpointSecrets) == protocol::kEndpointCount);

const std::string& EndpointUrl(const DataController& data, Endpoint endpoint) {
  // The endpoints with a URL field of DataController use it (a scene or a
  // test may point it elsewhere); any other uses its build setting.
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
    case Endpoint::kSubmitRun: return data.submitRunURL;
    default: break;
  }
  // Filled once, on the first call that gets here; the strings must be static because a reference
  // to one is returned.
  static const std::vector<std::string> kBuildUrls(std::begin(config::kEndpointUrls), std::end(config::kEndpointUrls));
  return kBuildUrls[static_cast<std::size_t>(endpoint)];
}

std::string_view BuildSecret(Endpoint endpoint) {
  return config::kEndpointSecrets[static_cast<std::size_t>(endpoint)];
}

// Joins the parts with no separator, so `urlField` must already end in "?" when the endpoint has a
// query.
std::string BuildRequestUrl(std::string_view urlField, Endpoint endpoint, std::span<const std::string> values,
                            std::string_view secret) {
  return std::string(urlField) + protocol::BuildQuery(protocol::Info(endpoint), values, secret);
}

std::string BuildRequestUrl(const DataController& data, std::string_view urlField, Endpoint endpoint,
                            std::span<const std::string> values, std::string_view secret) {
  // The server takes each signature once: a request sent again (a retry
  // within the same millisecond, a clock that stands still) carries a later ts.
  static std::int64_t lastTs = 0;  // main thread only, as every request is built
  // With lastTs at 1000, a clock reading of 1000 or 900 gives 1001, while 5000 gives 5000. The
  // counter is shared by all endpoints and advances even if no signature ends up in the URL.
  lastTs = std::max(lastTs + 1, data.Engine().clock().UnixMs());
  // Hash and signature must be computed over the same `values`, or they would describe different
  // requests.
  return BuildRequestUrl(urlField, endpoint, values, secret) +
         protocol::SignatureQuery(data.GetAccountKey(), protocol::Info(endpoint), values, lastTs);
}

engine::Pending<engine::net::HttpResponse> SendRequest(engine::net::Network& network, std::string url) {
  return network.Get(std::move(url), std::make_unique<AcceptCertsWithKey>());
}

namespace {
engine::Pending<engine::net::HttpResponse> NoNetwork() {
  engine::PendingSource<engine::net::HttpResponse> none;
  // The error text is what makes ServerAnswer report a transport failure; body and status stay
  // empty and 0. Resolving before returning means the caller receives a request that has already
  // ended.
  none.Resolve({std::string("no network"), {}, 0});
  return none.pending();
}
}  // namespace

engine::Pending<engine::net::HttpResponse> SendRequest(const engine::Component& owner, std::string url) {
  if (engine::net::Network* network = owner.Engine().network) return SendRequest(*network, std::move(url));
  return NoNetwork();
}

engine::Pending<engine::net::HttpResponse> SendPost(const engine::Component& owner, std::string url, std::string body,
                                                    std::string contentType) {
  engine::net::Network* network = owner.Engine().network;
  // Checked before anything is moved or sent, so callers handle a missing network like any failed
  // exchange.
  if (!network) return NoNetwork();
  return network->Post(std::move(url), std::move(body), std::move(contentType), std::make_unique<AcceptCertsWithKey>());
}

}  // namespace game
