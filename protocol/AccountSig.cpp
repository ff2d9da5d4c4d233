/*
 * Builds and checks the text forms of account keys, signatures and timestamps. SignatureQuery
 * decides whether a request is signed at all, then AccountSignature decodes the key and
 * authenticates one message assembled from length-prefixed pieces. Failures come back as an empty
 * string or nullopt, so callers must test for them.
 */
#include "protocol/AccountSig.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "engine/base/SecureRandom.h"
#include "engine/base/Sha256.h"

namespace protocol {
namespace {

constexpr std::string_view kDomain = "lunadrift-account-sig-1";

// Upper-case letters give -1 as well, so each key has one accepted spelling.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void AppendPiece(std::string& message, std::string_view piece) {
  message += std::to_string(piece.size());
  message += ':';
  message += piece;
}

}  // namespace

std::string NewAccountKey() {
  std::array<std::uint8_t, kAccountKeyBytes> key{};
  if (!engine::crypto::FillSecureRandom(key)) return std::string();
  return engine::crypto::ToHex(key);
}

bool IsAccountKey(std::string_view text) {
  if (text.size() != kAccountKeyBytes * 2) return false;
  for (char c : text) {
    if (HexDigit(c) < 0) return false;
  }
  return true;
}

std::string AccountSignature(std::string_view key, const EndpointInfo& endpoint, std::span<const std::string> values,
                             std::int64_t ts) {
  if (!IsAccountKey(key)) return std::string();
  std::array<std::uint8_t, kAccountKeyBytes> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // IsAccountKey has ruled out -1 here, so "3f" becomes 3 * 16 + 15 = 63.
    bytes[i] = static_cast<std::uint8_t>(HexDigit(key[2 * i]) * 16 + HexDigit(key[2 * i + 1]));
  }
  std::string message(kDomain);
  AppendPiece(message, endpoint.file);
  for (const std::string& v : values) AppendPiece(message, v);
  AppendPiece(message, std::to_string(ts));
  return engine::crypto::ToHex(engine::crypto::HmacSha256(bytes, message));
}

std::string SignatureQuery(std::string_view key, const EndpointInfo& endpoint, std::span<const std::string> values,
                           std::int64_t ts) {
  if (endpoint.actsFor.empty() || !IsAccountKey(key)) return std::string();
  const int named = FieldIndex(endpoint, endpoint.actsFor);
  // The negative test comes first because the cast would turn -1 into a huge index.
  if (named < 0 || static_cast<std::size_t>(named) >= values.size() || values[static_cast<std::size_t>(named)].empty()) {
    return std::string();
  }
  return "&" + std::string(kTimestampField) + "=" + std::to_string(ts) + "&" + std::string(kSignatureField) + "=" +
         AccountSignature(key, endpoint, values, ts);
}

std::optional<std::int64_t> ParseTimestamp(std::string_view text) {
  // The largest signed 64-bit value has 19 digits; a 19-digit text beyond it still fails in
  // from_chars as out of range.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first non-digit, so "12x" parses as 12 and is refused because ptr
  // falls short of end.
  if (ec != std::errc() || ptr != end || text[0] == '+') return std::nullopt;
  return value;
}

}  // namespace protocol
