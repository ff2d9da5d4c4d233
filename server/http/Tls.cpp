#include "server/http/Tls.h"

#include <openssl/ssl.h>

namespace server {
namespace {

constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

}  // namespace

engine::Result<std::unique_ptr<boost::asio::ssl::context>> MakeTlsContext(const std::filesystem::path& certificate,
                                                                          const std::filesystem::path& privateKey) {
  using R = engine::Result<std::unique_ptr<boost::asio::ssl::context>>;
  namespace ssl = boost::asio::ssl;
  auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
  boost::system::error_code ec;
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                           ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
                       ec);
  if (ec) return R::Error("TLS options: " + ec.message());
  SSL_CTX* native = context->native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  // TLS 1.2: forward-secret key exchange and AEAD ciphers only, in the
  // server's order (a client offering a weaker suite first does not get it).
  // TLS 1.3 suites are all of that kind and keep OpenSSL's defaults.
  if (SSL_CTX_set_cipher_list(native, kTls12Ciphers) != 1) return R::Error("TLS 1.2 cipher list refused");
  SSL_CTX_set_options(native, SSL_OP_CIPHER_SERVER_PREFERENCE);
  // An idle connection gives its record buffers back until its next request.
  SSL_CTX_set_mode(native, SSL_MODE_RELEASE_BUFFERS);
  context->use_certificate_chain_file(certificate.string(), ec);
  if (ec) return R::Error("TLS certificate " + certificate.string() + ": " + ec.message());
  // The message never holds the key's content, only why it did not load.
  context->use_private_key_file(privateKey.string(), ssl::context::pem, ec);
  if (ec) return R::Error("TLS private key " + privateKey.string() + ": " + ec.message());
  if (SSL_CTX_check_private_key(native) != 1) {
    return R::Error("TLS private key " + privateKey.string() + " does not match the certificate");
  }
  return R::Ok(std::move(context));
}

}  // namespace server
