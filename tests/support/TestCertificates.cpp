/*
 * Builds keys and X.509 certificates with OpenSSL and converts them to the forms the tests compare
 * or configure. Keys and certificates travel as shared pointers whose deleter is the matching
 * OpenSSL free function, so callers never free them. Generated keys are kept for the life of the
 * process, while MakeCert returns a new certificate on each call.
 */
#include "tests/support/TestCertificates.h"

#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <map>
#include <stdexcept>

namespace testsupport::tls {

namespace {
Key Wrap(EVP_PKEY* k) {
  if (!k) throw std::runtime_error("key generation failed");
  return Key(k, &EVP_PKEY_free);
}
}  // namespace

Key RsaKey(int index) {
  static std::map<int, Key> keys;
  // Creates an empty slot on first use. If generation throws, the slot stays null and the next
  // call tries again.
  Key& k = keys[index];
  if (!k) k = Wrap(EVP_RSA_gen(2048));
  return k;
}

Key EcKey() {
  static Key k = Wrap(EVP_EC_gen("P-256"));
  return k;
}

Cert MakeCert(const Key& subjectKey, const CertSpec& spec) {
  Cert cert(X509_new(), &X509_free);
  X509* c = cert.get();
  static long serial = 1;
  // The version field counts from zero, so 2 means X.509 v3.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
  // Offsets are seconds from now: the default -1 day gives -86400. A negative notAfterDays makes
  // an expired certificate.
  X509_gmtime_adj(X509_getm_notBefore(c), spec.notBeforeDays * 24 * 3600);
  X509_gmtime_adj(X509_getm_notAfter(c), spec.notAfterDays * 24 * 3600);
  X509_set_pubkey(c, subjectKey.get());
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(spec.commonName.c_str()),
                             -1, -1, 0);
  // A self-signed certificate copies its own subject, so the common name has to be added before
  // this. issuer supplies only the name and issuerKey only the signature; a chain needs both.
  X509_set_issuer_name(c, spec.issuer ? X509_get_subject_name(spec.issuer.get()) : name);
  const Key& signer = spec.issuerKey ? spec.issuerKey : subjectKey;
  if (X509_sign(c, signer.get(), EVP_sha256()) <= 0) throw std::runtime_error("certificate signing failed");
  return cert;
}

Cert LoadCertPem(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return nullptr;
  X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return c ? Cert(c, &X509_free) : nullptr;
}

Key LoadKeyPem(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return nullptr;
  EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return k ? Key(k, &EVP_PKEY_free) : nullptr;
}

std::vector<std::uint8_t> Der(const Cert& cert) {
  const int n = i2d_X509(cert.get(), nullptr);
  std::vector<std::uint8_t> der(static_cast<std::size_t>(n));
  // The first call only measured the size. The second advances the pointer it is given, hence the
  // separate p.
  unsigned char* p = der.data();
  i2d_X509(cert.get(), &p);
  return der;
}

std::string PublicKeyHex(const Key& key) {
  const int n = i2d_PublicKey(key.get(), nullptr);
  std::vector<unsigned char> der(static_cast<std::size_t>(n));
  unsigned char* p = der.data();
  i2d_PublicKey(key.get(), &p);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : der) {
    // High half first: 0x3F becomes "3F".
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

}  // namespace testsupport::tls
