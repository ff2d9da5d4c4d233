#include "game/data/SecurePlayerPrefs.h"

#include <cassert>

#include "engine/core/Log.h"
#include "engine/crypto/Sha256.h"
#include "engine/store/PreferenceStore.h"
#include "game/data/DESEncryption.h"

namespace game {

std::string SecurePlayerPrefs::SHA256String(std::string_view strToEncrypt) {
  return engine::crypto::Sha256Hex(strToEncrypt);
}

bool SecurePlayerPrefs::SetString(engine::PreferenceStore& store, std::string_view key, std::string_view value,
                                  std::string_view password) {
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
  return GetString(store, key, "", password);
}

std::string SecurePlayerPrefs::GetString(const engine::PreferenceStore& store, std::string_view key,
                                         std::string_view defaultValue, std::string_view password) {
  const std::string storeKey = SHA256String(key);
  if (!store.HasKey(storeKey)) return std::string(defaultValue);
  std::string plain;
  (void)DESEncryption().TryDecrypt(store.GetString(storeKey), password, plain);
  return plain;  // "" after a failed decryption
}

bool SecurePlayerPrefs::HasKey(const engine::PreferenceStore& store, std::string_view key) {
  return store.HasKey(SHA256String(key));
}

void SecurePlayerPrefs::DeleteKey(engine::PreferenceStore& store, std::string_view key) {
  store.DeleteKey(SHA256String(key));
}

}  // namespace game
