/*
 * Encrypts one text under a password and reverses it. Both directions derive the DES key from the
 * password and the IV, which doubles as the salt, so the IV travels in front of the cipher text
 * and has to be split off before decryption can begin. Encrypt hands failures back as a Result;
 * TryDecrypt turns them into false plus a log line. No state is kept between calls.
 */
#include "game/data/DESEncryption.h"

#include <cstring>
#include <exception>
#include <vector>

#include "engine/base/SecureRandom.h"
#include "engine/core/Log.h"
#include "engine/crypto/Base64.h"
#include "engine/crypto/DesCbc.h"
#include "engine/crypto/Pbkdf2.h"

namespace game {
namespace {

using engine::crypto::DesIv;
using engine::crypto::DesKey;
using engine::crypto::kDesBlockSize;

// The derived key, cleared when it goes out of scope.
struct DerivedKey {
  // Writes straight into the member, so no temporary copy of the key is left in this struct's
  // code. Salting with the IV gives the same password a different key for each stored value.
  DerivedKey(std::string_view password, const DesIv& salt) {
    engine::crypto::Pbkdf2HmacSha1(password, salt, DESEncryption::Iterations, key);
  }
  // Unlike a plain memset before destruction, explicit_bzero is not dropped as a dead store.
  ~DerivedKey() { explicit_bzero(key.data(), key.size()); }
  DerivedKey(const DerivedKey&) = delete;
  DerivedKey& operator=(const DerivedKey&) = delete;
  DesKey key{};
};

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
// A wrong password leaves valid padding about once in 256 tries; refusing the
// garbage it decrypts to keeps invalid text out of the record.
bool IsValidUtf8(const std::vector<std::uint8_t>& s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const std::uint8_t c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    std::uint32_t cp;
    // Lead bytes 0xc0 and 0xc1 could only start overlong forms, so the range begins at 0xc2 and
    // two-byte forms need no later minimum check.
    if (c >= 0xc2 && c <= 0xdf) {
      extra = 1;
      cp = c & 0x1fu;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2;
      cp = c & 0x0fu;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3;
      cp = c & 0x07u;
    } else {
      return false;
    }
    // n - i counts the lead byte too, so it must exceed extra. A three-byte lead at i = 5 with n =
    // 7 leaves 2, which is refused before s is read past its end.
    if (n - i <= static_cast<std::size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      const std::uint8_t cc = s[i + static_cast<std::size_t>(k)];
      if ((cc & 0xc0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (cc & 0x3fu);
    }
    // Catches what the lead byte alone cannot: E0 80 80 decodes to 0, an overlong form, and F4 90
    // 80 80 to 0x110000, above the Unicode range.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10ffff ||
        (cp >= 0xd800 && cp <= 0xdfff)) {
      return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// The decryption proper; the error text is the log line's reason.
engine::Result<std::string> Decrypt(std::string_view cipherText, std::string_view password) {
  using R = engine::Result<std::string>;
  auto bytes = engine::crypto::Base64Decode(cipherText);
  if (!bytes) return R::Error(bytes.error());
  const std::vector<std::uint8_t>& data = bytes.value();
  // Checked before the (costly) key derivation: IV plus at least one block.
  if (data.size() < 2 * kDesBlockSize || data.size() % kDesBlockSize != 0) {
    // PKCS#7 adds at least one byte, so even empty text fills a block and the smallest value is 16
    // bytes. 8 bytes is too short, and 20 leaves a remainder of 4.
    return R::Error("stored value is " + std::to_string(data.size()) +
                    " bytes, not an IV followed by whole 8-byte blocks");
  }
  DesIv iv;
  std::memcpy(iv.data(), data.data(), iv.size());
  const DerivedKey derived(password, iv);
  // Only the bytes after the IV are cipher text.
  auto plain = engine::crypto::DesCbcDecrypt(
      derived.key, iv, std::span(data).subspan(kDesBlockSize));
  if (!plain) return R::Error(plain.error());
  if (!IsValidUtf8(plain.value())) return R::Error("decrypted bytes are not UTF-8 text");
  const auto& p = plain.value();
  return R::Ok(std::string(p.begin(), p.end()));
}

}  // namespace

engine::Result<std::string> DESEncryption::Encrypt(std::string_view plainText,
                                                           std::string_view password) const {
  using R = engine::Result<std::string>;
  // TryDecrypt refuses an empty password, so a value written with one could not be read back.
  if (password.empty()) return R::Error("password must not be empty");
  DesIv iv;
  // iv holds no defined bytes until this succeeds, so a failure must return before the key is
  // derived from it.
  if (!engine::crypto::FillSecureRandom(iv)) return R::Error("the system's secure random source failed");
  const DerivedKey derived(password, iv);
  const auto cipher = engine::crypto::DesCbcEncrypt(
      derived.key, iv, std::span(reinterpret_cast<const std::uint8_t*>(plainText.data()), plainText.size()));
  std::vector<std::uint8_t> out;
  out.reserve(iv.size() + cipher.size());
  // The IV must come first, since Decrypt takes it from the front. "hello" gives 8 + 8 = 16 bytes,
  // or 24 Base64 characters.
  out.insert(out.end(), iv.begin(), iv.end());
  out.insert(out.end(), cipher.begin(), cipher.end());
  return R::Ok(engine::crypto::Base64Encode(out));
}

bool DESEncryption::TryDecrypt(std::string_view cipherText, std::string_view password,
                               std::string& plainText) const {
  // Clearing first leaves plainText empty on each false return. Neither view may point into
  // plainText, because its contents are gone before they are read.
  plainText.clear();
  // Returns without a log line, so an empty value is not reported as a decryption failure.
  if (cipherText.empty() || password.empty()) return false;
  try {
    auto result = Decrypt(cipherText, password);
    if (result) {
      plainText = std::move(result).value();
      return true;
    }
    engine::LogWarning("stored value could not be decrypted: " + result.error());
  } catch (const std::exception& e) {
    // Only allocation can throw here (a huge stored text); still no error escapes.
    plainText.clear();
    engine::LogWarning(std::string("stored value could not be decrypted: ") + e.what());
  }
  return false;
}

}  // namespace game
