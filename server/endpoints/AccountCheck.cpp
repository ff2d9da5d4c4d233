#include "server/endpoints/AccountCheck.h"

#include <cstdlib>

#include "protocol/AccountSig.h"
#include "protocol/RequestHash.h"
#include "server/endpoints/Forms.h"

namespace server {
namespace {

AccountCheck Refused(ops::Refusal why) { return AccountCheck{AccountCheck::Verdict::kRefused, why, {}}; }

}  // namespace

AccountCheck CheckAccount(EndpointServices& services, const EndpointRequest& request) {
  if (request.info->actsFor.empty()) return {};
  const std::string& name = request.Value(request.info->actsFor);
  // A value that names no account (an empty oldusername: a new name) acts
  // for none.
  if (!IsValidUsername(name)) return {};
  auto key = services.store.FindAccountKey(name);
  if (!key) return AccountCheck{AccountCheck::Verdict::kStorageTrouble, ops::Refusal::kSignature, key.error()};
  if (!key.value()) return {};
  const std::optional<std::int64_t> ts = protocol::ParseTimestamp(request.ts);
  if (!ts || request.sig.empty()) return Refused(ops::Refusal::kSignature);
  const Millis now = services.clock.NowMs();
  if (*ts < now - protocol::kSignatureWindowMs || *ts > now + protocol::kSignatureWindowMs) {
    return Refused(ops::Refusal::kSignatureTime);
  }
  const std::string expected = protocol::AccountSignature(*key.value(), *request.info, request.values, *ts);
  if (expected.empty() || !protocol::ConstantTimeEquals(expected, request.sig)) {
    return Refused(ops::Refusal::kSignature);
  }
  // Kept until its ts leaves the window, and a second longer: from then on
  // the time check refuses it.
  std::string token;
  for (char c : name) token.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  token += ' ' + request.ts + ' ' + request.sig;
  const Millis expires = *ts + protocol::kSignatureWindowMs + 1000;
  auto claimed = services.store.ClaimSignature(token, now, expires);
  if (!claimed) return AccountCheck{AccountCheck::Verdict::kStorageTrouble, ops::Refusal::kSignature, claimed.error()};
  if (!claimed.value()) return Refused(ops::Refusal::kSignatureReplay);
  return {};
}

}  // namespace server
