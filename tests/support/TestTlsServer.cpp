/*
 * Serves HTTPS on a loopback port with one accepting thread and one worker thread per connection.
 * AcceptLoop hands each socket to Serve, which does the TLS handshake, then reads, records and
 * answers requests until the client leaves, an I/O step fails or the server stops. Blocking points
 * wait in poll on the wake pipe too, so the one byte the destructor writes ends all threads. The
 * mutex guards the worker list and the recorded requests, which tests may read while connections
 * are being served.
 */
#include "tests/support/TestTlsServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

TestTlsServer::TestTlsServer(Options options) : options_(std::move(options)) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate(ctx, options_.cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, options_.key.get()) != 1) {
    throw std::runtime_error("test TLS server: certificate or key not usable");
  }
  ctx_ = ctx;
  if (pipe2(wakePipe_, O_CLOEXEC) != 0) throw std::runtime_error("test TLS server: no pipe");
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;  // any free port; read back below
  socklen_t len = sizeof(addr);
  // The kernel picks the port at bind, and getsockname writes it back into addr, from which port_
  // is set.
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(listenFd_, 64) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("test TLS server: cannot listen on loopback");
  }
  port_ = ntohs(addr.sin_port);
  // The thread starts last, because it uses the listening socket, the wake pipe and the TLS
  // context at once.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

TestTlsServer::~TestTlsServer() {
  (void)!write(wakePipe_[1], "x", 1);  // never read: every wait sees it from now on
  // The acceptor is joined first: it is the one thread that adds workers, so the list is final
  // afterwards.
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // The threads are moved out and joined without the lock. A worker may still need mutex_ to
    // record a request, and joining it with the lock held would deadlock.
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
  close(listenFd_);
  close(wakePipe_[0]);
  close(wakePipe_[1]);
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::string TestTlsServer::Url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> TestTlsServer::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

std::vector<TestTlsServer::Request> TestTlsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Blocks until fd is ready or in error (true) or the server is stopping (false). The stop is
// tested first, so it wins when both are reported.
bool TestTlsServer::Wait(int fd, bool write) const {
  pollfd p[2] = {{fd, static_cast<short>(write ? POLLOUT : POLLIN), 0}, {wakePipe_[0], POLLIN, 0}};
  for (;;) {
    // An interrupted poll is simply repeated.
    if (poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return false;
    if (p[0].revents) return true;
  }
}

void TestTlsServer::AcceptLoop() {
  for (;;) {
    if (!Wait(listenFd_, false)) return;
    // The socket is non-blocking so that OpenSSL returns to the caller instead of blocking in a
    // read, where the stop byte would go unnoticed.
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    // Small writes go out at once, as a real server's do (no Nagle wait on
    // the client's delayed acknowledgement).
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    ++connections_;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void TestTlsServer::Serve(int fd) {
  if (options_.behaviour == Behaviour::kAcceptAndStall) {
    // Holds the connection open in silence until the server stops, so the client has to run into
    // its own timeout.
    pollfd p{wakePipe_[0], POLLIN, 0};
    poll(&p, 1, -1);
    close(fd);
    return;
  }
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  // Non-blocking I/O with waits that also watch the stop pipe.
  auto io = [&](auto&& op) -> int {
    for (;;) {
      const int r = op();
      if (r > 0) return r;
      // The direction to wait for comes from OpenSSL, not from the operation, since a TLS read may
      // need to write and a write may need to read. A stop makes Wait return false, which falls
      // through to -1.
      const int e = SSL_get_error(ssl, r);
      if (e == SSL_ERROR_WANT_READ && Wait(fd, false)) continue;
      if (e == SSL_ERROR_WANT_WRITE && Wait(fd, true)) continue;
      return -1;
    }
  };
  if (io([&] { return SSL_accept(ssl); }) > 0) {
    std::string in;
    char buf[4096];
    for (bool open = true; open;) {
      std::size_t end;
      // Bytes left in the buffer after one request are searched before more are read, so a
      // following request that arrived with it is not lost.
      while ((end = in.find("\r\n\r\n")) == std::string::npos) {
        const int n = io([&] { return SSL_read(ssl, buf, sizeof(buf)); });
        if (n <= 0) {
          open = false;
          break;
        }
        in.append(buf, static_cast<std::size_t>(n));
      }
      if (!open) break;
      const std::string head = in.substr(0, end);
      in.erase(0, end + 4);
      const std::size_t s1 = head.find(' ');
      const std::size_t s2 = head.find(' ', s1 + 1);
      // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so 6 characters from 4 on give
      // "/a?b=1". A line without a space gives an empty target.
      const std::string target = s1 == std::string::npos ? "" : head.substr(s1 + 1, s2 - s1 - 1);
      // A body, by its Content-Length (the client sends no chunked bodies).
      std::size_t bodyLength = 0;
      for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
        constexpr std::string_view kLength = "content-length:";
        std::string name = head.substr(at + 2, kLength.size());
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // at points to the line break before the header, hence the 2. For "Content-Length: 12"
        // strtoul skips the space and gives 12; without the header the length stays 0.
        if (name == kLength) bodyLength = std::strtoul(head.c_str() + at + 2 + kLength.size(), nullptr, 10);
      }
      while (open && in.size() < bodyLength) {
        const int n = io([&] { return SSL_read(ssl, buf, sizeof(buf)); });
        if (n <= 0) open = false;
        if (n > 0) in.append(buf, static_cast<std::size_t>(n));
      }
      if (!open) break;
      std::string body = in.substr(0, bodyLength);
      in.erase(0, bodyLength);
      {
        // Recorded before the reply goes out, so a test that has its answer also finds the request
        // in the lists.
        std::lock_guard lock(mutex_);
        targets_.push_back(target);
        requests_.push_back({head, std::move(body)});
      }
      if (options_.behaviour == Behaviour::kReadRequestAndStall) {
        pollfd p{wakePipe_[0], POLLIN, 0};
        poll(&p, 1, -1);
        break;
      }
      // The route runs on the connection's thread without the lock, so with several connections it
      // can be called concurrently.
      const Reply reply = options_.route ? options_.route(target) : options_.reply;
      const std::string out = reply.statusLine + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                              std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
      if (io([&] { return SSL_write(ssl, out.data(), static_cast<int>(out.size())); }) <= 0) break;
    }
  }
  SSL_free(ssl);
  ERR_clear_error();
  close(fd);
}

}  // namespace testsupport
