/*
 * Runs one connection test without the game's frame loop and writes the result as a single line of
 * JSON. RunOnlineCheck pings the probe address, pings the server only if the probe answered, and
 * then requests the version URL with the pinned key in either case. AwaitFor drives the network by
 * hand during each wait, PingTo turns a ping into a report entry, and KeyFingerprint puts keys
 * into a comparable form.
 */
#include "game/online/OnlineCheck.h"

#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <vector>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "engine/base/Sha256.h"
#include "engine/net/RealNetwork.h"
#include "game/Config.h"
#include "game/online/AcceptCertsWithKey.h"

namespace game {

namespace {

using Clock = std::chrono::steady_clock;

// Pumps until the value came or the time is over; no frames run here.
template <class T>
bool AwaitFor(engine::net::Network& network, const engine::Pending<T>& pending, double seconds) {
  // The steady clock keeps the limit right when the system time changes. Going through
  // duration<double> keeps fractions: 0.5 seconds waits 500 ms.
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (!pending.ready() && Clock::now() < until) {
    network.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One more pump after the loop, so a reply that arrived during the last sleep still counts.
  network.Pump();
  return pending.ready();
}

nlohmann::json PingTo(engine::net::Network& network, const std::string& address, double seconds) {
  nlohmann::json j;
  j["address"] = address;
  auto reply = network.Ping(address);
  const bool finished = AwaitFor(network, reply, seconds);
  // -1 marks a timeout, and a result below 1 counts as unanswered. The entry keeps the cases
  // apart: a timeout has timedOut true and a null failure, while a ping that ended in an error has
  // timedOut false and the error's text.
  const int ms = finished ? engine::net::RoundTripMs(reply.value()) : -1;
  j["answered"] = ms >= 1;
  j["timedOut"] = !finished;
  j["timeMs"] = ms >= 1 ? nlohmann::json(ms) : nlohmann::json(nullptr);
  j["failure"] = finished && !reply.value() ? nlohmann::json(reply.value().error()) : nlohmann::json(nullptr);
  return j;
}

}  // namespace

// Hashes the decoded bytes, not the text, so upper-case and lower-case hex give the same
// fingerprint. The result is 32 upper-case byte pairs joined by colons, 95 characters. Empty text,
// an odd length or a character that is not hexadecimal gives an empty string.
std::string KeyFingerprint(std::string_view hexKey) {
  std::vector<std::uint8_t> der;
  der.reserve(hexKey.size() / 2);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (hexKey.empty() || hexKey.size() % 2 != 0) return {};
  for (std::size_t i = 0; i < hexKey.size(); i += 2) {
    const int hi = nibble(hexKey[i]);
    const int lo = nibble(hexKey[i + 1]);
    if (hi < 0 || lo < 0) return {};
    der.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  const std::string hex = engine::crypto::ToHex(engine::crypto::Sha256(std::span<const std::uint8_t>(der)));
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (i) out += ':';
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])));
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i + 1])));
  }
  return out;
}

// Only the time limit comes from the caller; the addresses, the URL and the key are the game's own
// constants.
OnlineCheckSettings BuildOnlineCheckSettings(double timeoutSeconds) {
  return {config::kProbeAddress, config::kServerAddress, config::kVersionUrl, AcceptCertsWithKey::PUB_KEY,
          timeoutSeconds};
}

int RunOnlineCheck(const OnlineCheckSettings& settings, std::ostream& out) {
  engine::net::RealNetworkOptions options;
  // The HTTP limits are whole seconds, so the setting is rounded up and kept at 1 or more: 2.3
  // becomes 3 and 0 becomes 1. The pings use the unrounded value.
  const long limit = std::max(1L, static_cast<long>(std::ceil(settings.timeoutSeconds)));
  options.http.connectTimeoutSeconds = limit;
  options.http.lowSpeedTimeSeconds = limit;
  engine::net::RealNetwork network(options);

  nlohmann::json report;
  report["pingMechanism"] = engine::net::PingMechanismName(network.PingMechanismFor(settings.probeAddress));
  report["probe"] = PingTo(network, settings.probeAddress, settings.timeoutSeconds);
  const bool probeAnswered = report["probe"]["answered"].get<bool>();
  // Starts as a complete entry with answered false, so the final test can read the field even when
  // the server was never pinged.
  nlohmann::json server = {{"address", settings.serverAddress}, {"pinged", probeAnswered}, {"answered", false}};
  if (probeAnswered) {
    server.update(PingTo(network, settings.serverAddress, settings.timeoutSeconds));
    server["pinged"] = true;
  }
  report["server"] = server;

  // Shared with the certificate handler, which is given away to the request; this pointer keeps
  // its findings readable afterwards.
  auto pin = std::make_shared<AcceptCertsWithKey::Report>();
  // Sent even when the pings failed, so the report still shows what HTTPS does. With a limit of 5
  // the wait below lasts at most about 3 * 5 + 5 = 20 seconds.
  auto reply = network.Get(settings.versionUrl, std::make_unique<AcceptCertsWithKey>(settings.pinnedKey, pin));
  // The client's own limits end the exchange; the margin only guards a hang.
  AwaitFor(network, reply, 3.0 * static_cast<double>(limit) + 5.0);
  nlohmann::json request;
  request["url"] = settings.versionUrl;
  // Null means no certificate check took place; false means a key was checked and did not match.
  request["pinMatched"] = pin->checked ? nlohmann::json(pin->matched) : nlohmann::json(nullptr);
  // Fingerprints, not the keys: two RSA-2048 keys share their first bytes
  // (the DER header), while these tell any two keys apart and match what
  // `lunadrift-server secrets generate` printed for the deployment's key.
  request["presentedKey"] = pin->checked && !pin->presentedKey.empty()
                                ? nlohmann::json(KeyFingerprint(pin->presentedKey))
                                : nlohmann::json(nullptr);
  request["pinnedKey"] = KeyFingerprint(settings.pinnedKey);
  if (pin->checked && !pin->problem.empty()) request["certificateProblem"] = pin->problem;
  // Gives the fields below something to read when no reply came. It must live as long as `r`,
  // which may refer to it.
  const engine::net::HttpResponse none{std::string("no answer"), {}, 0};
  const engine::net::HttpResponse& r = reply.ready() ? reply.value() : none;
  request["transportError"] = r.error ? nlohmann::json(*r.error) : nlohmann::json(nullptr);
  request["status"] = r.status;
  request["body"] = r.body;
  report["request"] = request;

  // The HTTP status and body are reported but not tested here; success needs both pings, no
  // transport error and a matching key.
  const bool ok = probeAnswered && report["server"]["answered"].get<bool>() && !r.error && pin->checked && pin->matched;
  report["ok"] = ok;
  out << report.dump() << "\n";
  out.flush();
  return ok ? 0 : kOnlineCheckFailed;
}

}  // namespace game
