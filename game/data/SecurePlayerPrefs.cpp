/*
 * Hashes key names and encrypts values on the way into the store, and decrypts the values on the
 * way out. Each access goes through SHA256String, so an entry is found only under the identical
 * name, and it must be read with the password it was written with.
 */
#include "game/data/SecurePlayerPrefs.h"

#include <cassert>
#include <optional>

#include "engine/base/Sha256.h"
#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/data/DESEncryption.h"

namespace game {

std::string SecurePlayerPrefs::SHA256String(std::string_view strToEncrypt) {
  return engine::crypto::Sha256Hex(strToEncrypt);
}

bool SecurePlayerPrefs::SetString(engine::PreferenceStore& store, std::string_view key, std::string_view value,
                                  std::string_view password) {
  // With asserts compiled out, an empty password is refused by Encrypt instead and takes the error
  // branch below.
  assert(!password.empty() && "the stored-value password is a build setting and never empty");
  auto stored = DESEncryption().Encrypt(value, password);
  if (!stored) {
    engine::LogError("a player-record value was not stored: " + stored.error());
    return false;
  }
  store.SetString(SHA256String(key), stored.value());
  return true;
}

std::string SecurePlayerPrefs::GetString(const engine::PreferenceStore& store, std::string_view key,
                                         std::string_view password) {
  // The empty default makes a missing entry look like a failed decryption; HasKey tells them
  // apart.
  return GetString(store, key, "", password);
}

std::string SecurePlayerPrefs::GetString(const engine::PreferenceStore& store, std::string_view key,
                                         std::string_view defaultValue, std::string_view password) {
  const std::string storeKey = SHA256String(key);
  // Tested apart from FindString, which also gives nothing for an entry holding a number.
  if (!store.HasKey(storeKey)) return std::string(defaultValue);
  const std::optional<std::string> stored = store.FindString(storeKey);
  if (!stored || stored->empty()) {
    // TryDecrypt refuses these before trying, without a word; a present
    // entry that holds no cipher text is as damaged as one that fails.
    engine::LogWarning(std::string("stored value could not be decrypted: the entry holds ") +
                       (stored ? "empty text" : "a number, not text"));
    // Not defaultValue: with a default of "1", a missing entry reads "1" but a damaged one "".
    return "";
  }
  std::string plain;
  (void)DESEncryption().TryDecrypt(*stored, password, plain);
  return plain;  // "" after a failed decryption
}

// Also true for a damaged entry that GetString reads as "".
bool SecurePlayerPrefs::HasKey(const engine::PreferenceStore& store, std::string_view key) {
  return store.HasKey(SHA256String(key));
}

void SecurePlayerPrefs::DeleteKey(engine::PreferenceStore& store, std::string_view key) {
  store.DeleteKey(SHA256String(key));
}

}  // namespace game
