// SecurePlayerPrefs: the encrypted layer over the preference store for the
// player record. Keys are stored as the SHA-256 hex digest of their name and
// values in the format of DESEncryption, so neither the game's key names nor
// its plain values appear in the store. No state: every call takes the store.
//
// All calls from the main thread. The layer never saves the store to disk.
#pragma once

#include <string>
#include <string_view>

namespace engine {
class PreferenceStore;
}

namespace game {

class SecurePlayerPrefs {
 public:
  SecurePlayerPrefs() = delete;

  // The 64-character lowercase hex SHA-256 digest of the text's UTF-8 bytes:
  // the store key of a key name.
  static std::string SHA256String(std::string_view strToEncrypt);

  // Stores the encrypted value under the hashed key, replacing any earlier
  // one. Returns false, writes nothing and logs an error when the value cannot
  // be encrypted (an empty password, or no secure random bytes); the earlier
  // entry then stays as it was.
  static bool SetString(engine::PreferenceStore& store, std::string_view key, std::string_view value,
                        std::string_view password);

  // The decrypted value, or "" when there is no entry or it cannot be
  // decrypted (that failure is logged once; see IEncryption::TryDecrypt).
  static std::string GetString(const engine::PreferenceStore& store, std::string_view key,
                               std::string_view password);
  // As above, but `defaultValue` when there is no entry at all.
  static std::string GetString(const engine::PreferenceStore& store, std::string_view key,
                               std::string_view defaultValue, std::string_view password);

  // Whether an entry exists under the hashed key; reads no value.
  static bool HasKey(const engine::PreferenceStore& store, std::string_view key);
  // Removes the entry under the hashed key, if any.
  static void DeleteKey(engine::PreferenceStore& store, std::string_view key);
};

}  // namespace game
