// The account signature's check (protocol/AccountSig.h) for a request that
// acts for an account: an account with a key takes only requests signed
// with it, at a time within the window of the server's clock, each
// signature once. Accounts without a key (made before keys were issued)
// take requests unsigned, as before.
#pragma once

#include <string>

#include "server/endpoints/Endpoint.h"
#include "server/telemetry/Metrics.h"

namespace server {

struct AccountCheck {
  enum class Verdict { kAllowed, kRefused, kStorageTrouble };
  Verdict verdict = Verdict::kAllowed;
  ops::Refusal why = ops::Refusal::kSignature;  // kRefused
  std::string error;                            // kStorageTrouble
};

// Reads the key, and on success records the signature as used. Runs where
// store changes run (the writer).
AccountCheck CheckAccount(EndpointServices& services, const EndpointRequest& request);

}  // namespace server
