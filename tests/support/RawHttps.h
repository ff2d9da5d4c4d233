// One request over a fresh TLS (or plain) connection made by hand, for tests
// of what comes before the TLS bytes (a PROXY header), of where a connection
// comes from (a loopback address of the player's own), of the operator's
// pages and of which certificate the server presents.
#pragma once

#include <chrono>
#include <string>

namespace testsupport {

struct RawHttpsOptions {
  std::string localAddress;  // bind the client here ("" = any)
  std::string cleartext;     // sent before the TLS handshake
  bool verify = true;        // against the development certificate
  bool plain = false;        // HTTP without TLS (the admin listener)
};

struct RawAnswer {
  std::string status;       // "HTTP/1.1 200 OK"; "" when closed; "<error>"
  std::string body;
  std::string certificate;  // SHA-256 of the presented certificate (DER), hex
};

// GET `target` on 127.0.0.1:port, Connection: close; the whole answer.
RawAnswer RawGet(int port, const std::string& target, const RawHttpsOptions& options = {});
// POST `body` (application/octet-stream) to `target`, Connection: close.
RawAnswer RawPost(int port, const std::string& target, const std::string& body, const RawHttpsOptions& options = {});
// A GET without `body`, a POST with it.
RawAnswer RawRequest(int port, const std::string& target, const std::string* body, const RawHttpsOptions& options);

// The answer's status line ("HTTP/1.1 200 OK"), "" when the server closed
// the connection, or the error in angle brackets.
std::string RawVersionStatus(int port, const RawHttpsOptions& options);

// The whole answer (status line, headers and body) to a GET of `target`
// with `extraHeaders` (each line ending in CRLF), over a fresh verified
// connection; "" when the connection failed.
std::string RawHttpsGet(int port, const std::string& target, const std::string& extraHeaders = "");

// A plain TCP connection to the server on 127.0.0.1 that sends `cleartext`
// (a PROXY header, or nothing) and then holds still, as a client that takes
// a connection slot and never speaks TLS. Closed when it goes.
class HeldConnection {
 public:
  HeldConnection(int port, const std::string& localAddress = "", const std::string& cleartext = "");
  ~HeldConnection();
  HeldConnection(const HeldConnection&) = delete;
  HeldConnection& operator=(const HeldConnection&) = delete;
  bool connected() const { return fd_ >= 0; }
  // True once the server has closed it (waits up to `within`).
  bool ClosedByServer(std::chrono::milliseconds within);

 private:
  int fd_ = -1;
  bool closed_ = false;
};

// A TLS connection (without certificate checks) from `localAddress` that
// has sent one getVersion and read its 200 answer, then stays open and idle.
class IdleTlsConnection {
 public:
  IdleTlsConnection(int port, const std::string& localAddress);
  ~IdleTlsConnection();
  IdleTlsConnection(const IdleTlsConnection&) = delete;
  IdleTlsConnection& operator=(const IdleTlsConnection&) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  void* ssl_ = nullptr;  // SSL*
  bool ok_ = false;
};

// Loopback addresses for many connections: 25 each (below every
// per-address share), from 127.0.1.1 on.
std::string SpreadAddress(int connection);

// A process's resident memory (VmRSS), -1 when it cannot be read.
long ResidentKiB(int pid);

}  // namespace testsupport
