// The router: from a request's method, target and client address to an
// endpoint handler's answer. Only GET on the endpoint paths is served (and POST
// on the one that takes a body); anything else is 404. Before a handler runs, the client must be within
// its rate limit, and on signed endpoints the query must hold every field of
// the endpoint exactly once and the hash over their unescaped values with
// the endpoint's secret; otherwise the answer is 403, which the game shows
// as "unusual activity".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Secrets.h"
#include "server/endpoints/Endpoint.h"
#include "server/http/RateLimiter.h"
#include "server/telemetry/Metrics.h"

namespace server {

// The checked request of a signed endpoint, or nullopt when the query is
// malformed, lacks or repeats a field of the endpoint or the hash, or the
// hash does not match. Fields the endpoint does not have are ignored.
// `why`, when given, gets the reason of a refusal (a field, or the hash).
std::optional<EndpointRequest> CheckQuery(const protocol::EndpointInfo& info, std::string_view query,
                                          const protocol::Secrets& secrets, ops::Refusal* why = nullptr);


enum class HttpMethod { kGet, kPost, kOther };

class Router {
 public:
  Router(EndpointServices& services, const protocol::Secrets& secrets, RateLimiter& limiter);

  // `body` is the request's body (only a POST to an endpoint that takes one
  // has it). Replies exactly once.
  void Handle(HttpMethod method, std::string_view target, const std::string& clientAddress, std::string body,
              Reply reply);
  // The operator's pages (/healthz, /readyz): answered before any limit
  // applies, nullopt for any other path. Set before the listener starts.
  using HealthPages = std::function<std::optional<Answer>(std::string_view path)>;
  void SetHealthPages(HealthPages pages) { health_ = std::move(pages); }
  // Pages served beside the endpoints (the public leaderboard): the answer
  // to a GET of a path they serve, nullopt for any other path. Set before
  // the listener starts.
  using Pages = std::function<std::optional<Answer>(std::string_view target, const std::string& clientAddress)>;
  void SetPages(Pages pages) { pages_ = std::move(pages); }

 private:
  void Route(HttpMethod method, std::string_view target, const std::string& clientAddress, std::string body,
             Reply reply);

  EndpointServices& services_;
  const protocol::Secrets& secrets_;
  RateLimiter& limiter_;
  HealthPages health_;
  Pages pages_;
};

}  // namespace server
