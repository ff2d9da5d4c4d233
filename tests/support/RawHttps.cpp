#include "tests/support/RawHttps.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <fstream>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include "tests/support/ServerProcess.h"

namespace testsupport {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// A peer that closes TCP without a TLS close_notify yields stream_truncated; both count as a plain
// end, which callers report as an empty status rather than an error in angle brackets.
bool IsEnd(const boost::system::error_code& ec) { return ec == net::error::eof || ec == net::ssl::error::stream_truncated; }

// SHA-256 of the certificate as 64 lowercase hex digits, or empty when the peer sent none.
// SSL_get1_peer_certificate hands over a reference, which X509_free gives back.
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

// Sends one GET that closes the connection and reads the answer to its end
// (ec then holds what ended it).
template <class Stream>
std::string SendAndReadAll(Stream& stream, const std::string& target, const std::string& extraHeaders,
                           boost::system::error_code& ec, const std::string* body = nullptr) {
  // A null body makes a GET; an empty one is still a POST, with Content-Length: 0. Each extra
  // header must bring its own CRLF, because the next header or the blank line follows directly.
  const std::string request = std::string(body ? "POST " : "GET ") + target +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders +
                              (body ? "Content-Length: " + std::to_string(body->size()) + "\r\n\r\n" + *body
                                    : std::string("\r\n"));
  net::write(stream, net::buffer(request), ec);
  std::string answer;
  char buf[4096];
  // Only an error ends the loop: Connection: close has the server end the stream, which arrives as
  // an error code. A failed write skips reading, so the answer stays empty.
  while (!ec) {
    const std::size_t n = stream.read_some(net::buffer(buf), ec);
    answer.append(buf, n);
  }
  return answer;
}

// The status is the first line without its CRLF, the body whatever follows the first blank line,
// not decoded further. An error after some bytes have arrived doesn't show in the status.
template <class Stream>
void Exchange(Stream& stream, const std::string& target, RawAnswer& out, boost::system::error_code& ec,
              const std::string* sent = nullptr) {
  const std::string answer =
      SendAndReadAll(stream, target, sent ? "Content-Type: application/octet-stream\r\n" : "", ec, sent);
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
  return RawRequest(port, target, nullptr, options);
}

RawAnswer RawPost(int port, const std::string& target, const std::string& body, const RawHttpsOptions& options) {
  return RawRequest(port, target, &body, options);
}

RawAnswer RawRequest(int port, const std::string& target, const std::string* body, const RawHttpsOptions& options) {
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
  // Opened before connect because bind needs an open socket; port 0 in the bind leaves the source
  // port to the system.
  stream.next_layer().open(tcp::v4(), ec);
  if (!ec && !options.localAddress.empty()) {
    stream.next_layer().bind({net::ip::make_address(options.localAddress), 0}, ec);
  }
  if (!ec) stream.next_layer().connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
  // Written to the TCP layer, so the server receives these bytes ahead of the ClientHello.
  if (!ec && !options.cleartext.empty()) net::write(stream.next_layer(), net::buffer(options.cleartext), ec);
  if (options.plain) {
    if (!ec) Exchange(stream.next_layer(), target, out, ec, body);
    else out.status = "<" + ec.message() + ">";
    return out;
  }
  if (!ec) stream.handshake(net::ssl::stream_base::client, ec);
  if (ec) {
    // A server that hangs up during the handshake gives an empty status; a refused connection
    // gives its message in angle brackets.
    out.status = IsEnd(ec) ? "" : "<" + ec.message() + ">";
    return out;
  }
  out.certificate = Fingerprint(stream.native_handle());
  Exchange(stream, target, out, ec, body);
  return out;
}

std::string RawVersionStatus(int port, const RawHttpsOptions& options) {
  return RawGet(port, "/Lunadrift/getVersion.php?", options).status;
}

// Returns status line, headers and body as received, always verifying the certificate. Empty means
// a failed connect or handshake, or a server that sent nothing.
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
  return SendAndReadAll(stream, target, extraHeaders, ec);
}

HeldConnection::HeldConnection(int port, const std::string& localAddress, const std::string& cleartext) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  sockaddr_in server = local;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  bool ok = true;
  if (!localAddress.empty()) {
    ok = inet_pton(AF_INET, localAddress.c_str(), &local.sin_addr) == 1 &&
         bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
  }
  ok = ok && connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
  ok = ok && (cleartext.empty() ||
              send(fd_, cleartext.data(), cleartext.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(cleartext.size()));
  // After any failure fd_ is -1, which ClosedByServer reports as closed and the destructor skips.
  if (!ok) {
    close(fd_);
    fd_ = -1;
  }
}

HeldConnection::~HeldConnection() {
  if (fd_ >= 0) close(fd_);
}

// A timeout gives false. Once the end has been seen, closed_ keeps the answer true without polling
// again.
bool HeldConnection::ClosedByServer(std::chrono::milliseconds within) {
  if (fd_ < 0 || closed_) return true;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(within.count())) <= 0) return false;
  char c;
  // Nothing is ever sent to a connection that speaks no TLS: readable means
  // the end of the stream (or a reset).
  closed_ = recv(fd_, &c, 1, MSG_DONTWAIT) <= 0;
  return closed_;
}

namespace {

SSL_CTX* UncheckedClientContext() {
  static SSL_CTX* ctx = [] {
    SSL_CTX* c = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
    return c;
  }();
  return ctx;
}

}  // namespace

IdleTlsConnection::IdleTlsConnection(int port, const std::string& localAddress) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, localAddress.c_str(), &local.sin_addr);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
  if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    return;
  }
  // Bounds each blocking receive to 30 seconds, in the handshake as well as in the answer, so a
  // silent server can't hang the test.
  timeval tv{30, 0};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  SSL* ssl = SSL_new(UncheckedClientContext());
  ssl_ = ssl;
  SSL_set_fd(ssl, fd_);
  static const std::string request = "GET /Lunadrift/getVersion.php? HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  if (SSL_connect(ssl) != 1 || SSL_write(ssl, request.data(), static_cast<int>(request.size())) <= 0) return;
  std::string answer;
  char buf[1024];
  // The connection stays open, so no end of stream marks the answer's end; it is computed instead.
  // With the blank line at offset 120 and Content-Length: 5, reading stops at 129 bytes. The
  // header's name, colon and space take 16 characters.
  for (;;) {
    const std::size_t end = answer.find("\r\n\r\n");
    const std::size_t length = answer.find("Content-Length: ");
    if (end != std::string::npos && length != std::string::npos &&
        answer.size() >= end + 4 + std::stoul(answer.substr(length + 16))) {
      break;
    }
    const int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  ok_ = answer.rfind("HTTP/1.1 200", 0) == 0;
}

IdleTlsConnection::~IdleTlsConnection() {
  // SSL_set_fd doesn't give the SSL object ownership of the descriptor, so it is closed
  // separately.
  if (ssl_) SSL_free(static_cast<SSL*>(ssl_));
  if (fd_ >= 0) close(fd_);
}

std::string SpreadAddress(int connection) {
  const int group = connection / 25;
  return "127.0." + std::to_string(1 + group / 250) + "." + std::to_string(1 + group % 250);
}

long ResidentKiB(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // substr(6) drops the label; stol skips the blanks and stops before the unit. A process that
    // is gone falls through to -1.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace testsupport
