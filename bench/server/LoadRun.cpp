// lunadrift-server-load: a bounded load run against a score server on
// loopback, with keep-alive HTTPS clients that sign their requests like the
// game (protocol::BuildQuery).
//
//   lunadrift-server-load --port P --secrets FILE --mode MODE [--clients N] [--seconds S]
//
// MODE: setup (registers the load users and gives each a score), getVersion,
// updateScore, ranks, page (one endpoint, as fast as the clients go), or
// mixed (uploads, ranks, pages and usernames; afterwards every client checks
// that its acknowledged uploads that must still be kept are there).
// Prints one line: requests, requests per second, latency p50/p99, answers
// other than 200, 5xx answers, lost uploads.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Query.h"
#include "protocol/Secrets.h"
#include "protocol/TextForms.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using protocol::Endpoint;
using Clock = std::chrono::steady_clock;

// Puts a score server under load from a set of client threads and sums up what they saw in one
// line. Each thread runs Client with a Connection and counters of its own, and touches the shared
// Totals once, at its end, so the lock never disturbs a timed call. The main thread fixes a common
// end time, starts the threads, joins them and only then reads Totals, which is why it needs no
// lock there. The exit status is 0 without 5xx answers and lost uploads, 1 with either, and 2 for
// unusable options; transport failures alone leave it at 0.
struct Options {
  int port = 0;
  std::string secretsPath;
  std::string mode = "getVersion";
  int clients = 16;
  double seconds = 10;
};

struct Totals {
  std::mutex mutex;
  // One entry per timed call, failed ones included; unordered until the main thread sorts it for
  // the percentiles.
  std::vector<double> latenciesUs;
  long long requests = 0;
  long long non200 = 0;
  long long serverErrors = 0;
  // Calls that ended without an answer; a failed first attempt that the retry made good is not
  // counted here.
  long long connectionErrors = 0;
  long long lost = 0;
};

// One blocking keep-alive TLS connection, owned by a single thread. It is opened lazily by the
// first Get, so that call also pays for the connect and the handshake.
class Connection {
 public:
  Connection(net::ssl::context& tls, int port) : tls_(tls), port_(port) { Reset(); }

  // The status and body, or nullopt on a transport failure (reconnects next
  // time).
  std::optional<std::pair<int, std::string>> Get(const std::string& target) {
    // A failed write or read gets a second attempt, a failed connect none. The retry sends the
    // same target again, so the server may see one request twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!connected_ && !Connect()) return std::nullopt;
      http::request<http::empty_body> req{http::verb::get, target, 11};
      req.set(http::field::host, "127.0.0.1");
      beast::error_code ec;
      http::write(*stream_, req, ec);
      http::response<http::string_body> res;
      if (!ec) http::read(*stream_, buffer_, res, ec);
      if (!ec) {
        // The server will close this connection, so it is dropped now; otherwise the next Get
        // would waste its first attempt on it.
        if (!res.keep_alive()) Reset();
        return std::make_pair(static_cast<int>(res.result_int()), std::move(res.body()));
      }
      Reset();  // a closed keep-alive connection: try once on a new one
    }
    return std::nullopt;
  }

 private:
  bool Connect() {
    beast::error_code ec;
    beast::get_lowest_layer(*stream_).connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)), ec);
    // The handshake runs only on a connected socket, so ec keeps the first failure.
    if (!ec) stream_->handshake(net::ssl::stream_base::client, ec);
    connected_ = !ec;
    if (ec) Reset();
    return connected_;
  }
  // A used TLS stream cannot do a second handshake, so a new one replaces it. The buffer is
  // emptied too, as leftover bytes belong to the old connection.
  void Reset() {
    if (stream_) beast::get_lowest_layer(*stream_).close();
    stream_ = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(io_, tls_);
    buffer_.clear();
    connected_ = false;
  }

  // Declared before stream_, so it is destroyed after the socket that uses it.
  net::io_context io_;
  net::ssl::context& tls_;
  std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> stream_;
  int port_;
  // Kept between calls because a read may take in more bytes than one response needs.
  beast::flat_buffer buffer_;
  bool connected_ = false;
};

std::string Target(const protocol::Secrets& secrets, Endpoint e, const std::vector<std::string>& values) {
  const auto& info = protocol::Info(e);
  return std::string(info.path) + "?" + protocol::BuildQuery(info, values, secrets.For(e));
}

// The name depends on the number alone, so a setup run and a later run share users: client 7 is
// loadcat00007. With ids below 1024 the name takes 12 characters and fits the array.
std::string LoadUser(int client) {
  char name[16];
  std::snprintf(name, sizeof name, "loadcat%05d", client);
  return name;
}

void Client(int id, const Options& o, const protocol::Secrets& secrets, net::ssl::context& tls,
            Clock::time_point end, Totals& totals) {
  Connection c(tls, o.port);
  std::vector<double> latencies;
  long long requests = 0, non200 = 0, serverErrors = 0, connectionErrors = 0, lost = 0;
  const std::string user = LoadUser(id);
  std::vector<double> acknowledged;
  long long step = 0;
  // Times one request, including any reconnect and retry. The body comes back whatever the status,
  // and a 5xx answer counts in both non200 and serverErrors.
  auto call = [&](const std::string& target) -> std::optional<std::string> {
    const auto t0 = Clock::now();
    auto answer = c.Get(target);
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    ++requests;
    if (!answer) {
      ++connectionErrors;
      return std::nullopt;
    }
    if (answer->first != 200) ++non200;
    if (answer->first >= 500) ++serverErrors;
    return answer->second;
  };
  // Setup makes two calls per client and ignores the end time; client 7 gets the score 1007.
  if (o.mode == "setup") {
    call(Target(secrets, Endpoint::kUsersList, {user, ""}));
    call(Target(secrets, Endpoint::kUpdateScore, {user, protocol::FormatDouble(1000 + id)}));
  } else {
    // The time is checked only between requests, so the last one may finish after the end.
    while (Clock::now() < end) {
      ++step;
      // Rises with every step and stays apart from other clients' scores for the first million
      // steps: client 3 at step 8 has 3000008.
      const double score = static_cast<double>(id) * 1'000'000 + static_cast<double>(step);
      std::string target;
      if (o.mode == "getVersion") {
        target = Target(secrets, Endpoint::kGetVersion, {});
      } else if (o.mode == "ranks") {
        target = Target(secrets, Endpoint::kGetLeaderboardRanks, {"1000", protocol::FormatDouble(1000 + id), user});
      } else if (o.mode == "page") {
        target = Target(secrets, Endpoint::kGetLeaderboardScoresByPage, {protocol::FormatInt((step * 10) % 200)});
      } else if (o.mode == "updateScore" || step % 4 == 0) {
        // In the mixed load every fourth step uploads. Only an upload answered with "1" is
        // remembered for the final check, and continue skips the shared call below.
        target = Target(secrets, Endpoint::kUpdateScore, {user, protocol::FormatDouble(score)});
        if (auto body = call(target); body && *body == "1") acknowledged.push_back(score);
        continue;
      } else if (step % 4 == 1) {
        // In the mixed load, score - 1 is the upload of the step before: step 5 asks about the
        // score sent at step 4. Step 1 has no upload before it.
        target = Target(secrets, Endpoint::kGetLeaderboardRanks,
                        {protocol::FormatDouble(score - 1), protocol::FormatDouble(score - 1), user});
      } else if (step % 4 == 2) {
        target = Target(secrets, Endpoint::kGetLeaderboardScoresByPage, {protocol::FormatInt((step * 10) % 500)});
      } else {
        target = Target(secrets, Endpoint::kUsersList, {user, user});
      }
      call(target);
    }
    if (o.mode == "mixed") {
      // Scores only grow, so the last ten acknowledged are the ten kept.
      std::sort(acknowledged.begin(), acknowledged.end());
      // With 25 acknowledged uploads this checks indices 15 to 24; with fewer than ten, all of
      // them.
      const std::size_t keep = std::min<std::size_t>(10, acknowledged.size());
      for (std::size_t i = acknowledged.size() - keep; i < acknowledged.size(); ++i) {
        // Calls Get directly, which keeps the check out of the latencies and the request count.
        auto body = c.Get(Target(secrets, Endpoint::kGetLeaderboardRankOneScore,
                                 {protocol::FormatDouble(acknowledged[i]), user}));
        // A check without any answer counts as lost too.
        if (!body || body->second == "-1") ++lost;
      }
    }
  }
  std::lock_guard lock(totals.mutex);
  totals.latenciesUs.insert(totals.latenciesUs.end(), latencies.begin(), latencies.end());
  totals.requests += requests;
  totals.non200 += non200;
  totals.serverErrors += serverErrors;
  totals.connectionErrors += connectionErrors;
  totals.lost += lost;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--port") o.port = std::stoi(value);
    else if (key == "--secrets") o.secretsPath = value;
    else if (key == "--mode") o.mode = value;
    else if (key == "--clients") o.clients = std::stoi(value);
    else if (key == "--seconds") o.seconds = std::stod(value);
    else {
      std::fprintf(stderr, "unknown option %s\n", key.c_str());
      return 2;
    }
  }
  // Bounded: at most 10 minutes and 1024 clients, whatever was asked.
  o.seconds = std::clamp(o.seconds, 0.1, 600.0);
  o.clients = std::clamp(o.clients, 1, 1024);
  auto secrets = protocol::LoadSecretsFile(o.secretsPath);
  // Port 0 is the default and so means that none was given.
  if (o.port <= 0 || !secrets) {
    std::fprintf(stderr, "usage: lunadrift-server-load --port P --secrets FILE --mode MODE [--clients N] [--seconds S]\n");
    return 2;
  }
  net::ssl::context tls(net::ssl::context::tls_client);
  tls.set_verify_mode(net::ssl::verify_none);  // loopback load only; the tests verify the certificate

  Totals totals;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  std::vector<std::thread> threads;
  for (int id = 0; id < o.clients; ++id) {
    // A thread copies its arguments unless they are wrapped; Totals holds a mutex and cannot be
    // copied. The referenced objects outlive the threads because of the joins below.
    threads.emplace_back(Client, id, std::cref(o), std::cref(secrets.value()), std::ref(tls), end, std::ref(totals));
  }
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::sort(totals.latenciesUs.begin(), totals.latenciesUs.end());
  // Needs the sorted list and rounds the index down: of 200 latencies, p50 is index 99 and p99
  // index 197. The empty case comes first because size() - 1 would wrap around.
  auto pct = [&](double p) {
    return totals.latenciesUs.empty() ? 0.0
                                      : totals.latenciesUs[static_cast<std::size_t>(p * static_cast<double>(
                                                                                         totals.latenciesUs.size() - 1))];
  };
  std::printf(
      "%-12s clients=%d seconds=%.1f requests=%lld rps=%.0f p50_us=%.0f p99_us=%.0f non200=%lld 5xx=%lld "
      "conn_errors=%lld lost=%lld\n",
      o.mode.c_str(), o.clients, elapsed, totals.requests, static_cast<double>(totals.requests) / elapsed, pct(0.5),
      pct(0.99), totals.non200, totals.serverErrors, totals.connectionErrors, totals.lost);
  return totals.serverErrors == 0 && totals.lost == 0 ? 0 : 1;
}
