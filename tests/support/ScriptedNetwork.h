// ScriptedNetwork: the Network of scene tests. Every URL and ping address a
// test cares about gets a scripted outcome, delivered after a delay counted
// in frames (pumps) or in game seconds; everything asked is logged.
//
//   net.On("https://127.0.0.1:8443/Lunadrift/updateScore.php?", Answer::Body("1"));
//   net.OnPing("127.0.0.2", PingScript::Reply(12));
//
// Requests match the longest scripted prefix of their URL; each prefix holds
// a queue of answers used in turn, the last one repeating. A request nobody
// scripted ends as the transport error "no scripted answer" (and a ping to an
// unscripted address as lost), so no test reaches the real network.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/net/Network.h"

namespace testsupport {

// When a scripted outcome arrives: after this many pumps (frames), or once
// this much game time has passed, counted from the request. Both zero: at
// the first pump. Now(): already there when the request returns (a ping on
// loopback that the system answers at once).
struct Delay {
  int frames = 0;
  double seconds = 0.0;
  bool now = false;
  static Delay Frames(int n) { return {n, 0.0}; }
  static Delay Seconds(double s) { return {0, s}; }
  static Delay Now() { return {0, 0.0, true}; }
};

struct Answer {
  engine::net::HttpResponse response;
  Delay delay;

  // A completed exchange with status 200.
  static Answer Body(std::string body, Delay delay = {});
  // An HTTP error status: `statusLine` ("HTTP/1.1 403 Forbidden") becomes the
  // transport error text, as the real client reports it.
  static Answer Status(std::string statusLine, std::string body = {}, Delay delay = {});
  // No answer at all (refused connection, time limit, refused certificate).
  static Answer TransportError(std::string text, Delay delay = {});
  // Never finishes.
  static Answer Never();
  bool never = false;
};

struct PingScript {
  std::optional<int> timeMs;  // a reply after this round trip (0 is allowed: a "0 ms" report)
  bool never = false;         // never finishes
  Delay delay;
  static PingScript Reply(int ms, Delay delay = {}) { return {ms, false, delay}; }
  static PingScript Lost(Delay delay = {}) { return {std::nullopt, false, delay}; }
  static PingScript Never() { return {std::nullopt, true, {}}; }
};

class ScriptedNetwork final : public engine::net::Network {
 public:
  explicit ScriptedNetwork(const engine::Time& time) : time_(time) {}
  ~ScriptedNetwork() override;

  ScriptedNetwork& On(std::string urlPrefix, Answer answer);
  // Forgets every script (the logs stay).
  void ClearScripts();
  ScriptedNetwork& OnPing(std::string address, PingScript script);
  // The certificate every scripted server presents; the request's handler
  // is asked about it, and a refusal ends the request as a transport error.
  void PresentCertificate(std::vector<std::uint8_t> der) { certificate_ = std::move(der); }

  engine::Pending<engine::net::HttpResponse> Get(
      std::string url, std::unique_ptr<engine::net::CertificateHandler> certificates) override;
  // Scripted as a GET of the same URL; the body is logged with the request.
  engine::Pending<engine::net::HttpResponse> Post(
      std::string url, std::string body, std::string contentType,
      std::unique_ptr<engine::net::CertificateHandler> certificates) override;
  engine::Pending<engine::net::PingResult> Ping(std::string address) override;
  engine::net::PingMechanism PingMechanismFor(std::string_view) override {
    return engine::net::PingMechanism::kScripted;
  }
  void Pump() override;

  struct RequestLog {
    std::string url;
    bool hadCertificateHandler = false;
    bool post = false;
    std::string body;         // a POST's
    std::string contentType;  // a POST's
  };
  // Everything asked, in order.
  const std::vector<RequestLog>& requests() const { return requests_; }
  const std::vector<std::string>& pings() const { return pings_; }
  // Requests and pings not yet answered whose reader went away (they are dropped).
  int abandonedRequests() const { return abandonedRequests_; }
  int abandonedPings() const { return abandonedPings_; }
  std::size_t inFlight() const { return inFlightHttp_.size() + inFlightPings_.size(); }

 private:
  template <class T>
  struct InFlight {
    engine::PendingSource<T> source;
    T outcome;
    std::uint64_t duePump = 0;
    double dueTime = 0.0;
  };
  bool Due(std::uint64_t duePump, double dueTime) const;

  const engine::Time& time_;
  std::map<std::string, std::vector<Answer>> answers_;
  std::map<std::string, std::vector<PingScript>> pingScripts_;
  std::map<std::string, std::size_t> answerCursor_;
  std::map<std::string, std::size_t> pingCursor_;
  std::optional<std::vector<std::uint8_t>> certificate_;
  std::vector<std::unique_ptr<InFlight<engine::net::HttpResponse>>> inFlightHttp_;
  std::vector<std::unique_ptr<InFlight<engine::net::PingResult>>> inFlightPings_;
  std::vector<engine::PendingSource<engine::net::HttpResponse>> neverHttp_;
  std::vector<engine::PendingSource<engine::net::PingResult>> neverPings_;
  std::vector<RequestLog> requests_;
  std::vector<std::string> pings_;
  std::uint64_t pumps_ = 0;
  int abandonedRequests_ = 0;
  int abandonedPings_ = 0;
};

}  // namespace testsupport
