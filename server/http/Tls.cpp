/*
 * Builds the context step by step and returns the first failure as an error that says which step
 * or file caused it, so a caller gets either a context with a matching certificate and key or a
 * message to show.
 */
#include "server/http/Tls.h"

#include <openssl/ssl.h>

namespace server {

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
  // States the lower bound once more as a single value, through the native handle, beside the
  // flags that exclude the older versions one by one.
  SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
  context->use_certificate_chain_file(certificate.string(), ec);
  if (ec) return R::Error("TLS certificate " + certificate.string() + ": " + ec.message());
  // The message never holds the key's content, only why it did not load.
  context->use_private_key_file(privateKey.string(), ssl::context::pem, ec);
  if (ec) return R::Error("TLS private key " + privateKey.string() + ": " + ec.message());
  // Needs both files loaded. Each can be well-formed and still belong to another pair, which would
  // otherwise show only when clients connect.
  if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
    return R::Error("TLS private key " + privateKey.string() + " does not match the certificate");
  }
  return R::Ok(std::move(context));
}

}  // namespace server
