/*
 * Parses one DER certificate with OpenSSL and encodes its RSA key again on its own, returning each
 * failure as an error text.
 */
#include "engine/net/X509PublicKey.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace engine::net {

Result<std::vector<std::uint8_t>> RsaPublicKeyDer(std::span<const std::uint8_t> certificateDer) {
  using Out = Result<std::vector<std::uint8_t>>;
  const unsigned char* p = certificateDer.data();
  std::unique_ptr<X509, decltype(&X509_free)> cert(
      d2i_X509(nullptr, &p, static_cast<long>(certificateDer.size())), &X509_free);
  if (!cert) return Out::Error("not an X.509 certificate");
  // d2i_X509 moves p past what it parsed, so any other position than the end means trailing data.
  if (p != certificateDer.data() + certificateDer.size()) return Out::Error("bytes after the certificate");
  EVP_PKEY* key = X509_get0_pubkey(cert.get());  // owned by the certificate
  if (!key) return Out::Error("the certificate's key cannot be read");
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) return Out::Error("the certificate's key is not RSA");
  // With a null output the call only returns the length, which sizes the buffer.
  const int n = i2d_PublicKey(key, nullptr);
  if (n <= 0) return Out::Error("the RSA key cannot be encoded");
  std::vector<std::uint8_t> der(static_cast<std::size_t>(n));
  // The encoder advances the pointer it is given, so it gets a separate one.
  unsigned char* out = der.data();
  if (i2d_PublicKey(key, &out) != n) return Out::Error("the RSA key cannot be encoded");
  return Out::Ok(std::move(der));
}

}  // namespace engine::net
