// Network: the one way components reach HTTP and ping. The app fills it with
// the real client and ping (RealNetwork); tests fill it with a scripted
// network. Everything here is for the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Result.h"
#include "engine/core/Task.h"
#include "engine/net/CertificateHandler.h"

namespace engine::net {

// What a finished request gives its task.
struct HttpResponse {
  // The transport error text. None when the exchange completed with a 2xx
  // status. For any other status (an error, a redirect) it is the status line
  // as the server sent it ("HTTP/1.1 403 Forbidden"); otherwise the
  // transport's own text (refused connection, time limit, refused
  // certificate, an answer past the client's size limit, ...).
  std::optional<std::string> error;
  std::string body;  // the answer's body as text, also for an error status
  int status = 0;    // the HTTP status code; 0 when no answer came
};

// A ping's outcome: the round-trip time in whole milliseconds, at least 1 for
// a real reply, or why no reply came.
using PingResult = Result<int>;

// The round-trip time in the platform's convention: 0 or less when no reply came.
inline int RoundTripMs(const PingResult& r) { return r ? r.value() : -1; }

// How the real ping reaches a host; see Ping.h.
enum class PingMechanism { kIcmpDatagram, kIcmpRaw, kTcpConnect, kScripted };
std::string_view PingMechanismName(PingMechanism mechanism);

class Network {
 public:
  virtual ~Network() = default;

  // A GET of a full URL. `certificates` checks the server's certificate
  // (nullptr: the transport's usual chain and host checks). The request is
  // dropped (aborted) when every Pending of it goes away unresolved.
  virtual Pending<HttpResponse> Get(std::string url, std::unique_ptr<CertificateHandler> certificates) = 0;

  // A POST of `body` to a full URL, sent with the Content-Type `contentType`;
  // the answer, the certificate check and abandonment are as for Get.
  virtual Pending<HttpResponse> Post(std::string url, std::string body, std::string contentType,
                                     std::unique_ptr<CertificateHandler> certificates) = 0;

  // An echo to an IPv4 or IPv6 literal. Resolves once a reply came (or it is
  // known none will). A lost echo may also never resolve: callers keep their
  // own time limit.
  virtual Pending<PingResult> Ping(std::string address) = 0;

  // The mechanism pings to `address` use (probes the system once per family).
  virtual PingMechanism PingMechanismFor(std::string_view address) = 0;

  // Moves every exchange on; the app calls it once a frame, just before the
  // task phase, so a value that arrives resumes its task in that frame.
  virtual void Pump() = 0;
};

}  // namespace engine::net
