#include "engine/net/X509PublicKey.h"

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <memory>

namespace engine::net {

Result<std::vector<std::uint8_t>> RsaPublicKeyDer(std::span<const std::uint8_t> certificateDer) {
  using Out = Result<std::vector<std::uint8_t>>;
  const unsigned char* p = certificateDer.data();
  std::unique_ptr<X509, decltype(&X509_free)> cert(
      d2i_X509(nullptr, &p, static_cast<long>(certificateDer.size())), &X509_free);
  if (!cert) return Out::Error("not an X.509 certificate");
  if (p != certificateDer.data() + certificateDer.size()) return Out::Error("bytes after the certificate");
  // The key's bytes as the certificate carries them: for rsaEncryption the
  // subjectPublicKey BIT STRING holds the RSAPublicKey DER itself, so nothing
  // is decoded into a key object and encoded again.
  X509_PUBKEY* info = X509_get_X509_PUBKEY(cert.get());
  ASN1_OBJECT* algorithm = nullptr;
  const unsigned char* bits = nullptr;
  int length = 0;
  if (!info || X509_PUBKEY_get0_param(&algorithm, &bits, &length, nullptr, info) != 1 || !bits || length <= 0) {
    return Out::Error("the certificate's key cannot be read");
  }
  if (OBJ_obj2nid(algorithm) != NID_rsaEncryption) return Out::Error("the certificate's key is not RSA");
  // d2i_X509 has parsed the key already (a malformed one fails above).
  if (!X509_get0_pubkey(cert.get())) return Out::Error("the certificate's key cannot be read");
  return Out::Ok(std::vector<std::uint8_t>(bits, bits + length));
}

}  // namespace engine::net
