/*
 * Plays back scripted outcomes for HTTP requests and pings. Get, Post and Ping log the call, pick
 * a script entry and return a pending result that is already resolved, held in flight, or never
 * resolved. Each Pump advances the frame count and resolves the in-flight results whose pump
 * number and game time have both been reached.
 */
#include "tests/support/ScriptedNetwork.h"

#include <algorithm>
#include <span>

namespace testsupport {

using engine::net::HttpResponse;
using engine::net::PingResult;

Answer Answer::Body(std::string body, Delay delay) { return {HttpResponse{std::nullopt, std::move(body), 200}, delay}; }

Answer Answer::Status(std::string statusLine, std::string body, Delay delay) {
  int status = 0;
  // "HTTP/1.1 403 Forbidden" → 403
  if (const auto space = statusLine.find(' '); space != std::string::npos) {
    // In the example the space is at index 8, so atoi reads "403 Forbidden" and stops after the
    // digits. This must come before statusLine is moved away below. Without a space the status
    // stays 0.
    status = std::atoi(statusLine.c_str() + space + 1);
  }
  return {HttpResponse{std::move(statusLine), std::move(body), status}, delay};
}

Answer Answer::TransportError(std::string text, Delay delay) {
  return {HttpResponse{std::move(text), {}, 0}, delay};
}

Answer Answer::Never() {
  Answer a;
  a.never = true;
  return a;
}

ScriptedNetwork::~ScriptedNetwork() = default;

ScriptedNetwork& ScriptedNetwork::On(std::string urlPrefix, Answer answer) {
  answers_[std::move(urlPrefix)].push_back(std::move(answer));
  return *this;
}

void ScriptedNetwork::ClearScripts() {
  answers_.clear();
  pingScripts_.clear();
  // The cursors go too, so a prefix scripted again starts at its first answer. Requests in flight
  // hold their own outcome and are not affected.
  answerCursor_.clear();
  pingCursor_.clear();
}

ScriptedNetwork& ScriptedNetwork::OnPing(std::string address, PingScript script) {
  pingScripts_[std::move(address)].push_back(script);
  return *this;
}

namespace {
// The next entry of a queue: in turn, the last one repeating.
template <class T>
const T& Next(std::vector<T>& queue, std::size_t& cursor) {
  // With two entries, cursors 0, 1, 2, 3 give entries 0, 1, 1, 1. The queue must not be empty, or
  // size() - 1 would wrap; On and OnPing create a queue only together with an entry.
  const T& entry = queue[std::min(cursor, queue.size() - 1)];
  ++cursor;
  return entry;
}
}  // namespace

engine::Pending<HttpResponse> ScriptedNetwork::Get(std::string url,
                                                   std::unique_ptr<engine::net::CertificateHandler> certificates) {
  requests_.push_back({url, certificates != nullptr});
  const std::string* best = nullptr;
  for (const auto& [prefix, queue] : answers_) {
    if (url.starts_with(prefix) && (!best || prefix.size() > best->size())) best = &prefix;
  }
  // This is a copy, so moving the response out below leaves the script intact for later requests.
  Answer answer = best ? Next(answers_[*best], answerCursor_[*best])
                       : Answer::TransportError("no scripted answer for " + url);
  // The handler is asked during the call, even when the answer is delayed; a refusal replaces the
  // response but keeps its delay.
  if (certificates && certificate_ && !answer.never &&
      !certificates->ValidateCertificate(std::span<const std::uint8_t>(*certificate_))) {
    answer.response = HttpResponse{"SSL certificate problem: the certificate was refused", {}, 0};
  }
  if (answer.never) {
    neverHttp_.emplace_back();
    return neverHttp_.back().pending();
  }
  if (answer.delay.now) {
    engine::PendingSource<HttpResponse> done;
    done.Resolve(std::move(answer.response));
    return done.pending();
  }
  // Delivery is at the next pump at the earliest: with pumps_ at 10, delays of 0 and 1 frames both
  // give 11, and 3 frames give 13.
  auto flight = std::make_unique<InFlight<HttpResponse>>(
      InFlight<HttpResponse>{{}, std::move(answer.response), pumps_ + std::max(1, answer.delay.frames),
                             time_.time() + answer.delay.seconds});
  engine::Pending<HttpResponse> pending = flight->source.pending();
  flight->source.OnAbandoned([this] { ++abandonedRequests_; });
  inFlightHttp_.push_back(std::move(flight));
  return pending;
}

engine::Pending<HttpResponse> ScriptedNetwork::Post(std::string url, std::string body, std::string contentType,
                                                    std::unique_ptr<engine::net::CertificateHandler> certificates) {
  engine::Pending<HttpResponse> pending = Get(std::move(url), std::move(certificates));
  // Get has just appended this request's entry, so back() is the right one only after that call.
  RequestLog& logged = requests_.back();
  logged.post = true;
  logged.body = std::move(body);
  logged.contentType = std::move(contentType);
  return pending;
}

engine::Pending<PingResult> ScriptedNetwork::Ping(std::string address) {
  pings_.push_back(address);
  auto it = pingScripts_.find(address);
  // Addresses must match exactly, unlike the URL prefixes of Get.
  const PingScript script = it != pingScripts_.end() ? Next(it->second, pingCursor_[address]) : PingScript::Lost();
  if (script.never) {
    neverPings_.emplace_back();
    neverPings_.back().OnAbandoned([this] { ++abandonedPings_; });
    return neverPings_.back().pending();
  }
  // The test is whether a time is present, not its value, so 0 ms counts as a reply.
  PingResult outcome = script.timeMs ? PingResult::Ok(*script.timeMs) : PingResult::Error("no reply (scripted)");
  if (script.delay.now) {
    engine::PendingSource<PingResult> done;
    done.Resolve(std::move(outcome));
    return done.pending();
  }
  auto flight = std::make_unique<InFlight<PingResult>>(InFlight<PingResult>{
      {}, std::move(outcome), pumps_ + std::max(1, script.delay.frames), time_.time() + script.delay.seconds});
  engine::Pending<PingResult> pending = flight->source.pending();
  flight->source.OnAbandoned([this] { ++abandonedPings_; });
  inFlightPings_.push_back(std::move(flight));
  return pending;
}

bool ScriptedNetwork::Due(std::uint64_t duePump, double dueTime) const {
  // A delay in frames alone has a dueTime equal to the request's time, so the pump count decides.
  // A delay in seconds alone still waits for a pump after that time.
  return pumps_ >= duePump && time_.time() >= dueTime;
}

void ScriptedNetwork::Pump() {
  // Counting comes first, so a request made after pump 4 with a delay of one frame is due at 5 and
  // arrives in this call.
  ++pumps_;
  auto deliver = [this](auto& flights) {
    for (auto& f : flights) {
      if (!f->source.abandoned() && !f->source.resolved() && Due(f->duePump, f->dueTime)) {
        f->source.Resolve(std::move(f->outcome));
      }
    }
    // Entries are removed only after the loop, which keeps its iteration valid; abandoned ones
    // leave without being resolved.
    std::erase_if(flights, [](const auto& f) { return f->source.resolved() || f->source.abandoned(); });
  };
  deliver(inFlightHttp_);
  deliver(inFlightPings_);
}

}  // namespace testsupport
