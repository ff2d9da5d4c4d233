/*
 * Drives a score server over HTTPS, either with many simulated players at once or with single
 * calls from a test. RunLoad gives each Client a thread of its own, first to register and then to
 * send requests until a common end time; each Client then adds its counts and latencies to a
 * shared Totals, from which the percentiles are taken. GameConnection makes one call at a time and
 * returns the answer as text. Both build signed queries, send them through Connection and let
 * AccountKeys learn new keys from the answers.
 */
#include "tests/support/LoadDriver.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "protocol/Query.h"
#include "protocol/Secrets.h"
#include "protocol/TextForms.h"

namespace testsupport {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using protocol::Endpoint;
using Clock = std::chrono::steady_clock;

// kConnectionFailed is still a 200 answer, told apart by its body. kTransport and kHang mean that
// no complete HTTP answer came: the first on an error, the second when the deadline passed.
enum class Outcome { kAnswered, kConnectionFailed, kForbidden, kServerError, kOtherStatus, kTransport, kHang };

struct Exchange {
  Outcome outcome = Outcome::kTransport;
  std::string body;
};

// One keep-alive HTTPS connection driven by its own io_context, so that
// every step has a deadline (the blocking calls of Asio have none).
class Connection {
 public:
  Connection(net::ssl::context& tls, std::chrono::milliseconds deadline) : tls_(tls), deadline_(deadline) {}

  // Connects only when no stream is open, so calls to the same port reuse one TLS session. The
  // handlers write to locals by reference, which holds because Run returns only after they have
  // finished.
  Exchange Get(int port, const std::string& target) {
    if (port != port_) Reset();
    port_ = port;
    beast::error_code ec;
    if (!stream_) {
      stream_ = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(io_, tls_);
      auto& tcpStream = beast::get_lowest_layer(*stream_);
      // One deadline covers the TCP connect and the TLS handshake together.
      tcpStream.expires_after(deadline_);
      tcpStream.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
                              [&](beast::error_code e) {
                                if (e) {
                                  ec = e;
                                  return;
                                }
                                stream_->async_handshake(net::ssl::stream_base::client,
                                                         [&](beast::error_code e2) { ec = e2; });
                              });
      Run();
      if (ec) return Failed(ec);
    }
    // 11 is HTTP/1.1, where a connection stays open unless one side says otherwise.
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, "127.0.0.1");
    http::response<http::string_body> response;
    // Set anew for each request, or the time left from the connect or the previous request would
    // apply. It covers the write and the read together.
    beast::get_lowest_layer(*stream_).expires_after(deadline_);
    http::async_write(*stream_, request, [&](beast::error_code e, std::size_t) {
      if (e) {
        ec = e;
        return;
      }
      http::async_read(*stream_, buffer_, response, [&](beast::error_code e2, std::size_t) { ec = e2; });
    });
    Run();
    if (ec) return Failed(ec);
    // The server is about to close, so the next Get has to open a new stream rather than fail on
    // this one.
    if (!response.keep_alive()) Reset();
    Exchange x;
    x.body = std::move(response.body());
    const int status = static_cast<int>(response.result_int());
    if (status >= 500) {
      x.outcome = Outcome::kServerError;
    } else if (status == 403) {
      x.outcome = Outcome::kForbidden;
    } else if (status != 200) {
      x.outcome = Outcome::kOtherStatus;
    } else {
      // A 200 alone is not a success: the body can still report a failed connection, which is
      // counted apart.
      x.outcome = x.body.find("Connection failed") != std::string::npos ? Outcome::kConnectionFailed
                                                                         : Outcome::kAnswered;
    }
    return x;
  }

 private:
  void Run() {
    // run() leaves the context stopped once it is out of work, and without restart() the next
    // run() would return at once with its handlers not called.
    io_.restart();
    io_.run();
  }
  // Drops the stream after any error, since a half-sent request or half-read answer would put the
  // next exchange out of step.
  Exchange Failed(const beast::error_code& ec) {
    Reset();
    return Exchange{ec == beast::error::timeout ? Outcome::kHang : Outcome::kTransport, std::string()};
  }
  void Reset() {
    if (stream_) {
      beast::error_code ignored;
      beast::get_lowest_layer(*stream_).socket().close(ignored);
    }
    stream_.reset();
    // Bytes left over from the old connection would otherwise be parsed as the start of the next
    // answer.
    buffer_.clear();
  }

  // Declared before stream_, so it is destroyed after the stream that runs on it.
  net::io_context io_;
  net::ssl::context& tls_;
  std::chrono::milliseconds deadline_;
  std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> stream_;
  beast::flat_buffer buffer_;
  int port_ = 0;
};

// A TLS client context that trusts the servers' certificate as is.
net::ssl::context Trusting(const std::filesystem::path& certificate) {
  net::ssl::context tls(net::ssl::context::tls_client);
  tls.load_verify_file(certificate.string());
  tls.set_verify_mode(net::ssl::verify_peer);
  return tls;
}

// Filled by the client threads under `mutex`. The latencies are pooled because percentiles cannot
// be worked out from each client's own percentiles.
struct Totals {
  std::mutex mutex;
  LoadFigures figures;
  std::vector<double> latencies;
};

// One simulated player with its own connection, keys and random numbers. It has no lock of its
// own: one thread at a time may use it, first for Register, then for Run and Report.
class Client {
 public:
  // The id decides where a client starts and what it draws: with three ports, clients 0, 3 and 6
  // begin at the first one, and the same id gives the same random sequence in every run.
  Client(int id, const LoadOptions& options, const protocol::Secrets& secrets)
      : id_(id), options_(options), secrets_(secrets), tls_(Trusting(options.certificate)),
        conn_(tls_, std::chrono::milliseconds(options.hangMs)),
        instance_(static_cast<std::size_t>(id) % options.ports.size()), rng_(static_cast<unsigned>(id)) {
    log_.user = LoadUser(options.userPrefix, id);
    // A user an earlier run registered signs with the key it got then.
    if (const std::string key = AccountKeys::Shared()->KeyOf(log_.user); !key.empty()) keys_.Set(log_.user, key);
  }

  // Tries up to three times; after a transport error or a hang, Call has already moved on to the
  // next instance. The key that Call learnt is copied to the shared set, where RunLoad finds it
  // for the keys file and a later Client for the same user picks it up.
  void Register() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const Exchange x = Call(Endpoint::kUsersList, {log_.user, ""});
      if (x.outcome == Outcome::kAnswered) break;
    }
    log_.accountKey = keys_.KeyOf(log_.user);
    if (!log_.accountKey.empty()) AccountKeys::Shared()->Set(log_.user, log_.accountKey);
    // A score inside a board of 0 to 20,000 (the benchmarks' boards).
    if (options_.mode != "mixed") Upload(1000 + id_, true);
  }

  // Sends the mode's requests until `end`, which is checked only between requests, so the last one
  // may finish after it. The acknowledged scores from Register are kept on purpose: Last and Best
  // build queries from them.
  void Run(Clock::time_point end) {
    // Registration is not part of the figures.
    requests_ = 0;
    counts_.clear();
    latencies_.clear();
    long long step = 0;
    if (options_.mode == "ranks") {
      // Taken once, so every request asks about the same score.
      const std::string mine = Last();
      while (Clock::now() < end) Call(Endpoint::kGetLeaderboardRanks, {mine, mine, log_.user});
      return;
    }
    if (options_.mode == "getVersion") {
      while (Clock::now() < end) Call(Endpoint::kGetVersion, {});
      return;
    }
    if (options_.mode == "updateScore") {
      while (Clock::now() < end) Upload(++step);
      return;
    }
    if (options_.mode == "top") {
      // The top hundred, where the leaderboard screen opens.
      while (Clock::now() < end) {
        // Offsets 0, 10, up to 90: a draw of 37 gives 7 and then 70.
        Call(Endpoint::kGetLeaderboardScoresByPage, {protocol::FormatInt(static_cast<long long>(rng_() % 10 * 10))});
      }
      return;
    }
    if (options_.mode.starts_with("web")) {
      // The public pages, as browsers ask for them: the first pages of the
      // all-time board, of this week's, or the JSON of the all-time board.
      const char* base = options_.mode == "webWeek"  ? "/leaderboard/week?page="
                         : options_.mode == "webApi" ? "/api/v1/leaderboard?page="
                                                     : "/leaderboard?page=";
      while (Clock::now() < end) Fetch(base + std::to_string(rng_() % 4 + 1));
      return;
    }
    if (options_.mode == "page") {
      // Anywhere on the board: the first page says how many there are.
      const Exchange first = Call(Endpoint::kGetLeaderboardScoresByPage, {"0"});
      // atoll reads the number the body starts with and gives 0 for an empty or non-numeric body;
      // at least 1 keeps the modulo below from dividing by zero.
      const long long total = std::max(1LL, std::atoll(first.body.c_str()));
      while (Clock::now() < end) {
        Call(Endpoint::kGetLeaderboardScoresByPage, {protocol::FormatInt(static_cast<long long>(rng_() % total))});
      }
      return;
    }
    while (Clock::now() < end) {
      ++step;
      // The mix repeats every eight steps: two uploads, two pages, and one each of ranks, user
      // list, rank-one score and backup. Uploads fall on steps 4, 8, 12 and so on, so the first
      // queries go out before this client has a score from the mix.
      switch (step % 8) {
        case 0:
        case 4: Upload(step); break;
        case 1: {
          const std::string high = protocol::FormatDouble(Best());
          Call(Endpoint::kGetLeaderboardRanks, {Last(), high, log_.user});
          break;
        }
        case 2:
        case 6:
          Call(Endpoint::kGetLeaderboardScoresByPage, {protocol::FormatInt(static_cast<long long>(rng_() % 2000))});
          break;
        case 3: Call(Endpoint::kUsersList, {log_.user, log_.user}); break;
        case 5: Call(Endpoint::kGetLeaderboardRankOneScore, {Last(), log_.user}); break;
        default: Backup(step); break;
      }
    }
  }

  // Moves log_ out, so it has to be the client's last call.
  void Report(Totals& totals) {
    std::lock_guard lock(totals.mutex);
    LoadFigures& f = totals.figures;
    f.requests += requests_;
    f.answered += counts_[Outcome::kAnswered];
    f.connectionFailed += counts_[Outcome::kConnectionFailed];
    f.forbidden += counts_[Outcome::kForbidden];
    f.serverErrors += counts_[Outcome::kServerError];
    f.otherStatus += counts_[Outcome::kOtherStatus];
    f.transportErrors += counts_[Outcome::kTransport];
    f.hangs += counts_[Outcome::kHang];
    totals.latencies.insert(totals.latencies.end(), latencies_.begin(), latencies_.end());
    f.clients.push_back(std::move(log_));
  }

 private:
  // Builds the signed target, sends it and records the outcome. The measured time includes a new
  // connection and handshake when one was needed. A non-zero clockMs replaces the system clock for
  // signing, and keys are learnt only from answered calls, since other bodies hold no reply to
  // parse.
  Exchange Call(Endpoint e, const std::vector<std::string>& values) {
    const auto& info = protocol::Info(e);
    const std::string target = std::string(info.path) + "?" + protocol::BuildQuery(info, values, secrets_.For(e)) +
                               keys_.SignatureQuery(e, values, options_.clockMs != 0 ? options_.clockMs : AccountKeys::SystemMs());
    const auto t0 = Clock::now();
    Exchange x = conn_.Get(options_.ports[instance_], target);
    if (x.outcome == Outcome::kAnswered) keys_.Learn(e, values, x.body);
    latencies_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    ++requests_;
    ++counts_[x.outcome];
    // An instance that cannot be reached: the next one, as a load balancer
    // would send the client.
    if (x.outcome == Outcome::kTransport || x.outcome == Outcome::kHang) {
      // With ports A, B and C, a client failing on C goes on to A; with a single port it stays
      // where it is.
      instance_ = (instance_ + 1) % options_.ports.size();
    }
    return x;
  }

  // For the public pages: no secret, no signature and no keys to learn. Unlike Call it stays on
  // its instance after a failure.
  Exchange Fetch(const std::string& target) {
    const auto t0 = Clock::now();
    Exchange x = conn_.Get(options_.ports[instance_], target);
    latencies_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    ++requests_;
    ++counts_[x.outcome];
    return x;
  }

  // Scores only grow, so every acknowledged upload enters the ten best.
  void Upload(long long step, bool asScore = false) {
    const double score =
        asScore ? static_cast<double>(step) : static_cast<double>(id_) * 1'000'000 + static_cast<double>(step);
    const Exchange x = Call(Endpoint::kUpdateScore, {log_.user, protocol::FormatDouble(score)});
    if (x.outcome == Outcome::kAnswered && x.body == "1") {
      log_.acknowledged.push_back(score);
      log_.acknowledgedAt.push_back(Clock::now());
    }
  }

  // The mixed mode comes here on steps 7, 15, 23 and so on. Of these 7, 71 and 135 are manual, one
  // backup in eight; the others carry one more value ahead of the flags.
  void Backup(long long step) {
    std::vector<std::string> v = {log_.user, "1.0", "3", protocol::FormatDouble(Best()), "250", "1"};
    const bool manual = step % 64 == 7;  // an export a day at most: mostly "-1"
    if (!manual) v.emplace_back(protocol::kOperatingSysValue);
    // Twenty flags, of which every third is set: 0, 3, up to 18, seven in all.
    for (int i = 0; i < 20; ++i) v.push_back(protocol::FlagText(i % 3 == 0));
    Call(manual ? Endpoint::kManualBackups : Endpoint::kAutomaticBackups, v);
  }

  // The latest acknowledged score as query text, or "0" before the first one.
  std::string Last() const {
    return log_.acknowledged.empty() ? std::string("0") : protocol::FormatDouble(log_.acknowledged.back());
  }
  double Best() const { return log_.acknowledged.empty() ? 0 : log_.acknowledged.back(); }

  int id_;
  // This and the secrets are references, so RunLoad has to keep both alive until its threads are
  // joined.
  const LoadOptions& options_;
  const protocol::Secrets& secrets_;
  AccountKeys keys_;
  net::ssl::context tls_;  // a client's own: as separate as the players' phones
  Connection conn_;
  std::size_t instance_;
  std::minstd_rand rng_;
  LoadClient log_;
  long long requests_ = 0;
  std::map<Outcome, long long> counts_;
  std::vector<double> latencies_;
};

}  // namespace

// `tls` stands before `conn`, which keeps a reference to it. The keys are the process-wide set
// until UseKeys replaces them.
struct GameConnection::Impl {
  explicit Impl(const std::filesystem::path& certificate)
      : tls(Trusting(certificate)), conn(tls, std::chrono::milliseconds(60'000)) {}
  net::ssl::context tls;
  Connection conn;
  protocol::Secrets secrets;
  std::shared_ptr<AccountKeys> keys = AccountKeys::Shared();
  std::function<std::int64_t()> clock = &AccountKeys::SystemMs;
};

GameConnection::GameConnection(const std::filesystem::path& certificate, const std::filesystem::path& secretsFile)
    : impl_(std::make_unique<Impl>(certificate)) {
  // When the file cannot be loaded the secrets stay default-constructed and no error is raised
  // here.
  if (auto secrets = protocol::LoadSecretsFile(secretsFile)) impl_->secrets = secrets.value();
}

GameConnection::~GameConnection() = default;

// Must not be null: Call and keys() dereference the pointer unchecked.
void GameConnection::UseKeys(std::shared_ptr<AccountKeys> keys) { impl_->keys = std::move(keys); }

AccountKeys& GameConnection::keys() { return *impl_->keys; }

void GameConnection::SetClock(std::function<std::int64_t()> unixMs) { impl_->clock = std::move(unixMs); }

// Returns the body for a 200 answer, "Connection failed" included, and a text in angle brackets
// for everything else, so a test can compare strings without handling errors apart.
std::string GameConnection::Call(int port, protocol::Endpoint endpoint, const std::vector<std::string>& values) {
  const auto& info = protocol::Info(endpoint);
  const std::string target = std::string(info.path) + "?" +
                             protocol::BuildQuery(info, values, impl_->secrets.For(endpoint)) +
                             impl_->keys->SignatureQuery(endpoint, values, impl_->clock());
  const Exchange x = impl_->conn.Get(port, target);
  if (x.outcome == Outcome::kAnswered) impl_->keys->Learn(endpoint, values, x.body);
  switch (x.outcome) {
    case Outcome::kAnswered:
    case Outcome::kConnectionFailed: return x.body;
    case Outcome::kTransport: return "<transport error>";
    case Outcome::kHang: return "<no answer>";
    // Covers 403, 5xx and other statuses; the text holds the answer's body, not the status number.
    default: return "<status " + x.body + ">";
  }
}

// Padded to five digits, so 42 becomes the prefix followed by 00042. Up to 99999 the names
// therefore sort in the order of the ids.
std::string LoadUser(const std::string& prefix, int i) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05d", i);
  return prefix + digits;
}

std::string LoadFigures::Line(const std::string& name) const {
  // snprintf cuts a longer line at 511 characters instead of overrunning the buffer.
  char text[512];
  std::snprintf(text, sizeof text,
                "%s: clients=%zu seconds=%.1f requests=%lld rps=%.0f p50_us=%.0f p99_us=%.0f answered=%lld "
                "connection_failed=%lld 403=%lld 5xx=%lld other=%lld transport_errors=%lld hangs=%lld",
                name.c_str(), clients.size(), seconds, requests, rps(), p50Us, p99Us, answered, connectionFailed,
                forbidden, serverErrors, otherStatus, transportErrors, hangs);
  return text;
}

// RunLoad turns away other names, because Client::Run would take an unknown mode for the mixed
// one.
bool KnownLoadMode(const std::string& mode) {
  for (const char* known :
       {"mixed", "ranks", "page", "top", "getVersion", "updateScore", "setup", "webBoard", "webWeek", "webApi"}) {
    if (mode == known) return true;
  }
  return false;
}

// Loads the keys, registers all clients, saves the keys, then runs the timed part. Missing
// secrets, an empty port list or an unknown mode gives empty figures with no requests sent, so a
// caller has to look at the counts to notice.
LoadFigures RunLoad(const LoadOptions& options) {
  auto secrets = protocol::LoadSecretsFile(options.secretsFile);
  if (!secrets || options.ports.empty() || !KnownLoadMode(options.mode)) return LoadFigures{};
  // Starts with everything in the file, so that rewriting it keeps the keys of users who take no
  // part in this run.
  std::map<std::string, std::string> keptKeys;
  if (!options.keysFile.empty()) {
    std::ifstream in(options.keysFile);
    for (std::string name, key; in >> name >> key;) {
      keptKeys[name] = key;
      AccountKeys::Shared()->Set(name, key);
    }
  }
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < options.clients; ++i) {
    // Made after the file's keys are in the shared set, because the constructor copies its user's
    // key from there. Client holds references and a live connection, so it stays at one address
    // behind a unique_ptr.
    clients.push_back(std::make_unique<Client>(i, options, secrets.value()));
  }
  Totals totals;
  std::vector<std::thread> threads;
  // Registration first, all at once, outside the timed part.
  for (auto& c : clients) threads.emplace_back([&c] { c->Register(); });
  for (auto& t : threads) t.join();
  threads.clear();
  if (!options.keysFile.empty()) {
    for (int i = 0; i < options.clients; ++i) {
      const std::string name = LoadUser(options.userPrefix, i);
      if (const std::string key = AccountKeys::Shared()->KeyOf(name); !key.empty()) keptKeys[name] = key;
    }
    std::ofstream out(options.keysFile, std::ios::trunc);
    for (const auto& [name, key] : keptKeys) out << name << ' ' << key << '\n';
  }
  // "setup" only registers the users and saves their keys; its empty figures are not a failure.
  if (options.mode == "setup") return LoadFigures{};
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
  for (auto& c : clients) {
    // `c` refers to an element of the vector, which must not grow while the threads run.
    threads.emplace_back([&c, end, &totals] {
      c->Run(end);
      c->Report(totals);
    });
  }
  for (auto& t : threads) t.join();
  LoadFigures figures = std::move(totals.figures);
  // Measured after the joins, so it includes requests that ran past `end` and the rate is not
  // overstated.
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  auto& lat = totals.latencies;
  std::sort(lat.begin(), lat.end());
  if (!lat.empty()) {
    // The sorted list is indexed directly: with 200 latencies p50 is element 100 and p99 element
    // 198; with a single one both are that one.
    figures.p50Us = lat[lat.size() / 2];
    figures.p99Us = lat[std::min(lat.size() - 1, lat.size() * 99 / 100)];
  }
  // Clients report in the order they finish, which differs from run to run; sorting makes the
  // result's order stable.
  std::sort(figures.clients.begin(), figures.clients.end(),
            [](const LoadClient& a, const LoadClient& b) { return a.user < b.user; });
  return figures;
}

void RecordFigures(const std::string& line) {
  std::cout << "[ FIGURES  ] " << line << std::endl;
  // An unset and an empty variable both mean standard output only. The file is appended to, so
  // figures from several runs collect in it.
  if (const char* file = std::getenv("LUNADRIFT_LOAD_FIGURES"); file != nullptr && *file != '\0') {
    std::ofstream(file, std::ios::app) << line << "\n";
  }
}

bool FullLoadForm() {
  const char* form = std::getenv("LUNADRIFT_LOAD_FORM");
  return form != nullptr && std::string(form) == "full";
}

}  // namespace testsupport
