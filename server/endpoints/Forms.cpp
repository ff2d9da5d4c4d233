/*
 * Turns a request's text values into typed ones and draws random codes. The parsers give nullopt
 * for a value out of form or range, and ParseBackupRecord passes that on, so its caller gets a
 * whole record or none.
 */
#include "server/endpoints/Forms.h"

#include <array>
#include <cstdint>

#include "engine/base/SecureRandom.h"
#include "protocol/TextForms.h"

namespace server {
namespace {

std::optional<bool> Flag(std::string_view text) {
  if (text == "1") return true;
  if (text == "0") return false;
  return std::nullopt;
}

// Unlike ParseScore this takes negative amounts and lets -0 through, which ParseBackupRecord turns
// into 0.
std::optional<double> Amount(std::string_view text) {
  const auto value = protocol::ParseServerNumber(text);
  if (!value || *value < -kMaxScore || *value > kMaxScore) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> ParseScore(std::string_view text) {
  const auto value = protocol::ParseServerNumber(text);
  if (!value || *value < 0 || *value > kMaxScore) return std::nullopt;
  return *value == 0 ? 0.0 : *value;  // no negative zero
}

std::optional<BackupRecord> ParseBackupRecord(const EndpointRequest& request) {
  BackupRecord record;
  record.version = request.Value("version");
  if (record.version.empty() || record.version.size() > 32) return std::nullopt;
  for (char c : record.version) {
    // Leaves "!" to "~": no spaces or control characters, and no byte above 127 whether char is
    // signed or not.
    if (c <= ' ' || c > '~') return std::nullopt;
  }
  const auto terms = protocol::ParseServerInteger(request.Value("termsagree"));
  if (!terms || *terms < INT32_MIN || *terms > INT32_MAX) return std::nullopt;
  record.termsAgree = *terms;
  const auto high = ParseScore(request.Value("highscore"));
  const auto treats = Amount(request.Value("totalcollectibles"));
  const auto about = Flag(request.Value("aboutreward"));
  if (!high || !treats || !about) return std::nullopt;
  record.highScore = *high;
  record.totalCollectibles = *treats == 0 ? 0.0 : *treats;
  record.aboutReward = *about;
  // The index ties each unlocks slot to its entry in kUnlockFields, so reordering that table
  // changes what a slot means.
  for (std::size_t i = 0; i < protocol::kUnlockFields.size(); ++i) {
    const auto flag = Flag(request.Value(protocol::kUnlockFields[i].queryField));
    if (!flag) return std::nullopt;
    record.unlocks[i] = *flag;
  }
  return record;
}

std::string RandomCode(std::string_view alphabet, std::size_t length) {
  // Rejection sampling keeps every character equally likely.
  const auto n = static_cast<unsigned>(alphabet.size());
  // The alphabet must have 1 to 256 characters. With 36, 256 % 36 is 4 and the limit 252: bytes
  // 252 to 255 are dropped, or the first four characters would come from 8 byte values and the
  // others from 7.
  const unsigned limit = 256 - 256 % n;
  std::string code;
  std::array<std::uint8_t, 64> bytes{};
  while (code.size() < length) {
    // Characters already drawn are dropped, so a failure never yields a shortened code.
    if (!engine::crypto::FillSecureRandom(bytes)) return std::string();
    for (std::uint8_t b : bytes) {
      if (b < limit && code.size() < length) code.push_back(alphabet[b % n]);
    }
  }
  return code;
}

}  // namespace server
