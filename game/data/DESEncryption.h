// DESEncryption: the stored-value format of the player record.
//
//   Base64( IV[8] || DES-CBC-PKCS#7( UTF-8 text ) )
//
// with a fresh IV from the system's secure random source for every write, and
// the 8-byte DES key derived by PBKDF2-HMAC-SHA1 from the password's UTF-8
// bytes with the IV as salt and `Iterations` rounds. This byte format is an
// external interface (other tools read and write it): it must not change.
#pragma once

#include "game/data/IEncryption.h"

namespace game {

class DESEncryption final : public IEncryption {
 public:
  static constexpr unsigned Iterations = 1000;

  [[nodiscard]] engine::Result<std::string> Encrypt(std::string_view plainText,
                                                            std::string_view password) const override;
  [[nodiscard]] bool TryDecrypt(std::string_view cipherText, std::string_view password,
                                std::string& plainText) const override;
};

}  // namespace game
