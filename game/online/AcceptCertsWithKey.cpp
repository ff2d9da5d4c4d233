/*
 * Compares the RSA key of the presented certificate with a pinned one as lower-case hex text. The
 * constructor lowers the pin once and ValidateCertificate brings the presented key into the same
 * form, so plain string equality decides.
 */
#include "game/online/AcceptCertsWithKey.h"

#include <cctype>

#include "engine/net/X509PublicKey.h"
#include "game/Config.h"

namespace game {

namespace {
std::string Lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string HexLower(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // The high half goes first: 0x3A splits into 3 and 10 and is written as "3a".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}
}  // namespace

const std::string AcceptCertsWithKey::PUB_KEY(config::kPubKey);

AcceptCertsWithKey::AcceptCertsWithKey(std::string pinnedKey, std::shared_ptr<Report> report)
    : pinnedLower_(Lower(pinnedKey)), report_(std::move(report)) {}

bool AcceptCertsWithKey::ValidateCertificate(std::span<const std::uint8_t> certificateData) {
  const auto key = engine::net::RsaPublicKeyDer(certificateData);
  const std::string presented = key ? HexLower(key.value()) : std::string();
  // An unreadable certificate or a key that is not RSA never matches, even
  // against an empty pin.
  const bool matched = key.ok() && !pinnedLower_.empty() && presented == pinnedLower_;
  // Written on a mismatch too, replacing the report of an earlier call.
  if (report_) *report_ = Report{true, matched, presented, key ? std::string() : key.error()};
  return matched;
}

}  // namespace game
