// Keys and certificates made in memory for the TLS tests and benchmarks.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport::tls {

using Key = std::shared_ptr<EVP_PKEY>;
using Cert = std::shared_ptr<X509>;

// RSA-2048 keys, made once per process and numbered (0 is the tests'
// "pinned" key, 1 "another" key); making one costs some 100 ms.
Key RsaKey(int index);
// A P-256 key: a certificate with a key that is not RSA.
Key EcKey();

struct CertSpec {
  long notBeforeDays = -1;  // relative to now
  long notAfterDays = 365;
  Cert issuer;              // null: self-signed
  Key issuerKey;
  std::string commonName = "127.0.0.1";
};
Cert MakeCert(const Key& subjectKey, const CertSpec& spec = {});

// PEM files (the build's development certificate and key); null when unreadable.
Cert LoadCertPem(const std::string& path);
Key LoadKeyPem(const std::string& path);

std::vector<std::uint8_t> Der(const Cert& cert);
// The DER RSAPublicKey of `key` in hexadecimal, upper case (540 characters
// for 2048 bits), the form of the pinned key setting.
std::string PublicKeyHex(const Key& key);

}  // namespace testsupport::tls
