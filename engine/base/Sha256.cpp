/*
 * Computes SHA-256 and HMAC-SHA-256 through Nettle contexts that live for one call, so calls share
 * no state; the text overload and the hex form both end in the span overload.
 */
#include "engine/base/Sha256.h"

#include <nettle/hmac.h>
#include <nettle/sha2.h>

namespace engine::crypto {

Sha256Digest Sha256(std::span<const std::uint8_t> data) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, data.size(), data.data());
  Sha256Digest digest;
  sha256_digest(&ctx, digest.size(), digest.data());
  return digest;
}

Sha256Digest Sha256(std::string_view text) {
  return Sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Sha256Hex(std::string_view text) { return ToHex(Sha256(text)); }

Sha256Digest HmacSha256(std::span<const std::uint8_t> key, std::string_view message) {
  hmac_sha256_ctx ctx;
  hmac_sha256_set_key(&ctx, key.size(), key.data());
  hmac_sha256_update(&ctx, message.size(), reinterpret_cast<const std::uint8_t*>(message.data()));
  Sha256Digest digest;
  // Asking for all 32 bytes keeps the full tag; Nettle would write just a prefix for a smaller
  // length.
  hmac_sha256_digest(&ctx, digest.size(), digest.data());
  return digest;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // 0xa3 gives 'a' (index 10), then '3'.
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

}  // namespace engine::crypto
