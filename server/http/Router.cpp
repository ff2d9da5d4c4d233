#include "server/http/Router.h"

#include "protocol/Query.h"
#include "protocol/RequestHash.h"
#include "server/ServerLog.h"

namespace server {

std::optional<EndpointRequest> CheckQuery(const protocol::EndpointInfo& info, std::string_view query,
                                          const protocol::Secrets& secrets) {
  auto pairs = protocol::ParseQuery(query);
  if (!pairs) return std::nullopt;
  EndpointRequest request;
  request.info = &info;
  request.values.resize(info.fields.size());
  std::vector<bool> seen(info.fields.size(), false);
  std::optional<std::string> hash;
  for (auto& [name, value] : *pairs) {
    if (name == "hash") {
      if (hash) return std::nullopt;
      hash = std::move(value);
      continue;
    }
    const int index = protocol::FieldIndex(info, name);
    if (index < 0) continue;
    const auto i = static_cast<std::size_t>(index);
    // A doubled field would leave open which value the hash covered.
    if (seen[i]) return std::nullopt;
    seen[i] = true;
    request.values[i] = std::move(value);
  }
  if (!hash) return std::nullopt;
  for (bool s : seen) {
    if (!s) return std::nullopt;
  }
  const std::string expected = protocol::RequestHash(request.values, secrets.For(info.endpoint));
  if (!protocol::ConstantTimeEquals(expected, *hash)) return std::nullopt;
  return request;
}

Router::Router(EndpointServices& services, const protocol::Secrets& secrets, RateLimiter& limiter)
    : services_(services), secrets_(secrets), limiter_(limiter) {}

void Router::Handle(bool isGet, std::string_view target, const std::string& clientAddress, Reply reply) {
  const std::size_t q = target.find('?');
  const std::string_view path = target.substr(0, q);
  const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
  if (pages_ && isGet) {
    if (auto page = pages_(target, clientAddress)) return reply(std::move(*page));
  }
  const protocol::EndpointInfo* info = isGet ? protocol::FindByPath(path) : nullptr;
  if (!info) return reply(Answer{404, "Not Found"});

  const RateLimiter::Verdict verdict = limiter_.Take(clientAddress, services_.clock.NowMs());
  if (verdict != RateLimiter::Verdict::kAllowed) {
    if (verdict == RateLimiter::Verdict::kLimitedFirst) {
      LogWarning("rate limit: refusing " + clientAddress + " (" + std::string(info->file) + ")");
    }
    return reply(Forbidden());
  }

  if (!info->isSigned) {
    EndpointRequest request;
    request.info = info;
    request.clientAddress = clientAddress;
    return HandleEndpoint(services_, request, std::move(reply));
  }
  auto request = CheckQuery(*info, query, secrets_);
  if (!request) {
    // Debug only: a flood of forged requests must not flood the log.
    LogDebug("refused " + std::string(info->file) + " from " + clientAddress + ": fields or hash do not check");
    return reply(Forbidden());
  }
  request->clientAddress = clientAddress;
  HandleEndpoint(services_, *request, std::move(reply));
}

}  // namespace server
