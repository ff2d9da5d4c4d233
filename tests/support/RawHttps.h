// One getVersion over a fresh TLS connection made by hand, for tests of what
// comes before the TLS bytes (a PROXY header) or of where a connection comes
// from (a loopback address of the player's own).
#pragma once

#include <string>

namespace testsupport {

struct RawHttpsOptions {
  std::string localAddress;  // bind the client here ("" = any)
  std::string cleartext;     // sent before the TLS handshake
  bool verify = true;        // against the development certificate
};

// The answer's status line ("HTTP/1.1 200 OK"), "" when the server closed
// the connection, or the error in angle brackets.
std::string RawVersionStatus(int port, const RawHttpsOptions& options);

// The whole answer (status line, headers and body) to a GET of `target`
// with `extraHeaders` (each line ending in CRLF), over a fresh verified
// connection; "" when the connection failed.
std::string RawHttpsGet(int port, const std::string& target, const std::string& extraHeaders = "");

}  // namespace testsupport
