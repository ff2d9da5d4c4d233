#include "game/online/AcceptCertsWithKey.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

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
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}
// What reading a certificate's key gave: the key in lower-case hex, or why
// there is none.
struct KeyReading {
  bool ok = false;
  std::string text;
};

KeyReading ReadKey(std::span<const std::uint8_t> certificate) {
  const auto key = engine::net::RsaPublicKeyDer(certificate);
  return key ? KeyReading{true, HexLower(key.value())} : KeyReading{false, key.error()};
}

// The readings of the last few certificates, by their exact DER. Every
// request over a kept connection checks that connection's certificate again,
// and parsing it (OpenSSL 3 decodes the key through its provider machinery)
// costs a few hundred times more than comparing the bytes. The reading is a
// function of the bytes alone, so a certificate that differs in any byte
// (another key, a renewal) is read afresh and nothing else changes.
class SeenCertificates {
 public:
  KeyReading Read(std::span<const std::uint8_t> certificate) {
    {
      std::lock_guard lock(mutex_);
      for (std::size_t i = 0; i < seen_.size(); ++i) {
        const Entry& e = seen_[i];
        if (e.der.size() == certificate.size() &&
            std::memcmp(e.der.data(), certificate.data(), certificate.size()) == 0) {
          std::rotate(seen_.begin(), seen_.begin() + static_cast<std::ptrdiff_t>(i),
                      seen_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
          return seen_.front().reading;
        }
      }
    }
    KeyReading reading = ReadKey(certificate);  // outside the lock: the slow part
    std::lock_guard lock(mutex_);
    seen_.insert(seen_.begin(), Entry{std::vector<std::uint8_t>(certificate.begin(), certificate.end()), reading});
    if (seen_.size() > kKept) seen_.pop_back();
    return reading;
  }

 private:
  // The score server's certificate, and room for a renewal or two, and the
  // tests' servers.
  static constexpr std::size_t kKept = 4;
  struct Entry {
    std::vector<std::uint8_t> der;
    KeyReading reading;
  };
  std::mutex mutex_;
  std::vector<Entry> seen_;  // most recently used first
};

SeenCertificates& Seen() {
  static SeenCertificates seen;
  return seen;
}

}  // namespace

const std::string AcceptCertsWithKey::PUB_KEY(config::kPubKey);

AcceptCertsWithKey::AcceptCertsWithKey(std::string pinnedKey, std::shared_ptr<Report> report)
    : pinnedLower_(Lower(pinnedKey)), report_(std::move(report)) {}

bool AcceptCertsWithKey::ValidateCertificate(std::span<const std::uint8_t> certificateData) {
  const KeyReading key = Seen().Read(certificateData);
  // An unreadable certificate or a key that is not RSA never matches, even
  // against an empty pin.
  const bool matched = key.ok && !pinnedLower_.empty() && key.text == pinnedLower_;
  if (report_) {
    *report_ = key.ok ? Report{true, matched, key.text, std::string()} : Report{true, false, std::string(), key.text};
  }
  return matched;
}

}  // namespace game
