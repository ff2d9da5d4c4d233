// Known answers for the crypto primitives: FIPS 180-4 examples for SHA-256,
// RFC 6070 for PBKDF2-HMAC-SHA1, FIPS 81 for DES-CBC, RFC 4648 for Base64,
// plus the strictness of padding and Base64 decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/SecureRandom.h"
#include "engine/base/Sha256.h"
#include "engine/crypto/Base64.h"
#include "engine/crypto/DesCbc.h"
#include "engine/crypto/Pbkdf2.h"

namespace {

using namespace engine::crypto;

// Runs the hash, key derivation, cipher and Base64 functions on fixed inputs and compares the
// results as hex, text or bytes. Small helpers turn text and hex into the byte containers these
// functions take. Where there is a way back, the result is also decoded and compared with the
// input, and malformed input must come back as a failed result. The random source has no known
// answer, so it is only checked for success and for two differing fills.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Takes two digits at a time, so "0aff" gives 0x0a and 0xff. An odd last digit is dropped, and a
// pair without any hex digit makes std::stoi throw.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// The hex may hold at most N bytes, because std::copy does not check the size of its target.
// Shorter input leaves zeros at the end. The 16 digits of a DES key fill exactly 8 bytes.
template <std::size_t N>
std::array<std::uint8_t, N> Array(std::string_view hex) {
  std::array<std::uint8_t, N> a{};
  const auto v = FromHex(hex);
  std::copy(v.begin(), v.end(), a.begin());
  return a;
}

TEST(HmacSha256Test, KnownAnswers) {
  // RFC 4231, test cases 2 and 6 (a key longer than the block is hashed first).
  const std::string jefe = "Jefe";
  EXPECT_EQ(ToHex(HmacSha256(std::vector<std::uint8_t>(jefe.begin(), jefe.end()), "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // 131 key bytes are more than SHA-256's 64-byte block, which takes the path that hashes the key
  // first.
  EXPECT_EQ(ToHex(HmacSha256(std::vector<std::uint8_t>(131, 0xaa),
                             "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Sha256Test, KnownAnswers) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes fit in one 64-byte block, but the end marker and the 8-byte length bring it to 65, so
  // padding spills into a second block.
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million 'a's crosses many blocks.
  EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // UTF-8 bytes are hashed as they are.
  EXPECT_EQ(Sha256Hex("\xc3\xa9"), ToHex(Sha256(std::vector<std::uint8_t>{0xc3, 0xa9})));
}

TEST(Pbkdf2Test, Rfc6070Vectors) {
  struct Case {
    std::string password;
    std::string salt;
    unsigned iterations;
    // Also sets how much is derived: 40 hex digits ask for 20 bytes.
    std::string expected;
  };
  // The fifth case asks for 25 bytes, more than the 20 one SHA-1 output gives, so a second block
  // has to be derived and cut. The last asks for only 16. Its strings carry explicit lengths, 9
  // and 5, because a plain literal would end at the embedded zero byte.
  const Case cases[] = {
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(c.expected.size() / 2);
    Pbkdf2HmacSha1(c.password, Bytes(c.salt), c.iterations, out);
    EXPECT_EQ(ToHex(out), c.expected) << c.password << " / " << c.iterations;
  }
}

TEST(DesCbcTest, Fips81Example) {
  const auto key = Array<8>("0123456789abcdef");
  const auto iv = Array<8>("1234567890abcdef");
  const auto plain = Bytes("Now is the time for all ");  // three whole blocks
  const auto cipher = DesCbcEncrypt(key, iv, plain);
  ASSERT_EQ(cipher.size(), 32u);  // plus one full padding block
  // The published answer covers the three data blocks only. The padding block after them is
  // checked by decrypting the whole text below.
  EXPECT_EQ(ToHex(std::span(cipher).first(24)), "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
  auto back = DesCbcDecrypt(key, iv, cipher);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back.value(), plain);
}

TEST(DesCbcTest, PaddingLengthForEveryRemainder) {
  const auto key = Array<8>("133457799bbcdff1");
  const DesIv iv{};
  // From 0 to 17 covers empty input, every remainder of 8 at least twice, and the exact multiples
  // 8 and 16.
  for (std::size_t n = 0; n <= 17; ++n) {
    const std::vector<std::uint8_t> plain(n, 0x41);
    const auto cipher = DesCbcEncrypt(key, iv, plain);
    // There is always at least one padding byte, so an exact multiple grows by a whole block: 7
    // bytes give 8, 8 give 16 and 17 give 24.
    EXPECT_EQ(cipher.size(), 8 * (n / 8 + 1)) << n;
    auto back = DesCbcDecrypt(key, iv, cipher);
    ASSERT_TRUE(back) << n;
    EXPECT_EQ(back.value(), plain);
  }
}

// In CBC the first cipher block depends only on the first plain block, so
// encrypting 8 chosen bytes and dropping the padding block yields a cipher
// text whose decryption ends in exactly those bytes.
std::vector<std::uint8_t> OneBlockEndingIn(const DesKey& key, const DesIv& iv, std::vector<std::uint8_t> block) {
  // The block must be exactly 8 bytes. It then encrypts to 16, and the resize drops the second
  // half, which holds only padding. A shorter block would have padding mixed into the half that is
  // kept.
  auto cipher = DesCbcEncrypt(key, iv, block);
  cipher.resize(8);
  return cipher;
}

TEST(DesCbcTest, PaddingIsCheckedStrictly) {
  const auto key = Array<8>("0123456789abcdef");
  const auto iv = Array<8>("fedcba9876543210");
  struct Case {
    std::vector<std::uint8_t> block;
    bool valid;
    std::size_t plainSize;
  };
  // The last byte gives the pad length, and that many final bytes must all hold the same value.
  // Ending in 03 03 03 leaves 8 - 3 = 5 bytes, and eight 8s leave none. The final case claims 8
  // bytes of padding but starts with a 7, so the check has to reach the very first byte.
  const Case cases[] = {
      {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x01}, true, 7},
      {{'a', 'b', 'c', 'd', 'e', 0x03, 0x03, 0x03}, true, 5},
      {{8, 8, 8, 8, 8, 8, 8, 8}, true, 0},
      {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x00}, false, 0},   // pad length 0
      {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x09}, false, 0},   // longer than a block
      {{'a', 'b', 'c', 'd', 'e', 0x02, 0x01, 0x03}, false, 0}, // pad bytes differ
      {{7, 8, 8, 8, 8, 8, 8, 8}, false, 0},
  };
  for (const Case& c : cases) {
    auto out = DesCbcDecrypt(key, iv, OneBlockEndingIn(key, iv, c.block));
    EXPECT_EQ(out.ok(), c.valid) << static_cast<int>(c.block.back());
    if (out) {
      EXPECT_EQ(out.value().size(), c.plainSize);
    } else {
      EXPECT_FALSE(out.error().empty());
    }
  }
}

TEST(DesCbcTest, RefusesCipherTextsThatAreNotWholeBlocks) {
  const DesKey key{};
  const DesIv iv{};
  // Zero is a multiple of 8 but is refused as well, since even an empty plain text encrypts to one
  // block.
  for (std::size_t n : {0u, 1u, 7u, 9u, 15u}) {
    EXPECT_FALSE(DesCbcDecrypt(key, iv, std::vector<std::uint8_t>(n, 0))) << n;
  }
}

TEST(Base64Test, Rfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(Base64Encode(Bytes(plain)), text);
    auto back = Base64Decode(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back.value(), Bytes(plain));
  }
  // Both extra characters of the standard alphabet.
  EXPECT_EQ(Base64Encode(std::vector<std::uint8_t>{0xfb, 0xff, 0xbf}), "+/+/");
}

TEST(Base64Test, DecodingIsStrict) {
  // Covers missing, misplaced and excess padding, white space, and the URL alphabet's - and _.
  // "Zh==" and "Zm9=" are well formed but have leftover bits that are not zero: h is 33, binary
  // 100001, and its low four bits belong to no byte, while "Zg==" has zeros there.
  for (const char* bad : {"Zg", "Zg=", "Zm9vY", "Zh==", "Zm9=", "Z===", "====", "=Zg=", "Zg==Zg==", "Zm9v\n",
                          " Zm9v", "Zm 9", "Zm-_", "Zm9v\r\n"}) {
    EXPECT_FALSE(Base64Decode(bad)) << bad;
  }
  // The explicit length keeps the zero byte, which a C string would lose. The text is then four
  // characters long, so it must be refused for the character and not for its length.
  EXPECT_FALSE(Base64Decode(std::string_view("Zm8\0", 4)));
}

TEST(SecureRandomTest, FillsWithFreshBytes) {
  // Both buffers start out equal, so a fill that reported success without writing would fail the
  // comparison below.
  std::array<std::uint8_t, 16> a{};
  std::array<std::uint8_t, 16> b{};
  ASSERT_TRUE(FillSecureRandom(a));
  ASSERT_TRUE(FillSecureRandom(b));
  EXPECT_NE(a, b);  // 2^-128 chance of a false failure
  // An empty request counts as success.
  EXPECT_TRUE(FillSecureRandom(std::span<std::uint8_t>()));
}

}  // namespace
