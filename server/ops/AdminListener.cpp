/*
 * Accepts connections on one strand and gives each an AdminConnection on a strand of its own,
 * which reads a request, answers it from the HealthPages and reads again while keep-alive holds.
 * Pending handlers hold shared pointers, so a connection lives as long as it has work and keeps
 * its listener alive. The two share the count of open connections and the stopping flag. Open must
 * succeed before Start.
 */
#include "server/ops/AdminListener.h"

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/http/Listener.h"

namespace server::ops {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Set anew for each request; it covers the idle wait, the reading and the writing of the answer.
constexpr auto kRequestTimeout = std::chrono::seconds(10);

class AdminConnection : public std::enable_shared_from_this<AdminConnection> {
 public:
  AdminConnection(tcp::socket socket, std::shared_ptr<AdminListener> listener)
      : stream_(std::move(socket)), listener_(std::move(listener)) {
    // Counted in the constructor and released in the destructor, so every way a connection can end
    // gives its place back.
    ++listener_->open();
  }
  ~AdminConnection() { --listener_->open(); }

  void Read() {
    // Each read needs an empty message. buffer_ is kept, since it may already hold the start of
    // the next request.
    request_ = {};
    stream_.expires_after(kRequestTimeout);
    http::async_read(stream_, buffer_, request_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Close();
      self->Answer();
    });
  }

 private:
  void Answer() {
    const std::string_view target = request_.target();
    // Without a '?' find returns npos and substr keeps the whole target; "/metrics?x=1" becomes
    // "/metrics". The view points into request_, which stays untouched until the next Read.
    const std::string_view path = target.substr(0, target.find('?'));
    std::optional<server::Answer> page;
    if (request_.method() == http::verb::get) page = listener_->pages().Admin(path);
    // Other methods than GET and unknown paths end here alike.
    if (!page) page = server::Answer{404, "Not Found\n"};
    response_ = {};
    response_.version(11);
    response_.result(static_cast<http::status>(page->status));
    // The Prometheus text format's own type; plain text for the rest.
    response_.set(http::field::content_type,
                  path == "/metrics" ? "text/plain; version=0.0.4; charset=utf-8" : "text/plain; charset=utf-8");
    response_.set(http::field::cache_control, "no-store");
    response_.keep_alive(request_.keep_alive() && !listener_->stopping());
    response_.body() = std::move(page->body);
    response_.prepare_payload();
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec || !self->response_.keep_alive()) return self->Close();
      self->Read();
    });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  beast::tcp_stream stream_;
  std::shared_ptr<AdminListener> listener_;
  beast::flat_buffer buffer_;
  http::request<http::empty_body> request_;
  http::response<http::string_body> response_;
};

}  // namespace

AdminListener::AdminListener(net::io_context& io, const HealthPages& pages)
    : io_(io), pages_(pages), acceptor_(net::make_strand(io)) {}

engine::Result<tcp::endpoint> AdminListener::Open(const tcp::endpoint& endpoint) {
  return OpenAcceptor(acceptor_, endpoint, "for admin requests");
}

void AdminListener::Start() { Accept(); }

void AdminListener::Accept() {
  acceptor_.async_accept(net::make_strand(io_), [self = shared_from_this()](boost::system::error_code ec,
                                                                            tcp::socket socket) {
    // Ends the chain of accepts; after other errors it goes on.
    if (ec == net::error::operation_aborted || !self->acceptor_.is_open()) return;
    if (!ec) {
      // With 64 open, the next connection is closed unanswered. An accepted one is counted before
      // Accept runs again.
      if (self->open_.load() >= kMaxConnections) {
        boost::system::error_code ignored;
        socket.close(ignored);
      } else {
        std::make_shared<AdminConnection>(std::move(socket), self)->Read();
      }
    }
    self->Accept();
  });
}

void AdminListener::Stop() {
  stopping_ = true;
  // The acceptor may be touched only on its strand, where the accept handler runs too.
  net::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ec;
    self->acceptor_.close(ec);
  });
}

}  // namespace server::ops
