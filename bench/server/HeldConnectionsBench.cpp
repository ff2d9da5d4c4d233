// What held connections cost the score server, on loopback, against a
// server of its own (bounded: every part ends by itself):
//
//   memory: N idle TLS connections, each after one getVersion, spread over
//           loopback addresses so that no address passes its share; the
//           server's resident memory before and after, per connection;
//   flood:  one address (127.0.0.1) keeps N connections open that never
//           speak TLS, opening a new one whenever the server closes one,
//           while a normal client on 127.0.0.2 sends getVersion on a fresh
//           connection every 50 ms: its success rate and latency.
//
//   lunadrift-server-held-bench [--connections 5000] [--seconds 20] [--part memory|flood|all]
//
// LUNADRIFT_SERVER_EXE names another server binary to measure (an older
// build, for a before/after); the config uses only keys every version knows.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RawHttps.h"
#include "tests/support/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::IdleTlsConnection;
using testsupport::ResidentKiB;
using testsupport::ServerProcess;

struct Options {
  int connections = 5000;
  double seconds = 20;
  std::string part = "all";
};

int Connect(const char* local, int port, bool blocking) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, local, &a.sin_addr);
  sockaddr_in s{};
  s.sin_family = AF_INET;
  s.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &s.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      (connect(fd, reinterpret_cast<sockaddr*>(&s), sizeof s) != 0 && errno != EINPROGRESS)) {
    close(fd);
    return -1;
  }
  return fd;
}

void Memory(const Options& o) {
  ServerProcess server({{"max_connections", std::to_string(o.connections + 100)}, {"idle_timeout_ms", "600000"}});
  if (!server.Start()) {
    std::printf("the server did not start:\n%s\n", server.log().c_str());
    return;
  }
  // Warm the allocator and TLS once, as a running server has.
  { IdleTlsConnection warm(server.port(), "127.0.0.1"); }
  const long before = ResidentKiB(server.pid());
  std::vector<std::unique_ptr<IdleTlsConnection>> held;
  int failed = 0;
  for (int i = 0; i < o.connections; ++i) {
    held.push_back(std::make_unique<IdleTlsConnection>(server.port(), testsupport::SpreadAddress(i)));
    if (!held.back()->ok()) ++failed;
  }
  const long after = ResidentKiB(server.pid());
  std::printf("memory: %d idle TLS connections (%d failed): server RSS %ld KiB before, %ld KiB after, %.1f KiB a connection\n",
              o.connections, failed, before, after,
              static_cast<double>(after - before) / std::max(1, o.connections - failed));
  held.clear();
  server.Stop();
}

void Flood(const Options& o) {
  ServerProcess server;  // the default limits
  if (!server.Start()) {
    std::printf("the server did not start:\n%s\n", server.log().c_str());
    return;
  }
  std::vector<int> flood(static_cast<std::size_t>(o.connections), -1);
  int reopened = 0;
  std::vector<double> ms;
  int tries = 0;
  int served = 0;
  const auto end = Clock::now() + std::chrono::duration<double>(o.seconds);
  auto nextTry = Clock::now() + std::chrono::seconds(2);  // once the flood is up
  while (Clock::now() < end) {
    // Keep every flood slot open: a closed connection (or a failed connect)
    // is opened again.
    for (int& fd : flood) {
      if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        char c;
        if (poll(&p, 1, 0) <= 0 || recv(fd, &c, 1, MSG_DONTWAIT) > 0) continue;
        if (errno == EAGAIN) continue;
        close(fd);
        ++reopened;
      }
      fd = Connect("127.0.0.1", server.port(), false);
    }
    if (Clock::now() >= nextTry) {
      nextTry = Clock::now() + std::chrono::milliseconds(50);
      ++tries;
      const auto t0 = Clock::now();
      if (IdleTlsConnection(server.port(), "127.0.0.2").ok()) {
        ++served;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
    }
  }
  for (int fd : flood) {
    if (fd >= 0) close(fd);
  }
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
  std::printf("flood: %d connections held from 127.0.0.1 (%d reopened) for %.0f s; a client on 127.0.0.2 served %d of %d "
              "(%.1f%%), latency p50 %.2f ms, p99 %.2f ms\n",
              o.connections, reopened, o.seconds, served, tries, tries ? 100.0 * served / tries : 0.0, at(0.5), at(0.99));
  server.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--connections") o.connections = std::atoi(argv[i + 1]);
    else if (flag == "--seconds") o.seconds = std::atof(argv[i + 1]);
    else if (flag == "--part") o.part = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: lunadrift-server-held-bench [--connections N] [--seconds S] [--part memory|flood|all]\n");
      return 2;
    }
  }
  // A connection the server closed is counted, not a SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  if (o.part == "memory" || o.part == "all") Memory(o);
  if (o.part == "flood" || o.part == "all") Flood(o);
  return 0;
}
