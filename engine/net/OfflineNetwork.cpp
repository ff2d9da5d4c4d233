#include "engine/net/OfflineNetwork.h"

#include <utility>

namespace engine::net {

Pending<HttpResponse> OfflineNetwork::Get(std::string /*url*/, std::unique_ptr<CertificateHandler> /*certificates*/) {
  requests_.emplace_back();
  return requests_.back().pending();
}

Pending<HttpResponse> OfflineNetwork::Post(std::string url, std::string /*body*/, std::string /*contentType*/,
                                           std::unique_ptr<CertificateHandler> certificates) {
  return Get(std::move(url), std::move(certificates));
}

Pending<PingResult> OfflineNetwork::Ping(std::string /*address*/) {
  pings_.emplace_back();
  return pings_.back().pending();
}

PingMechanism OfflineNetwork::PingMechanismFor(std::string_view /*address*/) { return PingMechanism::kTcpConnect; }

void OfflineNetwork::Pump() {
  // Taken out first: a task resumed by one failure may ask again at once.
  auto requests = std::exchange(requests_, {});
  auto pings = std::exchange(pings_, {});
  for (auto& r : requests) r.Resolve(HttpResponse{std::string(kNoConnection), {}, 0});
  for (auto& p : pings) p.Resolve(PingResult::Error(kNoConnection));
}

}  // namespace engine::net
