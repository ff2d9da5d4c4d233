/*
 * Runs OpenSSL directly over a non-blocking socket by way of a custom BIO. The constructor ties
 * the SSL object, the BIO and a Transport together; the BIO callbacks reach the descriptor through
 * that Transport. Handshake, Read, Write and Shutdown each pass one OpenSSL call to Try, and
 * Outcome turns its result into done, failed, or waiting for the socket to become readable or
 * writable. Bytes given to SetReceived must be in place before the handshake, since BioRead serves
 * them ahead of the socket.
 */
#include "server/http/TlsSocket.h"

#include <sys/socket.h>

#include <openssl/bio.h>
#include <openssl/err.h>

#include <cerrno>
#include <cstring>

namespace server {

namespace net = boost::asio;

// The descriptor, and what was read from it before TLS began.
struct TlsSocket::Transport {
  int fd = -1;
  std::string received;
  // Offset into received of the next byte to hand out.
  std::size_t taken = 0;
};

namespace {

// Serves the held bytes first and turns to the socket once they are used up. With 100 bytes held
// and a size of 30, four calls return 30, 30, 30 and 10, and the fifth calls recv.
int BioRead(BIO* bio, char* out, int size) {
  auto* t = static_cast<TlsSocket::Transport*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  if (t->taken < t->received.size()) {
    const std::size_t n = std::min(t->received.size() - t->taken, static_cast<std::size_t>(size));
    std::memcpy(out, t->received.data() + t->taken, n);
    t->taken += n;
    // Assigning a new string gives the storage back instead of keeping it for the life of the
    // connection.
    if (t->taken == t->received.size()) t->received = std::string();
    return static_cast<int>(n);
  }
  const ssize_t n = recv(t->fd, out, static_cast<std::size_t>(size), 0);
  // The retry flag is what makes SSL_get_error report a want instead of a failure.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(bio);
  return static_cast<int>(n);
}

int BioWrite(BIO* bio, const char* in, int size) {
  auto* t = static_cast<TlsSocket::Transport*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  // MSG_NOSIGNAL: a client that left is an error here, not a SIGPIPE.
  const ssize_t n = send(t->fd, in, static_cast<std::size_t>(size), MSG_NOSIGNAL);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(bio);
  return static_cast<int>(n);
}

// OpenSSL flushes its BIO during the handshake and takes 0 as a failure. Nothing is buffered here,
// so a flush has succeeded as soon as it is asked for.
long BioCtrl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

BIO_METHOD* SocketMethod() {
  // Built once, on first use, and shared by all connections; the static's initialization is
  // thread-safe.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "lunadrift socket");
    BIO_meth_set_read(m, BioRead);
    BIO_meth_set_write(m, BioWrite);
    BIO_meth_set_ctrl(m, BioCtrl);
    return m;
  }();
  return method;
}

}  // namespace

TlsSocket::TlsSocket(net::ip::tcp::socket socket, net::ssl::context& tls)
    : socket_(std::move(socket)), ssl_(SSL_new(tls.native_handle())), transport_(new Transport) {
  boost::system::error_code ec;
  socket_.non_blocking(true, ec);
  transport_->fd = socket_.native_handle();
  BIO* bio = BIO_new(SocketMethod());
  BIO_set_data(bio, transport_);
  BIO_set_init(bio, 1);
  // The SSL object takes over the BIO; passing the same one for both directions hands over a
  // single reference.
  SSL_set_bio(ssl_, bio, bio);
  SSL_set_accept_state(ssl_);
  // A retried write may come from another address, as a short joined string moves with its
  // operation. Partial writes let a call report success after one record.
  SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
}

TlsSocket::~TlsSocket() {
  // The BIO points at the Transport, so it goes first.
  SSL_free(ssl_);  // frees the BIO too
  delete transport_;
}

void TlsSocket::SetReceived(std::string bytes) {
  transport_->received = std::move(bytes);
  transport_->taken = 0;
}

void TlsSocket::Cancel() {
  cancelled_ = true;
  boost::system::error_code ec;
  socket_.cancel(ec);
}

void TlsSocket::Close() {
  boost::system::error_code ec;
  socket_.shutdown(net::ip::tcp::socket::shutdown_both, ec);
  socket_.close(ec);
  // From here on Try answers bad_descriptor without calling OpenSSL.
  transport_->fd = -1;
}

TlsSocket::Attempt TlsSocket::Outcome(int result, std::size_t bytes) {
  if (result == 1) return Attempt{Want::kNothing, {}, bytes};
  const int error = SSL_get_error(ssl_, result);
  switch (error) {
    case SSL_ERROR_WANT_READ: return Attempt{Want::kRead, {}, 0};
    case SSL_ERROR_WANT_WRITE: return Attempt{Want::kWrite, {}, 0};
    case SSL_ERROR_ZERO_RETURN: return Attempt{Want::kNothing, net::error::eof, 0};
    case SSL_ERROR_SYSCALL: {
      // Saved first, because clearing the error queue may change errno.
      const int saved = errno;
      ERR_clear_error();
      // The peer closed the TCP connection without a TLS close.
      if (saved == 0) return Attempt{Want::kNothing, net::ssl::error::stream_truncated, 0};
      return Attempt{Want::kNothing, boost::system::error_code(saved, boost::system::system_category()), 0};
    }
    default: {
      const unsigned long e = ERR_get_error();
      ERR_clear_error();
      return Attempt{Want::kNothing,
                     boost::system::error_code(e ? static_cast<int>(e) : error, net::error::get_ssl_category()), 0};
    }
  }
}

// Outcome must follow the call on the same thread with nothing in between, as it reads what the
// call left behind.
template <class Call>
TlsSocket::Attempt TlsSocket::Try(Call call) {
  if (transport_->fd < 0) return Attempt{Want::kNothing, net::error::bad_descriptor, 0};
  // SSL_get_error reads the thread's error queue and errno: both start clear.
  ERR_clear_error();
  errno = 0;
  std::size_t n = 0;
  const int r = call(n);
  return Outcome(r, n);
}

TlsSocket::Attempt TlsSocket::Handshake() {
  return Try([this](std::size_t&) { return SSL_do_handshake(ssl_); });
}

TlsSocket::Attempt TlsSocket::Shutdown() {
  // Our close_notify is enough: the connection closes right after, without
  // waiting for the client's (0: sent, not yet answered).
  return Try([this](std::size_t&) { return SSL_shutdown(ssl_) >= 0 ? 1 : -1; });
}

TlsSocket::Attempt TlsSocket::Read(net::mutable_buffer buffer) {
  // An empty buffer succeeds at once with zero bytes and leaves OpenSSL alone.
  if (buffer.size() == 0) return Attempt{};
  return Try([&](std::size_t& n) { return SSL_read_ex(ssl_, buffer.data(), buffer.size(), &n); });
}

TlsSocket::Attempt TlsSocket::Write(net::const_buffer buffer) {
  if (buffer.size() == 0) return Attempt{};
  return Try([&](std::size_t& n) { return SSL_write_ex(ssl_, buffer.data(), buffer.size(), &n); });
}

}  // namespace server
