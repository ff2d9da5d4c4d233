/*
 * Signs requests by hashing their joined values and secret, and compares texts without stopping at
 * the first difference.
 */
#include "protocol/RequestHash.h"

#include "engine/base/Sha256.h"

namespace protocol {

std::string Sha256Hex(std::string_view text) { return engine::crypto::Sha256Hex(text); }

std::string RequestHash(std::span<const std::string> valuesInOrder, std::string_view secret) {
  std::string input;
  // Order counts: "12", "ab" and secret "k" hash as "12abk".
  for (const std::string& v : valuesInOrder) input += v;
  input += secret;
  return Sha256Hex(input);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // OR keeps every differing bit: 'a' against 'c' sets 2, which later equal bytes cannot clear.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  // Keep the compiler from turning the loop into an early-exit compare.
  volatile unsigned char result = diff;
  return result == 0;
}

}  // namespace protocol
