// Shared helpers for the player-data tests: a log capture, stored texts built
// from the primitives with a chosen IV, and a fixture with a store, a fixed
// clock and a scene to put DataControllers in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/crypto/Base64.h"
#include "engine/crypto/DesCbc.h"
#include "engine/crypto/Pbkdf2.h"
#include "engine/store/PreferenceStore.h"
#include "game/Config.h"
#include "game/data/DESEncryption.h"
#include "game/data/DataController.h"
#include "game/data/SecurePlayerPrefs.h"
#include "tests/support/LogCapture.h"

namespace datatest {

using testsupport::LogCapture;

inline std::string_view Password() { return game::config::kPasswordKey; }

// The stored text of `plain` under `password` with a chosen IV, built from the
// primitives (independent of DESEncryption::Encrypt). `block` replaces the
// whole plain text by one raw block whose last byte is the pad (to make bad
// padding on purpose).
inline std::string StoredText(std::string_view plain, std::string_view password, engine::crypto::DesIv iv) {
  engine::crypto::DesKey key;
  engine::crypto::Pbkdf2HmacSha1(password, iv, 1000, key);
  const auto cipher = engine::crypto::DesCbcEncrypt(
      key, iv, std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
  std::vector<std::uint8_t> bytes(iv.begin(), iv.end());
  bytes.insert(bytes.end(), cipher.begin(), cipher.end());
  return engine::crypto::Base64Encode(bytes);
}

// A stored text under the right password whose decryption ends in a zero
// byte: never valid PKCS#7 padding.
inline std::string BadPaddingText(std::string_view password) {
  const engine::crypto::DesIv iv{9, 8, 7, 6, 5, 4, 3, 2};
  engine::crypto::DesKey key;
  engine::crypto::Pbkdf2HmacSha1(password, iv, 1000, key);
  const std::vector<std::uint8_t> block{'1', '2', '3', '4', '5', '6', '7', 0};
  auto cipher = engine::crypto::DesCbcEncrypt(key, iv, block);
  cipher.resize(8);  // drop the padding block; the first block decrypts on its own
  std::vector<std::uint8_t> bytes(iv.begin(), iv.end());
  bytes.insert(bytes.end(), cipher.begin(), cipher.end());
  return engine::crypto::Base64Encode(bytes);
}

class DataFixture : public ::testing::Test {
 protected:
  DataFixture() {
    ctx.store = &store;
    ctx.SetClock(&clock);
  }

  // A new controller: loads the record from the store, as a new scene would.
  game::DataController& NewController() { return scene.CreateObject("Data").Add<game::DataController>(); }

  // The decrypted value under a game key name ("" when missing or undecryptable).
  std::string Plain(std::string_view key) { return game::SecurePlayerPrefs::GetString(store, key, Password()); }
  bool Present(std::string_view key) { return game::SecurePlayerPrefs::HasKey(store, key); }
  // Puts a raw stored text under the hashed key.
  void PutRaw(std::string_view key, const std::string& text) {
    store.SetString(game::SecurePlayerPrefs::SHA256String(key), text);
  }
  void Put(std::string_view key, std::string_view plain) {
    ASSERT_TRUE(game::SecurePlayerPrefs::SetString(store, key, plain, Password()));
  }

  engine::EngineContext ctx;
  engine::PreferenceStore store;
  engine::FixedClock clock{engine::DateTime(2026, 3, 14, 15, 9, 26)};
  engine::Scene scene{ctx, "DataTest", 0};
};

}  // namespace datatest
