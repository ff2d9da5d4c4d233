#include "server/http/Session.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <optional>
#include <string>

#include "protocol/Endpoints.h"
#include "protocol/Replay.h"
#include "server/ServerLog.h"
#include "server/http/Listener.h"
#include "server/http/ProxyProtocol.h"
#include "server/http/TlsSocket.h"

namespace server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// What the wait for a request's first bytes reads at most; the parser reads
// the rest into the same buffer.
constexpr std::size_t kFirstRead = 1024;

// The one endpoint that takes a body (a run's replay): its path, and the
// most it may send, enforced while the body is read.
constexpr std::size_t kMaxBodyBytes = protocol::kMaxReplayBytes;
bool TakesBody(std::string_view target) {
  return target.substr(0, target.find('?')) == protocol::Info(protocol::Endpoint::kSubmitRun).path;
}

// All http::error values share one category, so any of them serves to obtain it. This also matches
// end_of_stream and partial_message, which ReadFailed has to exclude itself.
bool IsParseError(const beast::error_code& ec) {
  return ec.category() == beast::http::make_error_code(http::error::bad_target).category();
}

}  // namespace

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, net::ssl::context& tls, std::shared_ptr<Listener> listener, std::string admitted)
      : stream_(std::move(socket), tls), deadline_(stream_.get_executor()), listener_(std::move(listener)),
        admitted_(std::move(admitted)) {
    peer_ = PeerAddress(Socket());
    client_ = peer_.is_unspecified() ? std::string("unknown") : peer_.to_string();
  }

  ~Session() {
    if (id_ != 0) listener_->Unregister(id_);
    if (!admitted_.empty()) listener_->ReleaseAddress(admitted_);
  }

  void Run() {
    id_ = listener_->Register(shared_from_this());
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      const auto& proxies = self->listener_->limits().proxies;
      if (proxies.empty()) return self->Handshake();
      // Compares peer_, the socket's actual other end, and not client_, which a PROXY header later
      // replaces with the address it reports.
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
      // While reading, handling or writing only the flag is set. Write then answers without
      // keep-alive, and its callback shuts the connection down.
      if (self->state_ == State::kIdle || self->state_ == State::kHandshake) self->Close();
    });
  }

 private:
  enum class State { kHandshake, kIdle, kReading, kHandling, kWriting, kClosing };

  tcp::socket& Socket() { return stream_.socket(); }

  // The operation in progress ends (operation_aborted, timedOut_ set) unless
  // it is done within `limit`; each call replaces the previous deadline.
  void ExpiresAfter(std::chrono::milliseconds limit) {
    timedOut_ = false;
    stream_.Resume();
    deadline_.expires_after(limit);
    // A wait that expired just as its operation finished may already be
    // queued with success: the generation tells it from the current one.
    deadline_.async_wait([self = shared_from_this(), generation = ++deadlineGeneration_](beast::error_code ec) {
      if (ec || generation != self->deadlineGeneration_) return;  // replaced or cancelled
      self->timedOut_ = true;
      self->stream_.Cancel();
    });
  }
  void ExpiresNever() {
    timedOut_ = false;
    stream_.Resume();
    ++deadlineGeneration_;
    deadline_.cancel();
  }
  // The error of an operation, a timeout as beast::error::timeout.
  beast::error_code Why(const beast::error_code& ec) const {
    return timedOut_ && ec == net::error::operation_aborted ? beast::error_code(beast::error::timeout) : ec;
  }

  void Handshake() {
    state_ = State::kHandshake;
    ExpiresAfter(listener_->limits().handshakeTimeout);
    stream_.async_handshake([self = shared_from_this()](beast::error_code ec) { self->Handshaken(self->Why(ec)); });
  }

  void Handshaken(const beast::error_code& ec) {
    if (ec) {
      if (ec == beast::error::timeout) ++listener_->counters().handshakeTimeouts;
      return Close();
    }
    WaitForRequest(true);
  }

  // The PROXY header before the TLS bytes; what was read past it is the
  // start of the handshake. Under the same deadline as the handshake.
  void ReadProxyHeader() {
    state_ = State::kHandshake;
    ExpiresAfter(listener_->limits().handshakeTimeout);
    ReadMoreProxyHeader();
  }

  void ReadMoreProxyHeader() {
    const std::size_t have = proxyBytes_.size();
    proxyBytes_.resize(kMaxProxyHeader);
    Socket().async_read_some(
        net::buffer(proxyBytes_.data() + have, kMaxProxyHeader - have),
        [self = shared_from_this(), have](beast::error_code ec, std::size_t n) {
          if (ec || self->timedOut_) return self->Handshaken(self->timedOut_ ? beast::error::timeout : ec);
          self->proxyBytes_.resize(have + n);
          const ProxyHeader header = ParseProxyHeader(self->proxyBytes_);
          if (header.status == ProxyHeader::Status::kIncomplete && self->proxyBytes_.size() < kMaxProxyHeader) {
            return self->ReadMoreProxyHeader();
          }
          if (header.status != ProxyHeader::Status::kComplete) {
            LogWarning("closing a connection from proxy " + self->client_ + " without a valid PROXY header");
            return self->Close();
          }
          if (header.client) {
            // The player's share of connections, now that its address is known.
            if (!self->listener_->AdmitAddress(*header.client)) return self->Close();
            self->admitted_ = *header.client;
            self->client_ = *header.client;
          }
          self->proxyBytes_.erase(0, header.length);
          self->stream_.SetReceived(std::exchange(self->proxyBytes_, std::string()));
          self->stream_.async_handshake([self](beast::error_code ec2) { self->Handshaken(self->Why(ec2)); });
        });
  }

  // Waits for the first byte of the next request: on a kept-open connection
  // up to the idle timeout, on a new one within the request timeout of the
  // handshake. Between requests the connection holds no buffer of its own.
  void WaitForRequest(bool first) {
    if (stopping_ || listener_->stopping()) return Shutdown();
    state_ = State::kIdle;
    const auto& limits = listener_->limits();
    if (buffer_.size() > 0) return ReadRequest(true);  // the client sent it already (pipelining)
    buffer_.shrink_to_fit();
    ExpiresAfter(first ? limits.requestTimeout : limits.idleTimeout);
    stream_.async_read_some(buffer_.prepare(kFirstRead),
                            [self = shared_from_this(), first](beast::error_code ec, std::size_t n) {
                              if (ec) return self->ReadFailed(self->Why(ec));
                              self->buffer_.commit(n);
                              // A new connection's first request keeps the
                              // deadline that started at the handshake.
                              self->ReadRequest(!first);
                            });
  }

  // The rest of a request whose first bytes are in the buffer: whole within
  // the request timeout of its first byte.
  void ReadRequest(bool startTimer) {
    state_ = State::kReading;
    if (startTimer) ExpiresAfter(listener_->limits().requestTimeout);
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(listener_->limits().maxHeaderBytes));
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->ReadFailed(self->Why(ec));
      self->ReadBody();
    });
  }

  // A POST to the endpoint that takes one reads its body, up to its limit
  // (a longer Content-Length is refused before a byte of it is read); any
  // other request must have none.
  void ReadBody() {
    const auto& header = parser_->get();
    if (header.method() == http::verb::post && TakesBody(header.target())) {
      bodyParser_.emplace(std::move(*parser_));
      parser_.reset();
      bodyParser_->body_limit(kMaxBodyBytes);
      return http::async_read(stream_, buffer_, *bodyParser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec == http::error::body_limit) return self->Refuse(200, "-1");  // the endpoint's "refused"
        if (ec) return self->ReadFailed(self->Why(ec));
        self->Handle();
      });
    }
    if (parser_->is_done()) return Handle();
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->ReadFailed(self->Why(ec));
      self->Handle();
    });
  }

  void ReadFailed(const beast::error_code& ec) {
    if (ec == http::error::header_limit) return Refuse(431, "Request Header Fields Too Large");
    if (ec == http::error::unexpected_body || ec == http::error::body_limit) return Refuse(400, "Bad Request");
    if (IsParseError(ec) && ec != http::error::end_of_stream && ec != http::error::partial_message) {
      return Refuse(400, "Bad Request");
    }
    // The client left, timed out or the server is stopping.
    if (ec == beast::error::timeout) {
      if (state_ == State::kReading) ++listener_->counters().requestTimeouts;
      LogDebug("closing a connection from " + client_ + " that timed out");
    }
    Close();
  }

  // Answers a request that could not be read and closes the connection.
  void Refuse(int status, std::string body) {
    // After a failed read it is unclear where the next request would begin in the stream, so the
    // connection cannot be reused.
    keepAlive_ = false;
    Write(Answer{status, std::move(body)});
  }

  void Handle() {
    state_ = State::kHandling;
    ExpiresNever();
    std::string body;
    HttpMethod method = HttpMethod::kOther;
    std::string target;
    auto take = [&](auto& request) {
      keepAlive_ = request.keep_alive();
      method = request.method() == http::verb::get    ? HttpMethod::kGet
               : request.method() == http::verb::post ? HttpMethod::kPost
                                                      : HttpMethod::kOther;
      target = std::string(request.target());
      ifNoneMatch_ = std::string(request[http::field::if_none_match]);
    };
    if (bodyParser_) {
      take(bodyParser_->get());
      body = std::move(bodyParser_->get().body());
      bodyParser_.reset();
    } else {
      take(parser_->get());
    }
    parser_.reset();
    // The reply may come from the writer thread; it keeps the io_context
    // running until it is back on this session's strand.
    auto guard = std::make_shared<net::executor_work_guard<net::any_io_executor>>(stream_.get_executor());
    listener_->router().Handle(method, target, client_, std::move(body), [self = shared_from_this(), guard](Answer answer) {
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
    ExpiresAfter(listener_->limits().requestTimeout);
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Close();
      const bool keepAlive = self->response_.keep_alive();
      self->response_ = {};
      if (!keepAlive) return self->Shutdown();
      self->WaitForRequest(false);
    });
  }

  void Shutdown() {
    state_ = State::kClosing;
    ExpiresAfter(std::chrono::seconds(1));
    stream_.async_shutdown([self = shared_from_this()](beast::error_code) { self->Close(); });
  }

  void Close() {
    state_ = State::kClosing;
    ExpiresNever();
    stream_.Close();
  }

  TlsSocket stream_;
  net::steady_timer deadline_;
  std::uint64_t deadlineGeneration_ = 0;
  bool timedOut_ = false;
  std::shared_ptr<Listener> listener_;
  std::string admitted_;  // whose connection slot this session holds ("": none)
  std::string client_;
  boost::asio::ip::address peer_;
  std::string proxyBytes_;
  std::uint64_t id_ = 0;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::request_parser<http::string_body>> bodyParser_;
  http::response<http::string_body> response_;
  State state_ = State::kHandshake;
  bool keepAlive_ = true;
  bool stopping_ = false;
  std::string ifNoneMatch_;  // of the request being answered
};

void StartSession(tcp::socket socket, net::ssl::context& tls, const std::shared_ptr<Listener>& listener,
                  std::string admitted) {
  std::make_shared<Session>(std::move(socket), tls, listener, std::move(admitted))->Run();
}

// Code that sees only the forward declaration in Session.h cannot call Stop itself.
void StopSession(const std::shared_ptr<Session>& session) { session->Stop(); }

}  // namespace server
