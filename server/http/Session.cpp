#include "server/http/Session.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <optional>
#include <string>

#include "server/ServerLog.h"
#include "server/http/Listener.h"
#include "server/http/ProxyProtocol.h"

namespace server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

bool IsParseError(const beast::error_code& ec) {
  return ec.category() == beast::http::make_error_code(http::error::bad_target).category();
}

}  // namespace

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, net::ssl::context& tls, std::shared_ptr<Listener> listener)
      : stream_(std::move(socket), tls), listener_(std::move(listener)) {
    beast::error_code ec;
    const auto remote = beast::get_lowest_layer(stream_).socket().remote_endpoint(ec);
    client_ = ec ? std::string("unknown") : remote.address().to_string();
    if (!ec) peer_ = remote.address();
    // A dual-stack listener sees IPv4 proxies as ::ffff:a.b.c.d.
    if (peer_.is_v6() && peer_.to_v6().is_v4_mapped()) peer_ = net::ip::make_address_v4(net::ip::v4_mapped, peer_.to_v6());
  }

  ~Session() {
    if (id_ != 0) listener_->Unregister(id_);
  }

  void Run() {
    id_ = listener_->Register(shared_from_this());
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      const auto& proxies = self->listener_->limits().proxies;
      if (proxies.empty()) return self->Handshake();
      if (std::find(proxies.begin(), proxies.end(), self->peer_) == proxies.end()) {
        LogWarning("closing a connection from " + self->client_ + ", which is not a configured proxy");
        return self->Close();
      }
      self->ReadProxyHeader();
    });
  }

  // From the listener on shutdown, on any thread.
  void Stop() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      self->stopping_ = true;
      if (self->state_ == State::kIdle || self->state_ == State::kHandshake) self->Close();
    });
  }

 private:
  enum class State { kHandshake, kIdle, kReading, kHandling, kWriting, kClosing };

  tcp::socket& Socket() { return beast::get_lowest_layer(stream_).socket(); }
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  void Handshake() {
    state_ = State::kHandshake;
    // The handshake and the first request share one deadline.
    Lowest().expires_after(listener_->limits().requestTimeout);
    stream_.async_handshake(net::ssl::stream_base::server,
                            [self = shared_from_this()](beast::error_code ec) {
                              if (ec) return self->Close();
                              self->WaitForRequest(true);
                            });
  }

  // The PROXY header before the TLS bytes; what was read past it is the
  // start of the handshake. Under the same deadline as the handshake.
  void ReadProxyHeader() {
    state_ = State::kHandshake;
    Lowest().expires_after(listener_->limits().requestTimeout);
    const std::size_t have = proxyBytes_.size();
    proxyBytes_.resize(kMaxProxyHeader);
    Lowest().async_read_some(
        net::buffer(proxyBytes_.data() + have, kMaxProxyHeader - have),
        [self = shared_from_this(), have](beast::error_code ec, std::size_t n) {
          if (ec) return self->Close();
          self->proxyBytes_.resize(have + n);
          const ProxyHeader header = ParseProxyHeader(self->proxyBytes_);
          if (header.status == ProxyHeader::Status::kIncomplete && self->proxyBytes_.size() < kMaxProxyHeader) {
            return self->ReadProxyHeader();
          }
          if (header.status != ProxyHeader::Status::kComplete) {
            LogWarning("closing a connection from proxy " + self->client_ + " without a valid PROXY header");
            return self->Close();
          }
          if (header.client) self->client_ = *header.client;
          self->proxyBytes_.erase(0, header.length);
          self->stream_.async_handshake(net::ssl::stream_base::server, net::buffer(self->proxyBytes_),
                                        [self](beast::error_code ec2, std::size_t) {
                                          if (ec2) return self->Close();
                                          self->proxyBytes_.clear();
                                          self->WaitForRequest(true);
                                        });
        });
  }

  void WaitForRequest(bool first) {
    if (stopping_ || listener_->stopping()) return Shutdown();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(listener_->limits().maxHeaderBytes));
    state_ = State::kIdle;
    if (!first) Lowest().expires_after(listener_->limits().idleTimeout);
    // The first bytes end the idle wait; from then on the whole request must
    // arrive within the request timeout.
    http::async_read_some(stream_, buffer_, *parser_,
                          [self = shared_from_this(), first](beast::error_code ec, std::size_t) {
                            if (ec) return self->ReadFailed(ec);
                            if (self->parser_->is_done()) return self->Handle();
                            self->state_ = State::kReading;
                            if (!first) self->Lowest().expires_after(self->listener_->limits().requestTimeout);
                            http::async_read(self->stream_, self->buffer_, *self->parser_,
                                             [self](beast::error_code ec2, std::size_t) {
                                               if (ec2) return self->ReadFailed(ec2);
                                               self->Handle();
                                             });
                          });
  }

  void ReadFailed(const beast::error_code& ec) {
    if (ec == http::error::header_limit) return Refuse(431, "Request Header Fields Too Large");
    if (ec == http::error::unexpected_body || ec == http::error::body_limit) return Refuse(400, "Bad Request");
    if (IsParseError(ec) && ec != http::error::end_of_stream && ec != http::error::partial_message) {
      return Refuse(400, "Bad Request");
    }
    // The client left, timed out or the server is stopping.
    if (ec == beast::error::timeout) LogDebug("closing a connection from " + client_ + " that timed out");
    Close();
  }

  // Answers a request that could not be read and closes the connection.
  void Refuse(int status, std::string body) {
    keepAlive_ = false;
    Write(Answer{status, std::move(body)});
  }

  void Handle() {
    state_ = State::kHandling;
    Lowest().expires_never();
    const auto& request = parser_->get();
    keepAlive_ = request.keep_alive();
    const bool isGet = request.method() == http::verb::get;
    const std::string target(request.target());
    ifNoneMatch_ = std::string(request[http::field::if_none_match]);
    // The reply may come from the writer thread; it keeps the io_context
    // running until it is back on this session's strand.
    auto guard = std::make_shared<net::executor_work_guard<net::any_io_executor>>(stream_.get_executor());
    listener_->router().Handle(isGet, target, client_, [self = shared_from_this(), guard](Answer answer) {
      net::post(self->stream_.get_executor(), [self, guard, answer = std::move(answer)]() mutable {
        self->Write(std::move(answer));
        guard->reset();
      });
    });
  }

  void Write(Answer answer) {
    state_ = State::kWriting;
    response_ = {};
    response_.version(11);
    response_.result(static_cast<http::status>(answer.status));
    response_.set(http::field::content_type, answer.contentType);
    bool notModified = false;
    for (auto& [name, value] : answer.headers) {
      if (name == "ETag" && answer.status == 200 && !ifNoneMatch_.empty() && ifNoneMatch_ == value) notModified = true;
      response_.set(name, value);
    }
    response_.keep_alive(keepAlive_ && !stopping_ && !listener_->stopping());
    if (notModified) {
      response_.result(http::status::not_modified);
    } else {
      response_.body() = std::move(answer.body);
    }
    response_.prepare_payload();
    Lowest().expires_after(listener_->limits().requestTimeout);
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Close();
      if (!self->response_.keep_alive()) return self->Shutdown();
      self->WaitForRequest(false);
    });
  }

  void Shutdown() {
    state_ = State::kClosing;
    Lowest().expires_after(std::chrono::seconds(1));
    stream_.async_shutdown([self = shared_from_this()](beast::error_code) { self->Close(); });
  }

  void Close() {
    state_ = State::kClosing;
    beast::error_code ec;
    Socket().shutdown(tcp::socket::shutdown_both, ec);
    Lowest().close();
  }

  beast::ssl_stream<beast::tcp_stream> stream_;
  std::shared_ptr<Listener> listener_;
  std::string client_;
  boost::asio::ip::address peer_;
  std::string proxyBytes_;
  std::uint64_t id_ = 0;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::string_body> response_;
  State state_ = State::kHandshake;
  bool keepAlive_ = true;
  bool stopping_ = false;
  std::string ifNoneMatch_;  // of the request being answered
};

void StartSession(tcp::socket socket, net::ssl::context& tls, const std::shared_ptr<Listener>& listener) {
  std::make_shared<Session>(std::move(socket), tls, listener)->Run();
}

void StopSession(const std::shared_ptr<Session>& session) { session->Stop(); }

}  // namespace server
