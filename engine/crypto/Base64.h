// Base64 (RFC 4648): the standard alphabet with "+" and "/", "=" padding, no
// line breaks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.h"

namespace engine::crypto {

std::string Base64Encode(std::span<const std::uint8_t> bytes);

// Strict decoding: the text must be a whole number of 4-character groups of
// the standard alphabet, with "=" only as the last one or two characters and
// the unused bits of the last group zero (so every byte string has exactly
// one accepted text). White space, line breaks and the URL-safe alphabet are
// refused. Cheap to call on any input: it fails before decoding anything.
Result<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace engine::crypto
