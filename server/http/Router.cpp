/*
 * Turns one HTTP request into a reply through a chain of steps, several of which can answer early.
 * Handle tries the health pages, then wraps the reply callback so that timing, metrics and access
 * log run once the answer arrives, and passes control to Route. Route tries the other pages, finds
 * the endpoint, asks the rate limiter and, for a signed endpoint, has CheckQuery build the request
 * that HandleEndpoint receives. Both page callbacks are read without a lock.
 */
#include "server/http/Router.h"

#include <chrono>

#include "protocol/AccountSig.h"
#include "protocol/Query.h"
#include "protocol/RequestHash.h"
#include "server/ServerLog.h"
#include "server/telemetry/AccessLog.h"

namespace server {

// Values are stored by field index, not query order, so the hash sees the endpoint's own order:
// with fields a and b, both "a=1&b=2" and "b=2&a=1" give {1, 2}.
std::optional<EndpointRequest> CheckQuery(const protocol::EndpointInfo& info, std::string_view query,
                                          const protocol::Secrets& secrets, ops::Refusal* why) {
  ops::Refusal ignored;
  ops::Refusal& reason = why ? *why : ignored;
  // Set up front so that each early return reports it, malformed and repeated input included; only
  // a hash mismatch replaces it. It also remains after success, so it means something only with
  // nullopt.
  reason = ops::Refusal::kMissingField;
  auto pairs = protocol::ParseQuery(query);
  if (!pairs) return std::nullopt;
  EndpointRequest request;
  // Only the pointer is kept, so `info` must outlive the request.
  request.info = &info;
  request.values.resize(info.fields.size());
  std::vector<bool> seen(info.fields.size(), false);
  std::optional<std::string> hash;
  bool seenTs = false;
  bool seenSig = false;
  for (auto& [name, value] : *pairs) {
    if (name == "hash") {
      if (hash) return std::nullopt;
      hash = std::move(value);
      continue;
    }
    // These two stay out of `values` and so out of the hash; a repeat is refused, an absent one is
    // not.
    if (!info.actsFor.empty() && (name == protocol::kTimestampField || name == protocol::kSignatureField)) {
      bool& seenIt = name == protocol::kTimestampField ? seenTs : seenSig;
      if (seenIt) return std::nullopt;
      seenIt = true;
      (name == protocol::kTimestampField ? request.ts : request.sig) = std::move(value);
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
  // The time taken must not reveal how much of a guessed hash was right.
  if (!protocol::ConstantTimeEquals(expected, *hash)) {
    reason = ops::Refusal::kHash;
    return std::nullopt;
  }
  return request;
}

namespace {

// The endpoint a method and path reach: GET on every endpoint but the one
// that takes a replay, which is POST only.
const protocol::EndpointInfo* EndpointFor(HttpMethod method, std::string_view path) {
  const protocol::EndpointInfo* info = protocol::FindByPath(path);
  if (!info) return nullptr;
  const bool post = info->endpoint == protocol::Endpoint::kSubmitRun;
  // A known path with the wrong method gives null, so it ends as 404 just like an unknown path.
  return method == (post ? HttpMethod::kPost : HttpMethod::kGet) ? info : nullptr;
}

}  // namespace

Router::Router(EndpointServices& services, const protocol::Secrets& secrets, RateLimiter& limiter)
    : services_(services), secrets_(secrets), limiter_(limiter) {}

void Router::Handle(HttpMethod method, std::string_view target, const std::string& clientAddress, std::string body,
                    Reply reply) {
  const bool isGet = method == HttpMethod::kGet;
  const std::string_view path = target.substr(0, target.find('?'));
  if (health_ && isGet) {
    if (auto page = health_(path)) return reply(std::move(*page));
  }
  // Every other answer is counted, with the time it took.
  const protocol::EndpointInfo* info = EndpointFor(method, path);
  // Read once per request: an empty `client` later means no log line, and the address is copied
  // only when needed.
  const bool logged = ops::AccessLog::Get().enabled();
  // The callback owns its reply and client string because the answer may come after Handle has
  // returned.
  Route(method, target, clientAddress, std::move(body),
        [reply = std::move(reply), info, start = std::chrono::steady_clock::now(),
         client = logged ? clientAddress : std::string()](Answer answer) {
          const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
          // Must come before the answer is moved into `reply`.
          const ops::AnswerClass answerClass = ops::ClassifyAnswer(answer.status, answer.body);
          ops::Metrics::Get().CountAnswer(info, answerClass, took.count());
          if (!client.empty()) {
            ops::AccessLog::Get().Write(client, ops::EndpointLabel(info), ops::AnswerClassName(answerClass),
                                        took.count());
          }
          reply(std::move(answer));
        });
}

void Router::Route(HttpMethod method, std::string_view target, const std::string& clientAddress, std::string body,
                   Reply reply) {
  const bool isGet = method == HttpMethod::kGet;
  const std::size_t q = target.find('?');
  const std::string_view path = target.substr(0, q);
  // Without the npos check, q + 1 would wrap to 0 and the whole path would be taken as the query.
  const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
  if (pages_ && isGet) {
    if (auto page = pages_(target, clientAddress)) return reply(std::move(*page));
  }
  const protocol::EndpointInfo* info = EndpointFor(method, path);
  if (!info) return reply(Answer{404, "Not Found"});

  // Pages and unknown paths have returned by now, so they use up none of the client's limit.
  const RateLimiter::Verdict verdict = limiter_.Take(clientAddress, services_.clock.NowMs());
  if (verdict != RateLimiter::Verdict::kAllowed) {
    ops::Metrics::Get().CountRefusal(ops::Refusal::kRateLimit);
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
  ops::Refusal why;
  auto request = CheckQuery(*info, query, secrets_, &why);
  if (!request) {
    ops::Metrics::Get().CountRefusal(why);
    // Debug only: a flood of forged requests must not flood the log.
    LogDebug("refused " + std::string(info->file) + " from " + clientAddress + ": fields or hash do not check");
    return reply(Forbidden());
  }
  request->clientAddress = clientAddress;
  request->body = std::move(body);
  HandleEndpoint(services_, *request, std::move(reply));
}

}  // namespace server
