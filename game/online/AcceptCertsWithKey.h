// AcceptCertsWithKey: the certificate check of every score-server request.
// The server's certificate is accepted exactly when its RSA public key
// equals PUB_KEY, letter case aside. That is the whole check: no chain of
// trust, host name or validity period is looked at (the endpoints address
// the server by its bare address, and the certificate is the server's own).
// A fresh instance goes with every request.
#pragma once

#include <memory>
#include <string>

#include "engine/net/CertificateHandler.h"

namespace game {

class AcceptCertsWithKey final : public engine::net::CertificateHandler {
 public:
  // The pinned key: the DER RSAPublicKey of the score server's certificate
  // in hexadecimal (540 characters for 2048 bits), a build setting.
  static const std::string PUB_KEY;

  // What the last check saw, for diagnostics (--check-online).
  struct Report {
    bool checked = false;
    bool matched = false;
    std::string presentedKey;  // the certificate's key in lower-case hex; empty when none could be read
    std::string problem;       // why nothing could be compared
  };

  AcceptCertsWithKey() : AcceptCertsWithKey(PUB_KEY) {}
  // Pins another key (tests, tools).
  explicit AcceptCertsWithKey(std::string pinnedKey, std::shared_ptr<Report> report = nullptr);

  bool ValidateCertificate(std::span<const std::uint8_t> certificateData) override;

 private:
  std::string pinnedLower_;
  std::shared_ptr<Report> report_;
};

}  // namespace game
