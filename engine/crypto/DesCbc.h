// Single DES (FIPS 46-3) in CBC mode with PKCS#7 padding to the 8-byte block,
// on Nettle. The parity bits of the key are ignored, and weak keys are used as
// they are (as other DES implementations do), never refused.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/Result.h"

namespace engine::crypto {

inline constexpr std::size_t kDesBlockSize = 8;
using DesKey = std::array<std::uint8_t, 8>;
using DesIv = std::array<std::uint8_t, 8>;

// The cipher text: 8 × (⌊n / 8⌋ + 1) bytes for n plain bytes (a full padding
// block when n is a multiple of 8, so an empty text gives 8 bytes).
std::vector<std::uint8_t> DesCbcEncrypt(const DesKey& key, const DesIv& iv, std::span<const std::uint8_t> plain);

// Fails when the cipher text is empty or not a whole number of blocks, or when
// the decrypted padding is not exactly 1 to 8 bytes each holding the pad length.
Result<std::vector<std::uint8_t>> DesCbcDecrypt(const DesKey& key, const DesIv& iv,
                                                std::span<const std::uint8_t> cipher);

}  // namespace engine::crypto
