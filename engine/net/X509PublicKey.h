// The public key of an X.509 certificate, as the pinning check compares it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/Result.h"

namespace engine::net {

// The DER RSAPublicKey structure (modulus and public exponent, PKCS #1) of a
// DER certificate's key: 270 bytes for a 2048-bit key. An error when the
// bytes are no certificate or its key is not RSA.
Result<std::vector<std::uint8_t>> RsaPublicKeyDer(std::span<const std::uint8_t> certificateDer);

}  // namespace engine::net
