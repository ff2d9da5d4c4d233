/*
 * Converts bytes to Base64 text and back, with Nettle doing the actual coding. Encoding is one
 * call into a string sized beforehand. Decoding first checks length, alphabet and leftover bits
 * with a lookup table built at compile time, and hands the text to Nettle only once all of that
 * holds.
 */
#include "engine/crypto/Base64.h"

#include <nettle/base64.h>

#include <array>

namespace engine::crypto {
namespace {

// The 6-bit value of a standard-alphabet character, or -1.
constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto kDecodeTable = MakeDecodeTable();

int Sextet(char c) { return kDecodeTable[static_cast<unsigned char>(c)]; }

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  if (!bytes.empty()) base64_encode_raw(out.data(), bytes.size(), bytes.data());
  return out;
}

Result<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  using R = Result<std::vector<std::uint8_t>>;
  if (text.size() % 4 != 0) return R::Error("Base64 text length is not a multiple of 4");
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t dataChars = text.size() - padding;
  for (std::size_t i = 0; i < dataChars; ++i) {
    // Nettle's decoder skips white space, so this check is what refuses it. A "=" before the
    // counted padding also maps to -1 and fails here.
    if (Sextet(text[i]) < 0) return R::Error("invalid character in Base64 text");
  }
  if (padding > 0) {
    // Only the bits that make whole bytes may be set in the last data character.
    const int last = Sextet(text[dataChars - 1]);
    // With two "=" the last character gives 2 bits to the byte and leaves 4 over: "QQ==" passes
    // (16 & 15 = 0), "QR==" fails (17 & 15 = 1).
    const int unusedMask = padding == 2 ? 0x0f : 0x03;
    if ((last & unusedMask) != 0) return R::Error("non-zero padding bits in Base64 text");
  }

  std::vector<std::uint8_t> out(BASE64_DECODE_LENGTH(text.size()));
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::size_t written = out.size();
  if (!base64_decode_update(&ctx, &written, out.data(), text.size(), text.data()) || !base64_decode_final(&ctx)) {
    return R::Error("malformed Base64 text");
  }
  // The buffer was sized for the worst case: "QQ==" gets 3 bytes and keeps 1.
  out.resize(written);
  return R::Ok(std::move(out));
}

}  // namespace engine::crypto
