#include "tests/support/RawHttps.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include "tests/support/ServerProcess.h"

namespace testsupport {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

bool IsEnd(const boost::system::error_code& ec) { return ec == net::error::eof || ec == net::ssl::error::stream_truncated; }

std::string Fingerprint(SSL* ssl) {
  X509* cert = SSL_get1_peer_certificate(ssl);
  if (!cert) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  X509_digest(cert, EVP_sha256(), digest, &n);
  X509_free(cert);
  std::string hex;
  for (unsigned int i = 0; i < n; ++i) {
    static const char* digits = "0123456789abcdef";
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

template <class Stream>
void Exchange(Stream& stream, const std::string& target, RawAnswer& out, boost::system::error_code& ec) {
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  net::write(stream, net::buffer(request), ec);
  std::string answer;
  char buf[4096];
  while (!ec) {
    const std::size_t n = stream.read_some(net::buffer(buf), ec);
    answer.append(buf, n);
  }
  if (answer.empty()) {
    out.status = IsEnd(ec) ? "" : "<" + ec.message() + ">";
    return;
  }
  out.status = answer.substr(0, answer.find("\r\n"));
  const std::size_t body = answer.find("\r\n\r\n");
  if (body != std::string::npos) out.body = answer.substr(body + 4);
}

}  // namespace

RawAnswer RawGet(int port, const std::string& target, const RawHttpsOptions& options) {
  RawAnswer out;
  net::io_context io;
  net::ssl::context tls(net::ssl::context::tls_client);
  if (options.verify) {
    tls.load_verify_file(ServerProcess::CertificatePath().string());
    tls.set_verify_mode(net::ssl::verify_peer);
  } else {
    tls.set_verify_mode(net::ssl::verify_none);
  }
  net::ssl::stream<tcp::socket> stream(io, tls);
  boost::system::error_code ec;
  stream.next_layer().open(tcp::v4(), ec);
  if (!ec && !options.localAddress.empty()) {
    stream.next_layer().bind({net::ip::make_address(options.localAddress), 0}, ec);
  }
  if (!ec) stream.next_layer().connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
  if (!ec && !options.cleartext.empty()) net::write(stream.next_layer(), net::buffer(options.cleartext), ec);
  if (options.plain) {
    if (!ec) Exchange(stream.next_layer(), target, out, ec);
    else out.status = "<" + ec.message() + ">";
    return out;
  }
  if (!ec) stream.handshake(net::ssl::stream_base::client, ec);
  if (ec) {
    out.status = IsEnd(ec) ? "" : "<" + ec.message() + ">";
    return out;
  }
  out.certificate = Fingerprint(stream.native_handle());
  Exchange(stream, target, out, ec);
  return out;
}

std::string RawVersionStatus(int port, const RawHttpsOptions& options) {
  return RawGet(port, "/Lunadrift/getVersion.php?", options).status;
}

}  // namespace testsupport
