// One request over a fresh TLS (or plain) connection made by hand, for tests
// of what comes before the TLS bytes (a PROXY header), of where a connection
// comes from (a loopback address of the player's own), of the operator's
// pages and of which certificate the server presents.
#pragma once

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

// The answer's status line ("HTTP/1.1 200 OK"), "" when the server closed
// the connection, or the error in angle brackets.
std::string RawVersionStatus(int port, const RawHttpsOptions& options);

}  // namespace testsupport
