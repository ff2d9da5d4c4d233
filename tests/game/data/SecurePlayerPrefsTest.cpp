// The stored-value format and the encrypted layer over the preference store.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include "engine/base/Sha256.h"
#include "tests/game/data/DataTestSupport.h"

namespace {

using datatest::LogCapture;
using game::DESEncryption;
using game::SecurePlayerPrefs;

// Tests text encryption and the preference layer above it, from single calls up to an exchange
// with the openssl command line. A stored text is Base64 of an 8-byte IV followed by DES-CBC
// cipher text, and the IV doubles as the salt from which the key is derived. The tests first
// encrypt and decrypt directly, then go through a PreferenceStore whose keys are SHA-256 digests,
// and finally feed random and damaged texts to the decryption. LogCapture objects count log lines,
// so the place where one is created decides what a test sees.
constexpr std::string_view kTestPassword = "Zq3-vL8.p0~wX2*hN5^cR7+tY1:mB4=kD6?gF9,jS0_aE2-uW";

std::vector<std::uint8_t> Decode(const std::string& text) {
  auto r = engine::crypto::Base64Decode(text);
  EXPECT_TRUE(r) << r.error();
  return r ? r.value() : std::vector<std::uint8_t>{};
}

TEST(DESEncryptionTest, StoredLengthFollowsThePlainTextLength) {
  const DESEncryption des;
  // The lengths sit on both sides of the 8-byte block border. Padding adds 1 to 8 bytes, so a full
  // block gains another: 7 characters give 8 + 8 = 16 bytes, 8 give 8 + 16 = 24, and 100 give 8 +
  // 8 * 13 = 112.
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 16u, 23u, 100u}) {
    const std::string plain(n, 'x');
    auto stored = des.Encrypt(plain, kTestPassword);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(Decode(stored.value()).size(), 8 + 8 * (n / 8 + 1)) << n;
    std::string back;
    ASSERT_TRUE(des.TryDecrypt(stored.value(), kTestPassword, back));
    EXPECT_EQ(back, plain);
  }
  // The empty text is one padding block after the IV: 16 bytes, 24 characters.
  auto empty = des.Encrypt("", kTestPassword);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.value().size(), 24u);
}

TEST(DESEncryptionTest, EveryWriteHasAFreshIv) {
  const DESEncryption des;
  auto a = des.Encrypt("1500", kTestPassword);
  auto b = des.Encrypt("1500", kTestPassword);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.value(), b.value());
  const auto bytesA = Decode(a.value());
  const auto bytesB = Decode(b.value());
  EXPECT_FALSE(std::equal(bytesA.begin(), bytesA.begin() + 8, bytesB.begin()));  // the IVs differ
  std::string pa, pb;
  EXPECT_TRUE(des.TryDecrypt(a.value(), kTestPassword, pa));
  EXPECT_TRUE(des.TryDecrypt(b.value(), kTestPassword, pb));
  EXPECT_EQ(pa, "1500");
  EXPECT_EQ(pb, "1500");
}

TEST(DESEncryptionTest, MatchesTheFormatBuiltFromThePrimitives) {
  const engine::crypto::DesIv iv{1, 2, 3, 4, 5, 6, 7, 8};
  const std::string stored = datatest::StoredText("caf\xc3\xa9 \xf0\x9f\x90\x88", kTestPassword, iv);
  std::string plain;
  ASSERT_TRUE(DESEncryption().TryDecrypt(stored, kTestPassword, plain));
  EXPECT_EQ(plain, "caf\xc3\xa9 \xf0\x9f\x90\x88");
}

TEST(DESEncryptionTest, EncryptRefusesAnEmptyPassword) {
  auto r = DESEncryption().Encrypt("x", "");
  EXPECT_FALSE(r);
  EXPECT_NE(r.error().find("password"), std::string::npos);
}

TEST(DESEncryptionTest, FailuresGiveEmptyTextAndOneLogLine) {
  const DESEncryption des;
  const engine::crypto::DesIv iv{0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};
  struct Case {
    const char* what;
    std::string text;
  };
  // The cases move from the alphabet to the length, then to padding and key, and last to the
  // decrypted bytes as text. 20 bytes is beyond the 16-byte minimum but leaves 12 after the IV,
  // one and a half blocks. c0 af is a long spelling of '/', and ed a0 80 encodes the lone
  // surrogate U+D800.
  const Case cases[] = {
      {"not Base64", "this is not base64!"},
      {"URL-safe alphabet", "AAAAAAAAAAA-AAAAAAAAAA__"},
      {"IV only (8 bytes)", "AAAAAAAAAAA="},
      {"IV and a partial block (12 bytes)", "AAAAAAAAAAAAAAAA"},
      {"IV and 7 bytes (15 bytes)", "AAAAAAAAAAAAAAAAAAAA"},
      {"not whole blocks (20 bytes)", engine::crypto::Base64Encode(std::vector<std::uint8_t>(20, 1))},
      {"wrong padding", datatest::BadPaddingText(kTestPassword)},
      // Fixed IV, so whether the wrong key leaves valid padding is settled: it does not.
      {"another password", datatest::StoredText("1500", "another password entirely, 50 characters long....", iv)},
      {"invalid UTF-8 inside", datatest::StoredText("\xff\xfe", kTestPassword, iv)},
      {"overlong UTF-8 inside", datatest::StoredText("\xc0\xaf", kTestPassword, iv)},
      {"UTF-16 surrogate inside", datatest::StoredText("\xed\xa0\x80", kTestPassword, iv)},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // Filled beforehand, so the test notices if a failure leaves the caller's old text in place.
    std::string plain = "left over";
    EXPECT_FALSE(des.TryDecrypt(c.text, kTestPassword, plain)) << c.what;
    EXPECT_EQ(plain, "") << c.what;
    ASSERT_EQ(log.lines.size(), 1u) << c.what;
    EXPECT_NE(log.lines[0].find("could not be decrypted"), std::string::npos);
    EXPECT_EQ(log.lines[0].find(kTestPassword), std::string::npos);
  }
}

TEST(DESEncryptionTest, EmptyInputsFailSilently) {
  const DESEncryption des;
  auto stored = des.Encrypt("1", kTestPassword);
  ASSERT_TRUE(stored);
  // Started after Encrypt, so the empty list at the end speaks for the two TryDecrypt calls.
  LogCapture log;
  std::string plain = "left over";
  EXPECT_FALSE(des.TryDecrypt("", kTestPassword, plain));
  EXPECT_EQ(plain, "");
  plain = "left over";
  EXPECT_FALSE(des.TryDecrypt(stored.value(), "", plain));
  EXPECT_EQ(plain, "");
  EXPECT_TRUE(log.lines.empty());
}

TEST(SecurePlayerPrefsTest, KeysAreStoredAsTheirSha256Digest) {
  engine::PreferenceStore store;
  EXPECT_EQ(SecurePlayerPrefs::SHA256String("highScore"), engine::crypto::Sha256Hex("highScore"));
  EXPECT_EQ(SecurePlayerPrefs::SHA256String("").size(), 64u);
  ASSERT_TRUE(SecurePlayerPrefs::SetString(store, "highScore", "1500", kTestPassword));
  EXPECT_FALSE(store.HasKey("highScore"));
  EXPECT_TRUE(store.HasKey(engine::crypto::Sha256Hex("highScore")));
  EXPECT_TRUE(SecurePlayerPrefs::HasKey(store, "highScore"));
  EXPECT_NE(store.GetString(engine::crypto::Sha256Hex("highScore")), "1500");
  // Without a default the arguments are store, name and password; the longer form puts the default
  // before the password. Both are text, so a call that leaves out the password would still compile
  // and use the default as the password.
  EXPECT_EQ(SecurePlayerPrefs::GetString(store, "highScore", kTestPassword), "1500");
}

TEST(SecurePlayerPrefsTest, SetReplacesAndDeleteRemoves) {
  engine::PreferenceStore store;
  ASSERT_TRUE(SecurePlayerPrefs::SetString(store, "userName", "Mochi", kTestPassword));
  ASSERT_TRUE(SecurePlayerPrefs::SetString(store, "userName", "", kTestPassword));
  // An empty value counts as present: the fallback is not used, and the 24 stored characters
  // checked next are its IV and one padding block.
  EXPECT_EQ(SecurePlayerPrefs::GetString(store, "userName", "fallback", kTestPassword), "");
  EXPECT_EQ(store.GetString(SecurePlayerPrefs::SHA256String("userName")).size(), 24u);
  SecurePlayerPrefs::DeleteKey(store, "userName");
  EXPECT_FALSE(SecurePlayerPrefs::HasKey(store, "userName"));
  SecurePlayerPrefs::DeleteKey(store, "userName");  // absent: nothing happens
  EXPECT_EQ(SecurePlayerPrefs::GetString(store, "userName", kTestPassword), "");
  EXPECT_EQ(SecurePlayerPrefs::GetString(store, "userName", "fallback", kTestPassword), "fallback");
}

TEST(SecurePlayerPrefsTest, AnUndecryptableEntryReadsAsEmptyAndStays) {
  // Not Base64, empty text, and a float entry where the cipher text belongs:
  // each is a present value that cannot be decrypted, and each read says so.
  const std::string key = SecurePlayerPrefs::SHA256String("playerHat");
  const std::function<void(engine::PreferenceStore&)> damages[] = {
      [&](engine::PreferenceStore& s) { s.SetString(key, "%%% not base64 %%%"); },
      [&](engine::PreferenceStore& s) { s.SetString(key, ""); },
      [&](engine::PreferenceStore& s) { s.SetFloat(key, 1.5f); },
  };
  for (const auto& damage : damages) {
    engine::PreferenceStore store;
    damage(store);
    LogCapture log;
    EXPECT_EQ(SecurePlayerPrefs::GetString(store, "playerHat", kTestPassword), "");
    EXPECT_EQ(SecurePlayerPrefs::GetString(store, "playerHat", "fallback", kTestPassword), "");
    // The empty-text entry is counted too, although TryDecrypt itself is silent on empty text, so
    // in that case the line has to come from outside TryDecrypt.
    EXPECT_EQ(log.lines.size(), 2u);  // one per read
    EXPECT_TRUE(SecurePlayerPrefs::HasKey(store, "playerHat"));
  }
}

TEST(SecurePlayerPrefsTest, AnotherPasswordReadsAsEmpty) {
  engine::PreferenceStore store;
  ASSERT_TRUE(SecurePlayerPrefs::SetString(store, "highScore", "1500", kTestPassword));
  LogCapture log;
  const std::string other = SecurePlayerPrefs::GetString(store, "highScore", datatest::Password());
  // A wrong key leaves valid padding and valid UTF-8 only rarely; it never gives the value.
  EXPECT_NE(other, "1500");
  // The IV is new in every run, so the wrong key's result varies. Random bytes end in valid
  // padding about once in 256 times; if they are valid UTF-8 too, decryption succeeds and logs
  // nothing.
  if (other.empty()) {
    EXPECT_EQ(log.lines.size(), 1u);
  }
}

// ---- Interoperability with an independent implementation (the openssl tool) ----

bool HaveOpenssl() { return std::system("command -v openssl >/dev/null 2>&1") == 0; }

// Runs a shell command and returns its standard output, or nothing on failure.
std::optional<std::string> RunShell(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  // A non-zero exit status discards whatever was read, so partial output of a failed command is
  // not taken for a result. In a pipeline the shell reports the status of the last command.
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// PBKDF2-HMAC-SHA1, 1000 iterations, 8 bytes, by openssl; lowercase hex.
std::optional<std::string> OpensslKey(std::string_view password, const std::string& saltHex) {
  // Single quotes keep the shell from expanding characters such as * and ~ in the password. A
  // single quote inside the password would end the quoting, so the test password must not contain
  // one.
  auto out = RunShell("openssl kdf -keylen 8 -kdfopt digest:SHA1 -kdfopt pass:'" + std::string(password) +
                 "' -kdfopt hexsalt:" + saltHex + " -kdfopt iter:1000 PBKDF2 2>/dev/null");
  if (!out) return std::nullopt;
  std::string hex;
  // openssl prints the key as pairs split by colons, such as A1:B2, with a line end. Keeping the
  // hex digits in lower case turns that into a1b2, a form -K takes.
  for (char c : *out) {
    if (std::isxdigit(static_cast<unsigned char>(c))) hex.push_back(static_cast<char>(std::tolower(c)));
  }
  if (hex.size() != 16) return std::nullopt;
  return hex;
}

// Gives each test a scratch directory with a random name, so parallel runs do not share files.
// When openssl is missing, SetUp leaves before dir_ is set; TearDown still runs, and its check for
// an empty path then skips the removal.
class OpensslInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveOpenssl()) GTEST_SKIP() << "openssl is not on PATH";
    dir_ = std::filesystem::temp_directory_path() / ("lunadrift-openssl-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

// OpenSSL keeps single DES in its legacy provider. Naming a provider turns off the automatic
// loading of the default one, so both are listed. The spaces at the ends let the text be joined to
// its neighbours.
const char* const kDes = " -des-cbc -provider legacy -provider default ";

TEST_F(OpensslInteropTest, OpensslDecryptsWhatTheGameStored) {
  engine::PreferenceStore store;
  const std::string value = "Whisker Queen \xc3\xa9 2026";
  ASSERT_TRUE(SecurePlayerPrefs::SetString(store, "userName", value, kTestPassword));
  // The store key is the plain SHA-256 hex digest of the name.
  auto digest = RunShell("printf %s userName | openssl dgst -sha256 -r");
  ASSERT_TRUE(digest);
  // With -r the digest comes first and the input's name after it, so the first 64 characters are
  // the key. printf %s adds no line end, which would have changed the digest.
  const std::string storeKey = digest->substr(0, 64);
  ASSERT_TRUE(store.HasKey(storeKey));

  const auto bytes = Decode(store.GetString(storeKey));
  ASSERT_GE(bytes.size(), 16u);
  const std::string ivHex = engine::crypto::ToHex(std::span(bytes).first(8));
  {
    std::ofstream f(PathOf("cipher.bin"), std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data() + 8), static_cast<std::streamsize>(bytes.size() - 8));
  }
  const auto key = OpensslKey(kTestPassword, ivHex);
  ASSERT_TRUE(key);
  const auto plain = RunShell(std::string("openssl enc -d") + kDes + "-K " + *key + " -iv " + ivHex + " -in " +
                         PathOf("cipher.bin"));
  ASSERT_TRUE(plain) << "openssl could not decrypt the stored value";
  EXPECT_EQ(*plain, value);
}

TEST_F(OpensslInteropTest, TheGameReadsWhatOpensslProduced) {
  const std::string ivHex = "a1b2c3d4e5f60718";
  const std::string value = "250";
  {
    std::ofstream f(PathOf("plain.txt"), std::ios::binary);
    f << value;
  }
  const auto key = OpensslKey(kTestPassword, ivHex);
  ASSERT_TRUE(key);
  ASSERT_TRUE(RunShell(std::string("openssl enc -e") + kDes + "-K " + *key + " -iv " + ivHex + " -in " +
                  PathOf("plain.txt") + " -out " + PathOf("cipher.bin")));
  // IV then cipher text; openssl does the Base64 (one line).
  {
    std::ifstream in(PathOf("cipher.bin"), std::ios::binary);
    const std::string cipher((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(cipher.size(), 8u);
    std::ofstream out(PathOf("stored.bin"), std::ios::binary);
    // The same 8 bytes as ivHex above. The two must be changed together, or the key would come
    // from another salt than the stored one.
    const engine::crypto::DesIv iv{0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};
    out.write(reinterpret_cast<const char*>(iv.data()), iv.size());
    out << cipher;
  }
  const auto stored = RunShell("openssl base64 -A -in " + PathOf("stored.bin"));
  ASSERT_TRUE(stored);
  auto digest = RunShell("printf %s totalCollectibles | openssl dgst -sha256 -r");
  ASSERT_TRUE(digest);

  engine::PreferenceStore store;
  // Written to the store directly, under the digest openssl made, so SetString has no part in this
  // and the read is tested by itself.
  store.SetString(digest->substr(0, 64), Trim(*stored));
  EXPECT_EQ(SecurePlayerPrefs::GetString(store, "totalCollectibles", kTestPassword), value);
}

// ---- Fuzzing ----

// Random and mutated stored texts: TryDecrypt never throws, gives "" on every
// failure and logs exactly one line for each failure of a non-empty input.
TEST(DESEncryptionFuzzTest, RandomAndMutatedInputs) {
  constexpr int kInputs = 100'000;
  const DESEncryption des;
  // A fixed seed repeats the choices in every run, but the seed texts below get fresh IVs, so the
  // mutated texts still differ between runs.
  std::mt19937_64 rng(20260314);
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::string> seeds;
  for (const char* plain : {"", "0", "1500", "True", "01/31/2020 15:04:05", "topHat_red", "182.5", "-1"}) {
    auto s = des.Encrypt(plain, kTestPassword);
    ASSERT_TRUE(s);
    seeds.push_back(s.value());
  }
  // n must not be 0, as it is a divisor. The seeds are at least 24 characters long, so a position
  // can be picked in each.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };

  LogCapture log;
  int successes = 0;
  for (int i = 0; i < kInputs; ++i) {
    std::string text;
    const std::size_t kind = pick(100);
    if (kind < 30) {  // arbitrary bytes
      text.resize(pick(48));
      for (char& c : text) c = static_cast<char>(rng());
    } else if (kind < 50) {  // Base64 alphabet, any length, sometimes padded
      text.resize(pick(44));
      for (char& c : text) c = kAlphabet[pick(kAlphabet.size())];
      if (!text.empty() && pick(3) == 0) text.back() = '=';
    } else {  // mutations of valid stored texts
      text = seeds[pick(seeds.size())];
      const std::size_t at = pick(text.size());
      switch (pick(8)) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, 1, kAlphabet[pick(kAlphabet.size())]); break;
        case 2: text.resize(at); break;
        case 3: text[at] = static_cast<char>(rng()); break;
        case 4: text[at] = '='; break;
        // The added piece can have length 0, which leaves the text whole and lets it decrypt, so
        // some successes are expected.
        case 5: text += text.substr(0, pick(text.size())); break;
        case 6: text.insert(at, 1, '\n'); break;
        // The first 8 characters carry bytes 0 to 5, all inside the IV. A change there gives
        // another salt and IV while the cipher text stays whole.
        case 7:  // stays valid Base64: reaches the key derivation (kept rare for speed)
          if (pick(5) == 0) text[pick(8)] = kAlphabet[pick(kAlphabet.size())];
          else text[at] = ' ';
          break;
      }
    }
    std::string plain = "sentinel";
    const bool ok = des.TryDecrypt(text, kTestPassword, plain);
    if (ok) {
      ++successes;
    } else {
      ASSERT_EQ(plain, "") << "input " << i;
    }
    ASSERT_EQ(log.lines.size(), ok || text.empty() ? 0u : 1u) << "input " << i;
    log.lines.clear();
  }
  // Only inputs that left the cipher text and padding intact can succeed.
  EXPECT_LT(successes, kInputs / 20);
}

}  // namespace
