// A server-side TLS connection straight over a non-blocking TCP socket, for
// Beast's HTTP reads and writes (AsyncReadStream, AsyncWriteStream).
//
// Why not asio::ssl::stream: it keeps four buffers of a TLS record (17 KiB
// each, two of its own and a BIO pair) for the connection's whole life, so
// an idle keep-alive connection cost about 80 KiB. Here OpenSSL reads from
// and writes to the socket itself (a BIO over the descriptor), and with
// SSL_MODE_RELEASE_BUFFERS its record buffers are given back while the
// connection waits: an idle connection holds the TLS state and the socket.
//
// Each operation tries OpenSSL at once and waits for the socket only when
// OpenSSL asks to (want read / want write). OpenSSL hands the socket one
// record at a time (a handshake flight is several), so the socket wants
// TCP_NODELAY (the listener sets it). One read and one write at a
// time, on the connection's strand. Timeouts are the caller's (Cancel).
#pragma once

#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>

#include <openssl/ssl.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

namespace server {

class TlsSocket {
 public:
  using executor_type = boost::asio::ip::tcp::socket::executor_type;

  TlsSocket(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls);
  ~TlsSocket();
  TlsSocket(const TlsSocket&) = delete;
  TlsSocket& operator=(const TlsSocket&) = delete;

  executor_type get_executor() { return socket_.get_executor(); }
  boost::asio::ip::tcp::socket& socket() { return socket_; }
  // Bytes read from the socket before the TLS handshake started (past a
  // PROXY header): the handshake reads them first.
  void SetReceived(std::string bytes);
  // Ends the operation in progress, and every one after it, with
  // operation_aborted until Resume (sticky, so that a cancel that comes
  // between two reads of one request is not lost).
  void Cancel();
  void Resume() { cancelled_ = false; }
  void Close();

  struct Transport;  // what the BIO reads from and writes to

  // What one try of an OpenSSL call came to.
  enum class Want { kNothing, kRead, kWrite };
  struct Attempt {
    Want want = Want::kNothing;
    boost::system::error_code ec;
    std::size_t bytes = 0;
  };

  template <class Handler>
  auto async_handshake(Handler&& handler) {
    return Run<void(boost::system::error_code)>([this] { return Handshake(); }, std::forward<Handler>(handler));
  }
  template <class Handler>
  auto async_shutdown(Handler&& handler) {
    return Run<void(boost::system::error_code)>([this] { return Shutdown(); }, std::forward<Handler>(handler));
  }
  template <class MutableBuffers, class Handler>
  auto async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    return Run<void(boost::system::error_code, std::size_t)>(
        [this, b = FirstOf<boost::asio::mutable_buffer>(buffers)] { return Read(b); },
        std::forward<Handler>(handler));
  }
  // A sequence of several buffers (an answer's header and body) goes out as
  // one TLS record, not a small packet each.
  template <class ConstBuffers, class Handler>
  auto async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    std::string joined;
    const std::size_t total = std::min(boost::asio::buffer_size(buffers), kMaxJoined);
    boost::asio::const_buffer first = FirstOf<boost::asio::const_buffer>(buffers);
    if (first.size() < total) {
      joined.resize(total);
      boost::asio::buffer_copy(boost::asio::buffer(joined), buffers);
    }
    return Run<void(boost::system::error_code, std::size_t)>(
        [this, first, joined = std::move(joined)] {
          return Write(joined.empty() ? first : boost::asio::buffer(joined));
        },
        std::forward<Handler>(handler));
  }

 private:
  static constexpr std::size_t kMaxJoined = 16 * 1024;  // one TLS record

  template <class Buffer, class Sequence>
  static Buffer FirstOf(const Sequence& buffers) {
    for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers); ++it) {
      Buffer b(*it);
      if (b.size() > 0) return b;
    }
    return Buffer();
  }

  // Tries `attempt` until it neither wants to read nor to write, waiting for
  // the socket in between. Never completes inside the initiating call.
  template <class Try, bool kBytes>
  struct Op {
    TlsSocket* socket;
    Try attempt;
    bool first = true;
    bool posted = false;
    Attempt result{};

    template <class Self>
    void operator()(Self& self, boost::system::error_code ec = {}) {
      if (posted) return Complete(self);
      const bool initiating = first;
      first = false;
      if (ec || socket->cancelled_) {
        result = Attempt{Want::kNothing, ec ? ec : boost::asio::error::operation_aborted, 0};
      } else {
        result = attempt();
        if (result.want != Want::kNothing) {
          return socket->socket_.async_wait(result.want == Want::kRead ? boost::asio::socket_base::wait_read
                                                                       : boost::asio::socket_base::wait_write,
                                            std::move(self));
        }
      }
      if (!initiating) return Complete(self);
      posted = true;
      boost::asio::post(socket->get_executor(), std::move(self));
    }

    template <class Self>
    void Complete(Self& self) {
      if constexpr (kBytes) {
        self.complete(result.ec, result.bytes);
      } else {
        self.complete(result.ec);
      }
    }
  };

  template <class Signature, class Try, class Handler>
  auto Run(Try attempt, Handler&& handler) {
    constexpr bool kBytes = std::is_same_v<Signature, void(boost::system::error_code, std::size_t)>;
    return boost::asio::async_compose<Handler, Signature>(Op<Try, kBytes>{this, std::move(attempt)}, handler, socket_);
  }

  Attempt Handshake();
  Attempt Shutdown();
  Attempt Read(boost::asio::mutable_buffer buffer);
  Attempt Write(boost::asio::const_buffer buffer);
  Attempt Outcome(int result, std::size_t bytes);
  // One OpenSSL call, `call(bytes)` returning its result.
  template <class Call>
  Attempt Try(Call call);

  boost::asio::ip::tcp::socket socket_;
  bool cancelled_ = false;
  SSL* ssl_ = nullptr;
  Transport* transport_ = nullptr;
};

}  // namespace server
