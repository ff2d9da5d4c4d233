// The request hash that signs every request but the version check: the
// lower-case hexadecimal SHA-256 of the request's values, unescaped and
// without separators, followed by the endpoint's shared secret.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace protocol {

// 64 lower-case hexadecimal characters of the SHA-256 of the text's bytes.
std::string Sha256Hex(std::string_view text);

// Sha256Hex(values[0] + values[1] + ... + secret).
std::string RequestHash(std::span<const std::string> valuesInOrder, std::string_view secret);

// Compares in time that depends only on the lengths, so a forged hash cannot
// be found byte by byte from the answer times.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace protocol
