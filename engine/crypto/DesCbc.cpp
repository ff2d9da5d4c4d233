/*
 * Encrypts and decrypts byte strings through Nettle's CBC routines, which take the block cipher as
 * a callback. Both directions build a key schedule on the stack that wipes itself when its scope
 * ends, and both chain through a copy of the IV. Encryption pads before the cipher runs;
 * decryption checks and strips the padding afterwards, and returns an error if it does not fit.
 */
#include "engine/crypto/DesCbc.h"

#include <nettle/cbc.h>
#include <nettle/des.h>

#include <cstring>

namespace engine::crypto {
namespace {

// Key schedules are secret too: cleared on every path.
struct DesSchedule {
  explicit DesSchedule(const DesKey& key) {
    // The result only says whether the key is weak; the schedule is set either way.
    (void)des_set_key(&ctx, key.data());
  }
  // A plain memset could be dropped by the optimizer, since ctx is never read again.
  ~DesSchedule() { explicit_bzero(&ctx, sizeof ctx); }
  DesSchedule(const DesSchedule&) = delete;
  DesSchedule& operator=(const DesSchedule&) = delete;
  des_ctx ctx;
};

// Adapters with the exact signature of nettle_cipher_func (no cast of function pointers).
void EncryptBlocks(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
  des_encrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}
void DecryptBlocks(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
  des_decrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

}  // namespace

std::vector<std::uint8_t> DesCbcEncrypt(const DesKey& key, const DesIv& iv, std::span<const std::uint8_t> plain) {
  const std::size_t pad = kDesBlockSize - plain.size() % kDesBlockSize;  // 1..8
  // Every byte starts as the pad value and the text then covers the front, so 5 plain bytes end in
  // three 0x03.
  std::vector<std::uint8_t> buffer(plain.size() + pad, static_cast<std::uint8_t>(pad));
  if (!plain.empty()) std::memcpy(buffer.data(), plain.data(), plain.size());
  DesSchedule schedule(key);
  // Nettle overwrites the IV it is given with the last cipher block, hence a copy of the caller's
  // constant one.
  DesIv chain = iv;
  cbc_encrypt(&schedule.ctx, EncryptBlocks, kDesBlockSize, chain.data(),
              buffer.size(), buffer.data(), buffer.data());
  return buffer;
}

Result<std::vector<std::uint8_t>> DesCbcDecrypt(const DesKey& key, const DesIv& iv,
                                                std::span<const std::uint8_t> cipher) {
  using R = Result<std::vector<std::uint8_t>>;
  if (cipher.empty() || cipher.size() % kDesBlockSize != 0) {
    return R::Error("cipher text length is not a positive multiple of the 8-byte block");
  }
  std::vector<std::uint8_t> plain(cipher.size());
  {
    // The inner scope ends the schedule's life before the padding is looked at.
    DesSchedule schedule(key);
    DesIv chain = iv;
    cbc_decrypt(&schedule.ctx, DecryptBlocks, kDesBlockSize, chain.data(),
                cipher.size(), plain.data(), cipher.data());
  }
  const std::uint8_t pad = plain.back();
  bool padOk = pad >= 1 && pad <= kDesBlockSize;
  if (padOk) {
    // The start index cannot wrap below zero: plain holds at least 8 bytes and pad is at most 8
    // here.
    for (std::size_t i = plain.size() - pad; i < plain.size(); ++i) padOk = padOk && plain[i] == pad;
  }
  if (!padOk) {
    explicit_bzero(plain.data(), plain.size());
    return R::Error("padding is invalid and cannot be removed");
  }
  plain.resize(plain.size() - pad);
  return R::Ok(std::move(plain));
}

}  // namespace engine::crypto
