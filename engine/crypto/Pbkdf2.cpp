/*
 * Derives key bytes from a password and salt by passing both to Nettle, after settling the two
 * edge cases of zero iterations and empty output.
 */
#include "engine/crypto/Pbkdf2.h"

#include <nettle/pbkdf2.h>

#include <cassert>

namespace engine::crypto {

void Pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, unsigned iterations,
                    std::span<std::uint8_t> out) {
  assert(iterations >= 1);
  // Still needed where NDEBUG removes the assert above.
  if (iterations == 0) iterations = 1;  // Nettle asserts on 0
  if (out.empty()) return;
  pbkdf2_hmac_sha1(password.size(), reinterpret_cast<const std::uint8_t*>(password.data()), iterations,
                   salt.size(), salt.data(), out.size(), out.data());
}

}  // namespace engine::crypto
