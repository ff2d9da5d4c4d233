// lunadrift-hello-server: the smallest HTTPS server Boost.Beast makes, as
// the floor the score server's transport is read against: every request gets
// "200 OK" with a three-byte body, over keep-alive, one thread a connection.
//
//   lunadrift-hello-server --cert FILE --key FILE [--port N] [--no-delay 0|1] [--seconds S]
//
// Listens on 127.0.0.1 only, prints "listening on 127.0.0.1:PORT" once it
// accepts, and exits by itself after S seconds (default 600) or on SIGTERM.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "server/http/Tls.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

void Serve(tcp::socket socket, net::ssl::context& tls) {
  beast::ssl_stream<tcp::socket> stream(std::move(socket), tls);
  beast::error_code ec;
  stream.handshake(net::ssl::stream_base::server, ec);
  if (ec) return;
  beast::flat_buffer buffer;
  for (;;) {
    http::request<http::empty_body> request;
    http::read(stream, buffer, request, ec);
    if (ec) return;
    http::response<http::string_body> response(http::status::ok, request.version());
    response.set(http::field::content_type, "text/plain");
    response.keep_alive(request.keep_alive());
    response.body() = "1.0";
    response.prepare_payload();
    http::write(stream, response, ec);
    if (ec || !request.keep_alive()) break;
  }
  stream.shutdown(ec);
}

}  // namespace

int main(int argc, char** argv) {
  std::string cert, key;
  int port = 0;
  bool noDelay = true;
  int seconds = 600;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const char* value = argv[i + 1];
    if (flag == "--cert") cert = value;
    else if (flag == "--key") key = value;
    else if (flag == "--port") port = std::atoi(value);
    else if (flag == "--no-delay") noDelay = std::strcmp(value, "0") != 0;
    else if (flag == "--seconds") seconds = std::atoi(value);
    else {
      std::fprintf(stderr, "unknown flag %s\n", flag.c_str());
      return 2;
    }
  }
  if (cert.empty() || key.empty()) {
    std::fprintf(stderr, "usage: %s --cert FILE --key FILE [--port N] [--no-delay 0|1] [--seconds S]\n", argv[0]);
    return 2;
  }
  auto tls = server::MakeTlsContext(cert, key);
  if (!tls) {
    std::fprintf(stderr, "%s\n", tls.error().c_str());
    return 1;
  }
  net::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
  std::printf("listening on 127.0.0.1:%u\n", acceptor.local_endpoint().port());
  std::fflush(stdout);
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::_Exit(0);
  }).detach();
  net::ssl::context& context = *tls.value();
  for (;;) {
    tcp::socket socket(io);
    beast::error_code ec;
    acceptor.accept(socket, ec);
    if (ec) continue;
    socket.set_option(tcp::no_delay(noDelay), ec);
    std::thread(Serve, std::move(socket), std::ref(context)).detach();
  }
}
