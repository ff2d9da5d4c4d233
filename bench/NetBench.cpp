// The network layer's cost to a frame: pumping the HTTP client with nothing
// and with 8 requests in flight, and a request's round trip against a
// loopback TLS server, on a new connection and on a reused one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/net/RealNetwork.h"
#include "tests/support/TestTlsServer.h"

namespace {

using engine::net::HttpClient;
using testsupport::TestTlsServer;
namespace tls = testsupport::tls;

struct AcceptAll : engine::net::CertificateHandler {
  bool ValidateCertificate(std::span<const std::uint8_t> der) override { return !der.empty(); }
};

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

void RoundTrip(HttpClient& client, const std::string& url) {
  auto reply = client.Get(url, std::make_unique<AcceptAll>());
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
  HttpClient client;
  RoundTrip(client, url);  // opens the connection
  for (auto _ : state) RoundTrip(client, url);
  state.counters["connections"] = server.connections();
}
BENCHMARK(BM_HttpRoundTripReusedConnection)->Unit(benchmark::kMicrosecond);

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
