// TestTlsServer: a small HTTPS/1.1 server on 127.0.0.1 (port 0) for the
// client's tests and benchmarks, with one certificate and one way to
// behave. Each connection gets its own thread; connections are kept alive.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/TestCertificates.h"

namespace testsupport {

class TestTlsServer {
 public:
  enum class Behaviour {
    kAnswer,               // answers every request
    kAcceptAndStall,       // accepts TCP connections and never starts TLS
    kReadRequestAndStall,  // completes TLS, reads the request, never answers
  };
  struct Reply {
    std::string statusLine = "HTTP/1.1 200 OK";
    std::string body = "ok";
  };
  struct Options {
    tls::Cert cert;
    tls::Key key;
    Behaviour behaviour = Behaviour::kAnswer;
    Reply reply;
    // Replaces `reply` when set: the answer for a request target ("/path?query").
    std::function<Reply(std::string_view target)> route;
  };

  explicit TestTlsServer(Options options);
  ~TestTlsServer();
  TestTlsServer(const TestTlsServer&) = delete;
  TestTlsServer& operator=(const TestTlsServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "https://127.0.0.1:<port>" followed by `path`.
  std::string Url(std::string_view path = "/") const;
  int connections() const { return connections_.load(); }
  std::vector<std::string> targets() const;
  // Every request as it came: its head (request line and headers, without
  // the blank line) and its body (read by its Content-Length).
  struct Request {
    std::string head;
    std::string body;
  };
  std::vector<Request> requests() const;

 private:
  void AcceptLoop();
  void Serve(int fd);
  bool Wait(int fd, bool write) const;

  Options options_;
  void* ctx_ = nullptr;  // SSL_CTX*
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<std::string> targets_;
  std::vector<Request> requests_;
};

}  // namespace testsupport
