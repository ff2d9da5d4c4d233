// The network layer's cost to a frame: pumping the HTTP client with nothing
// and with 8 requests in flight, a request's round trip against a loopback
// TLS server on a new connection and on a reused one, each with the game's
// own pinned-key check, and that check alone on a certificate seen before.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/net/RealNetwork.h"
#include "game/online/AcceptCertsWithKey.h"
#include "tests/support/TestTlsServer.h"

namespace {

using engine::net::HttpClient;
using testsupport::TestTlsServer;
namespace tls = testsupport::tls;

struct AcceptAll : engine::net::CertificateHandler {
  bool ValidateCertificate(std::span<const std::uint8_t> der) override { return !der.empty(); }
};

// The check every score-server request carries, pinned to the bench server's key.
std::unique_ptr<engine::net::CertificateHandler> PinnedCheck() {
  static const std::string pin = tls::PublicKeyHex(tls::RsaKey(0));
  return std::make_unique<game::AcceptCertsWithKey>(pin);
}

TestTlsServer::Options ServerOptions(TestTlsServer::Behaviour behaviour) {
  TestTlsServer::Options o;
  o.key = tls::RsaKey(0);
  o.cert = tls::MakeCert(o.key);
  o.behaviour = behaviour;
  o.reply = {"HTTP/1.1 200 OK", "1.5"};
  return o;
}

void BM_HttpPump(benchmark::State& state) {
  const auto inFlight = static_cast<int>(state.range(0));
  TestTlsServer server(ServerOptions(TestTlsServer::Behaviour::kReadRequestAndStall));
  HttpClient client;
  std::vector<engine::Pending<engine::net::HttpResponse>> replies;
  for (int i = 0; i < inFlight; ++i) replies.push_back(client.Get(server.Url("/wait?"), std::make_unique<AcceptAll>()));
  // Every request is sent and waits for its answer before timing starts.
  while (static_cast<int>(server.targets().size()) < inFlight) client.Pump();
  for (auto _ : state) client.Pump();
  state.counters["inFlight"] = static_cast<double>(client.inFlight());
}
BENCHMARK(BM_HttpPump)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

// pinned: the game's check; otherwise one that accepts any certificate, the
// floor the check's cost is read against.
void RoundTrip(HttpClient& client, const std::string& url, bool pinned = true) {
  auto reply = client.Get(url, pinned ? PinnedCheck() : std::make_unique<AcceptAll>());
  while (!reply.ready()) client.Pump();
  benchmark::DoNotOptimize(reply.value().body.size());
}

void BM_HttpRoundTripNewConnection(benchmark::State& state) {
  TestTlsServer server(ServerOptions(TestTlsServer::Behaviour::kAnswer));
  const std::string url = server.Url("/Lunadrift/getVersion.php?");
  for (auto _ : state) {
    HttpClient client;  // a fresh client has no connection to reuse: TCP and TLS handshake each time
    RoundTrip(client, url);
  }
}
BENCHMARK(BM_HttpRoundTripNewConnection)->Unit(benchmark::kMillisecond);

void BM_HttpRoundTripReusedConnection(benchmark::State& state) {
  TestTlsServer server(ServerOptions(TestTlsServer::Behaviour::kAnswer));
  const std::string url = server.Url("/Lunadrift/getVersion.php?");
  const bool pinned = state.range(0) != 0;
  HttpClient client;
  RoundTrip(client, url, pinned);  // opens the connection
  for (auto _ : state) RoundTrip(client, url, pinned);
  state.counters["connections"] = server.connections();
  state.SetLabel(pinned ? "pinned key" : "any certificate");
}
BENCHMARK(BM_HttpRoundTripReusedConnection)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The pinned check of one request on a connection whose certificate an
// earlier request saw: a fresh handler, as every request gets.
void BM_HttpPinCheckSeenCertificate(benchmark::State& state) {
  const std::vector<std::uint8_t> der = tls::Der(tls::MakeCert(tls::RsaKey(0)));
  if (!PinnedCheck()->ValidateCertificate(der)) state.SkipWithError("the pin does not match");
  for (auto _ : state) benchmark::DoNotOptimize(PinnedCheck()->ValidateCertificate(der));
}
BENCHMARK(BM_HttpPinCheckSeenCertificate)->Unit(benchmark::kMicrosecond);

void BM_PingLoopback(benchmark::State& state) {
  engine::net::RealNetwork network;
  for (auto _ : state) {
    auto reply = network.Ping("127.0.0.1");
    while (!reply.ready()) network.Pump();
    benchmark::DoNotOptimize(engine::net::RoundTripMs(reply.value()));
  }
  state.SetLabel(std::string(engine::net::PingMechanismName(network.PingMechanismFor("127.0.0.1"))));
}
BENCHMARK(BM_PingLoopback)->Unit(benchmark::kMicrosecond);

}  // namespace
