// IEncryption: a password-based string cipher for the player record's stored values.
#pragma once

#include <string>
#include <string_view>

#include "engine/base/Result.h"

namespace game {

class IEncryption {
 public:
  virtual ~IEncryption() = default;

  // The stored text of `plainText` under `password`. Fails (with the reason)
  // for an empty password, which is a caller's fault, or when the system's
  // secure random source cannot be read; never throws.
  [[nodiscard]] virtual engine::Result<std::string> Encrypt(std::string_view plainText,
                                                                    std::string_view password) const = 0;

  // On success sets `plainText` to the decrypted text and returns true; on
  // any failure sets it to "" and returns false. Never throws. An empty
  // cipher text or password fails silently; every other failure writes one
  // log line with its reason (never the password or the value).
  [[nodiscard]] virtual bool TryDecrypt(std::string_view cipherText, std::string_view password,
                                        std::string& plainText) const = 0;
};

}  // namespace game
