// One client connection: TLS handshake, then HTTP/1.1 requests one after the
// other (keep-alive), each answered by the router. Runs on its own strand.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <string>

namespace server {

class Listener;

// Starts a session on an accepted socket; it keeps itself alive until the
// connection ends. `admitted`: the client address whose connection slot the
// listener took for it ("" behind a load balancer: the session takes the
// slot of the address its PROXY header names), given back at the end.
void StartSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls,
                  const std::shared_ptr<Listener>& listener, std::string admitted);

class Session;
// Asks a session to end: at once when it waits for a request, after its
// answer otherwise. Any thread.
void StopSession(const std::shared_ptr<Session>& session);

}  // namespace server
