/*
 * Passes HTTP requests straight to the curl client and keeps running pings in a list of its own. A
 * ping still open after construction joins that list; Pump polls it, resolves its source once it
 * is done, then sweeps the entry out. Pings make no progress here between Pump calls.
 */
#include "engine/net/RealNetwork.h"

#include <algorithm>

namespace engine::net {

RealNetwork::RealNetwork(RealNetworkOptions options) : options_(options), http_(options.http) {}

RealNetwork::~RealNetwork() = default;

Pending<HttpResponse> RealNetwork::Get(std::string url, std::unique_ptr<CertificateHandler> certificates) {
  return http_.Get(std::move(url), std::move(certificates));
}

Pending<HttpResponse> RealNetwork::Post(std::string url, std::string body, std::string contentType,
                                        std::unique_ptr<CertificateHandler> certificates) {
  return http_.Post(std::move(url), std::move(body), std::move(contentType), std::move(certificates));
}

Pending<PingResult> RealNetwork::Ping(std::string address) {
  ActivePing active{std::make_unique<net::Ping>(std::move(address), options_.ping), {}};
  Pending<PingResult> pending = active.source.pending();
  // A ping can end inside its constructor; its result then goes out at once and it never enters
  // the list.
  if (active.ping->isDone()) {
    active.source.Resolve(active.ping->result());
    return pending;
  }
  // The caller gave up on it (its task died): close the socket now.
  const net::Ping* key = active.ping.get();
  // The key is the heap address of the Ping, which stays the same when the vector moves its
  // entries.
  active.source.OnAbandoned([this, key] { Drop(key); });
  pings_.push_back(std::move(active));
  return pending;
}

PingMechanism RealNetwork::PingMechanismFor(std::string_view address) { return net::Ping::MechanismFor(address); }

void RealNetwork::Pump() {
  http_.Pump();
  if (pings_.empty()) return;
  pumping_ = true;
  for (ActivePing& p : pings_) {
    if (p.source.abandoned()) continue;
    p.ping->Poll();
    if (p.ping->isDone()) p.source.Resolve(p.ping->result());
  }
  pumping_ = false;
  // Erasing waits until the loop is over, since it would invalidate the loop's iterators.
  std::erase_if(pings_, [](const ActivePing& p) { return p.source.resolved() || p.source.abandoned(); });
}

void RealNetwork::Drop(const net::Ping* ping) {
  if (pumping_) return;  // Pump's sweep removes it
  std::erase_if(pings_, [ping](const ActivePing& p) { return p.ping.get() == ping; });
}

}  // namespace engine::net
