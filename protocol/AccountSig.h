// The account signature: proof that a request acting for an account comes
// from a device that holds the account's key. The server gives the key (32
// random bytes, sent as 64 lower-case hexadecimal characters) to the device
// that creates the username, and to a device that imports its backup.
//
// A request of an endpoint that acts for an account (EndpointInfo::actsFor)
// carries, after its fields and hash, two more query fields:
//   ts   the device's Unix time in milliseconds, decimal, never the same
//        twice from one device (two equal requests within a millisecond
//        still sign apart)
//   sig  lower-case hex of HMAC-SHA-256 under the key's 32 bytes over
//        "lunadrift-account-sig-1" and then, for the endpoint's file name
//        ("updateScore.php"), each field value (unescaped, in the endpoint's
//        order) and the ts text, the piece's byte length in decimal, ":",
//        and the piece itself.
// The length prefixes keep ("CatFan99", "1500") and ("CatFan", "991500")
// apart, which the request hash (values joined as they are) does not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/Endpoints.h"

namespace protocol {

inline constexpr std::size_t kAccountKeyBytes = 32;
inline constexpr std::string_view kTimestampField = "ts";
inline constexpr std::string_view kSignatureField = "sig";
// How far a request's ts may be from the server's clock, either way.
inline constexpr std::int64_t kSignatureWindowMs = 10 * 60 * 1000;

// A fresh key from the system's cryptographic random source, as its text;
// "" when that source cannot be read.
std::string NewAccountKey();
// 64 lower-case hexadecimal characters.
bool IsAccountKey(std::string_view text);

// The sig of a request; "" when `key` is no account key.
std::string AccountSignature(std::string_view key, const EndpointInfo& endpoint, std::span<const std::string> values,
                             std::int64_t ts);
// "&ts=...&sig=...", to append to the query BuildQuery gives, when the
// endpoint acts for an account, the value naming it is not empty and `key`
// is an account key; "" otherwise.
std::string SignatureQuery(std::string_view key, const EndpointInfo& endpoint, std::span<const std::string> values,
                           std::int64_t ts);

// A ts field's value: decimal digits (an optional leading "-"), nothing else.
std::optional<std::int64_t> ParseTimestamp(std::string_view text);

}  // namespace protocol
