// The client side of the end-to-end server tests: the game's own request
// path (game::BuildRequestUrl with the build's secrets, game::SendRequest
// with the pinned server key) on the game's HTTP client, pumped here until
// the answer is in. Main thread only, like the game's client.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "engine/net/Network.h"
#include "engine/net/RealNetwork.h"
#include "protocol/Endpoints.h"
#include "tests/support/AccountKeys.h"

namespace testsupport {

struct HttpAnswer {
  // The transport error text as the game's client reports it: "" when the
  // exchange completed, the status line ("HTTP/1.1 403 Forbidden") for an
  // error status.
  std::string error;
  int status = 0;
  std::string body;
};

class ServerClient {
 public:
  // baseUrl: "https://127.0.0.1:PORT", the test server's address.
  explicit ServerClient(std::string baseUrl);

  // The request the game sends for `values` on this server: signed with the
  // account key of the account it acts for when this client holds one. A
  // key comes with the answer of a new username or an import, as the game
  // reads them, and stays with the account through a rename.
  HttpAnswer Call(protocol::Endpoint endpoint, const std::vector<std::string>& values);
  // The endpoint's path and "?" followed by `query` as given.
  HttpAnswer CallWithQuery(protocol::Endpoint endpoint, const std::string& query);
  // Any path and query below the base URL.
  HttpAnswer Get(const std::string& target);

  // Several requests in flight at once: start them, then Await each.
  engine::Pending<engine::net::HttpResponse> Start(protocol::Endpoint endpoint, const std::vector<std::string>& values);
  HttpAnswer Await(const engine::Pending<engine::net::HttpResponse>& reply);
  void Pump() { network_.Pump(); }

  // The query the game builds (without the endpoint URL), signed as Call
  // signs it, and the build's secret of an endpoint.
  std::string Query(protocol::Endpoint endpoint, const std::vector<std::string>& values) const;
  std::string Secret(protocol::Endpoint endpoint) const;
  // The account signature fields Query appends ("" when none).
  std::string Signature(protocol::Endpoint endpoint, const std::vector<std::string>& values) const {
    return keys_->SignatureQuery(endpoint, values, clock_());
  }

  // The account keys this client signs with: AccountKeys::Shared() unless
  // given its own (an attacker's, who holds none of the players' keys).
  AccountKeys& keys() { return *keys_; }
  std::shared_ptr<AccountKeys> sharedKeys() const { return keys_; }
  void UseKeys(std::shared_ptr<AccountKeys> keys) { keys_ = std::move(keys); }
  // The Unix milliseconds the signatures are timed by: the system clock
  // unless set (a test server's clock file).
  void SetClock(std::function<std::int64_t()> unixMs) { clock_ = std::move(unixMs); }

 private:
  std::string Url(protocol::Endpoint endpoint) const;

  std::shared_ptr<AccountKeys> keys_ = AccountKeys::Shared();
  std::function<std::int64_t()> clock_ = &AccountKeys::SystemMs;

  std::string baseUrl_;
  engine::net::RealNetwork network_;
};

}  // namespace testsupport
