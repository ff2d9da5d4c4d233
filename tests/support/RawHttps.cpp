#include "tests/support/RawHttps.h"

#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include "tests/support/ServerProcess.h"

namespace testsupport {

std::string RawVersionStatus(int port, const RawHttpsOptions& options) {
  namespace net = boost::asio;
  using tcp = net::ip::tcp;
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
  if (!ec) stream.handshake(net::ssl::stream_base::client, ec);
  if (ec) return ec == net::error::eof || ec == net::ssl::error::stream_truncated ? "" : "<" + ec.message() + ">";
  const std::string request =
      "GET /Lunadrift/getVersion.php? HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  net::write(stream, net::buffer(request), ec);
  std::string answer;
  char buf[512];
  while (!ec && answer.find("\r\n") == std::string::npos) {
    const std::size_t n = stream.read_some(net::buffer(buf), ec);
    answer.append(buf, n);
  }
  if (answer.empty()) return ec == net::error::eof || ec == net::ssl::error::stream_truncated ? "" : "<" + ec.message() + ">";
  return answer.substr(0, answer.find("\r\n"));
}

std::string RawHttpsGet(int port, const std::string& target, const std::string& extraHeaders) {
  namespace net = boost::asio;
  using tcp = net::ip::tcp;
  net::io_context io;
  net::ssl::context tls(net::ssl::context::tls_client);
  tls.load_verify_file(ServerProcess::CertificatePath().string());
  tls.set_verify_mode(net::ssl::verify_peer);
  net::ssl::stream<tcp::socket> stream(io, tls);
  boost::system::error_code ec;
  stream.next_layer().connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
  if (!ec) stream.handshake(net::ssl::stream_base::client, ec);
  if (ec) return "";
  const std::string request =
      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders + "\r\n";
  net::write(stream, net::buffer(request), ec);
  std::string answer;
  char buf[4096];
  while (!ec) {
    const std::size_t n = stream.read_some(net::buffer(buf), ec);
    answer.append(buf, n);
  }
  return answer;
}

}  // namespace testsupport
