// PBKDF2 (RFC 8018) with HMAC-SHA1 as the pseudo-random function, on Nettle.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace engine::crypto {

// Fills `out` with key material derived from the password's bytes and the
// salt. `iterations` must be at least 1 (0 is treated as 1).
void Pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, unsigned iterations,
                    std::span<std::uint8_t> out);

}  // namespace engine::crypto
