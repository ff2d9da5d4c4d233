// SHA-256 (FIPS 180-4) and HMAC-SHA-256 (RFC 2104) on Nettle.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::span<const std::uint8_t> data);
Sha256Digest Sha256(std::string_view text);
// The digest of the text's bytes as 64 lowercase hexadecimal characters.
std::string Sha256Hex(std::string_view text);

// HMAC-SHA-256 of the message's bytes under `key`.
Sha256Digest HmacSha256(std::span<const std::uint8_t> key, std::string_view message);

// Lowercase hexadecimal, two characters a byte, most significant nibble first.
std::string ToHex(std::span<const std::uint8_t> bytes);

}  // namespace engine::crypto
