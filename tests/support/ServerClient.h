// The client side of the end-to-end server tests: HTTPS GETs on loopback,
// the query built by the game's own request builder (protocol::BuildQuery)
// and signed with the build tree's secrets. Kept to this one place so the
// tests can move onto the game's HTTP client without other changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "protocol/Endpoints.h"
#include "protocol/Secrets.h"

namespace testsupport {

struct HttpAnswer {
  // The transport error text, as the game's client reports it: "" when the
  // exchange completed with 200, "HTTP/1.1 403 Forbidden" for a refusal.
  std::string error;
  long status = 0;
  std::string body;
};

class ServerClient {
 public:
  // Verifies the server against the development certificate; reuses its
  // connection (keep-alive).
  explicit ServerClient(std::string baseUrl);
  ~ServerClient();
  ServerClient(const ServerClient&) = delete;
  ServerClient& operator=(const ServerClient&) = delete;

  // The endpoint's URL with the query the game builds from `values`.
  HttpAnswer Call(protocol::Endpoint endpoint, const std::vector<std::string>& values);
  // The endpoint's path and "?" followed by `query` as given.
  HttpAnswer CallWithQuery(protocol::Endpoint endpoint, const std::string& query);
  // Any path and query below the base URL.
  HttpAnswer Get(const std::string& target);
  // The query the game would send.
  std::string Query(protocol::Endpoint endpoint, const std::vector<std::string>& values) const;

  const std::string& Secret(protocol::Endpoint endpoint) const { return secrets_.For(endpoint); }

 private:
  std::string baseUrl_;
  protocol::Secrets secrets_;
  void* curl_ = nullptr;
};

}  // namespace testsupport
