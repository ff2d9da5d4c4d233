// Bytes from the operating system's cryptographically secure source (getrandom).
#pragma once

#include <cstdint>
#include <span>

namespace engine::crypto {

// Fills `out` completely, or returns false (and leaves `out` unspecified) when
// the system source cannot be read. Never falls back to a weaker generator.
[[nodiscard]] bool FillSecureRandom(std::span<std::uint8_t> out);

}  // namespace engine::crypto
