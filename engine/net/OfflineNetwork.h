// OfflineNetwork: the network of a program that must not reach any host (the
// run verifier): every request and ping fails, as with no connection at all,
// on the pump after it was made, so the tasks waiting for them move on.
#pragma once

#include <vector>

#include "engine/net/Network.h"

namespace engine::net {

class OfflineNetwork final : public Network {
 public:
  Pending<HttpResponse> Get(std::string url, std::unique_ptr<CertificateHandler> certificates) override;
  Pending<HttpResponse> Post(std::string url, std::string body, std::string contentType,
                             std::unique_ptr<CertificateHandler> certificates) override;
  Pending<PingResult> Ping(std::string address) override;
  PingMechanism PingMechanismFor(std::string_view address) override;
  void Pump() override;

  static constexpr const char* kNoConnection = "no network connection (offline)";

 private:
  std::vector<PendingSource<HttpResponse>> requests_;
  std::vector<PendingSource<PingResult>> pings_;
};

}  // namespace engine::net
