// lunadrift-server-load: a bounded load run against score servers on
// loopback, by the load client the load tests use (tests/support/LoadDriver):
// keep-alive HTTPS clients that trust the servers' certificate and sign their
// requests like the game.
//
//   lunadrift-server-load --port P [--port P2 ...] --secrets FILE --cert FILE --mode MODE
//                         [--clients N] [--seconds S] [--keys FILE]
//
// MODE: setup (registers the load users and gives each a score), getVersion,
// updateScore, ranks, page (one endpoint, as fast as the clients go), or
// mixed (uploads, ranks, pages, usernames and backups; afterwards every
// client asks whether its acknowledged uploads that must still be kept are
// there). --keys keeps the users' account keys between runs (setup, then the
// timed runs, each a process of its own). Prints one line of figures and the lost uploads; exits 1 when any
// answer was a 5xx, any request hung or any upload was lost.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/TextForms.h"
#include "tests/support/LoadDriver.h"

namespace {

constexpr const char* kUsage =
    "usage: lunadrift-server-load --port P [--port P ...] --secrets FILE --cert FILE --mode MODE "
    "[--clients N] [--seconds S] [--keys FILE]\n";

bool ParseNumber(const std::string& text, double low, double high, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !(v >= low && v <= high)) return false;
  out = v;
  return true;
}

// Scores only grow, so each client's ten highest acknowledged uploads must
// be kept; one the server does not find is lost.
long long LostUploads(const testsupport::LoadOptions& options, const testsupport::LoadFigures& figures) {
  testsupport::GameConnection connection(options.certificate, options.secretsFile);
  long long lost = 0;
  for (const testsupport::LoadClient& client : figures.clients) {
    std::vector<double> scores = client.acknowledged;
    std::sort(scores.begin(), scores.end());
    const std::size_t keep = std::min<std::size_t>(10, scores.size());
    for (std::size_t i = scores.size() - keep; i < scores.size(); ++i) {
      const std::string answer = connection.Call(options.ports.front(), protocol::Endpoint::kGetLeaderboardRankOneScore,
                                                 {protocol::FormatDouble(scores[i]), client.user});
      if (answer == "-1" || answer.starts_with("<")) ++lost;
    }
  }
  return lost;
}

}  // namespace

int main(int argc, char** argv) {
  testsupport::LoadOptions options;
  options.mode = "getVersion";
  options.clients = 16;
  for (int i = 1; i < argc; i += 2) {
    const std::string key = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "lunadrift-server-load: %s needs a value\n%s", key.c_str(), kUsage);
      return 2;
    }
    const std::string value = argv[i + 1];
    double number = 0;
    // Bounded: at most 10 minutes and 1024 clients.
    if (key == "--port" && ParseNumber(value, 1, 65535, number)) {
      options.ports.push_back(static_cast<int>(number));
    } else if (key == "--secrets") {
      options.secretsFile = value;
    } else if (key == "--cert") {
      options.certificate = value;
    } else if (key == "--mode" && testsupport::KnownLoadMode(value)) {
      options.mode = value;
    } else if (key == "--clients" && ParseNumber(value, 1, 1024, number)) {
      options.clients = static_cast<int>(number);
    } else if (key == "--seconds" && ParseNumber(value, 0.1, 600, number)) {
      options.seconds = number;
    } else if (key == "--keys") {
      options.keysFile = value;
    } else {
      std::fprintf(stderr, "lunadrift-server-load: bad option %s %s\n%s", key.c_str(), value.c_str(), kUsage);
      return 2;
    }
  }
  if (options.ports.empty() || options.secretsFile.empty() || options.certificate.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  const testsupport::LoadFigures figures = testsupport::RunLoad(options);
  if (options.mode == "setup") {
    std::printf("setup: %d clients registered\n", options.clients);
    return 0;
  }
  if (figures.clients.empty()) {
    std::fprintf(stderr, "lunadrift-server-load: no load ran (is %s a secrets file?)\n",
                 options.secretsFile.c_str());
    return 1;
  }
  const long long lost = options.mode == "mixed" ? LostUploads(options, figures) : 0;
  std::printf("%s lost=%lld\n", figures.Line(options.mode).c_str(), lost);
  return figures.serverErrors == 0 && figures.hangs == 0 && lost == 0 ? 0 : 1;
}
