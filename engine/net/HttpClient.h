// HttpClient: GET and POST requests on libcurl's multi interface, pumped once a frame
// on the main thread. No call blocks: the multi handle does the socket work
// without a thread of our own (curl resolves host names on its own thread).
//
// Every exchange is HTTP/1.1. A GET carries no request headers or body of our
// own; a POST carries its body with its Content-Type (and no "Expect:
// 100-continue" round trip).
// The game sets no request time limit, but a dead exchange still ends: a
// connection (TCP and TLS handshake) that takes longer than the connect
// limit, or a transfer that moves less than one byte a second for the
// low-speed limit, ends as a transport error, so no task waits forever on a
// server that stopped answering. A body past HttpClientOptions::maxBodyBytes
// ends the exchange as a transport error as well.
//
// Only a 2xx status is an answer: any other final status (a redirect, which
// is never followed, or an error) is reported as its status line, the way
// the online features expect an error status.
//
// A request that carries a CertificateHandler is checked by it alone, once
// per request: during the TLS handshake on a new connection (an OpenSSL
// verify callback installed through CURLOPT_SSL_CTX_FUNCTION), and before
// the request is sent on a connection that is reused. TLS session
// resumption is off, so every new connection presents its certificate.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/net/Network.h"

namespace engine::net {

struct HttpClientOptions {
  long connectTimeoutSeconds = 30;  // TCP connect and TLS handshake
  long lowSpeedTimeSeconds = 30;    // below 1 byte/s for this long: the exchange ends
  // A body longer than this ends the exchange as a transport error, so a
  // broken or hostile server cannot fill the memory (the score server's
  // largest answer is a few hundred bytes).
  std::size_t maxBodyBytes = 1024 * 1024;
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options = {});
  ~HttpClient();  // unfinished requests are dropped; their Pendings never resolve
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a GET of `url`; the exchange moves on in Pump.
  Pending<HttpResponse> Get(std::string url, std::unique_ptr<CertificateHandler> certificates);
  // Starts a POST of `body` to `url`.
  Pending<HttpResponse> Post(std::string url, std::string body, std::string contentType,
                             std::unique_ptr<CertificateHandler> certificates);

  // Does the socket work that is ready and resolves the requests that ended.
  // Costs next to nothing with no request in flight.
  void Pump();

  std::size_t inFlight() const { return transfers_.size(); }
  const HttpClientOptions& options() const { return options_; }

  struct Transfer;  // one request, with its curl handle (HttpClient.cpp)

 private:
  struct Upload {
    std::string body;
    std::string contentType;
  };
  Pending<HttpResponse> Start(std::string url, std::optional<Upload> upload,
                              std::unique_ptr<CertificateHandler> certificates);
  void Finish(Transfer& t, int curlCode);
  void Remove(Transfer& t);
  void Abandon(Transfer& t);

  static int OnSocket(void* easy, int socket, int what, void* client, void* socketData);
  static int OnTimer(void* multi, long timeoutMs, void* client);

  HttpClientOptions options_;
  void* multi_ = nullptr;  // CURLM*
  std::unordered_map<Transfer*, std::unique_ptr<Transfer>> transfers_;
  std::unordered_map<int, short> sockets_;  // socket → poll events curl wants
  std::vector<pollfd> pollFds_;          // reused by every Pump
  std::optional<std::chrono::steady_clock::time_point> timerDue_;
  std::vector<Transfer*> abandonedWhilePumping_;
  bool pumping_ = false;
};

}  // namespace engine::net
