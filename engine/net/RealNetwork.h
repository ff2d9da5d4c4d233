// RealNetwork: the app's Network, the libcurl client and the system's ping.
#pragma once

#include <memory>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/net/Network.h"
#include "engine/net/Ping.h"

namespace engine::net {

struct RealNetworkOptions {
  HttpClientOptions http;
  PingOptions ping;
};

class RealNetwork final : public Network {
 public:
  explicit RealNetwork(RealNetworkOptions options = {});
  ~RealNetwork() override;

  Pending<HttpResponse> Get(std::string url, std::unique_ptr<CertificateHandler> certificates) override;
  Pending<HttpResponse> Post(std::string url, std::string body, std::string contentType,
                             std::unique_ptr<CertificateHandler> certificates) override;
  Pending<PingResult> Ping(std::string address) override;
  PingMechanism PingMechanismFor(std::string_view address) override;
  void Pump() override;

  HttpClient& http() { return http_; }
  std::size_t pingsInFlight() const { return pings_.size(); }

 private:
  // An echo with the source its caller waits on; erasing the entry destroys both.
  struct ActivePing {
    std::unique_ptr<net::Ping> ping;
    PendingSource<PingResult> source;
  };
  // Finds the entry by the ping's address alone, which is compared and not dereferenced.
  void Drop(const net::Ping* ping);

  // The ping part is read for every new ping; the HTTP part only serves to construct http_.
  RealNetworkOptions options_;
  HttpClient http_;
  std::vector<ActivePing> pings_;
  // Set while Pump walks pings_, so that an abandonment in that time leaves the list as it is.
  bool pumping_ = false;
};

}  // namespace engine::net
