/*
 * Reads the config file again and moves the settings that can change at run time into the running
 * server. First come the steps that can refuse: parsing, the certificate, the banned words and the
 * access log, which is last because it is opened on the live log and not on a spare. Then the
 * differences are collected against the old values, and only after that are the targets and the
 * running config updated. A refusal returns before any target is touched.
 */
#include "server/ops/Reload.h"

#include <sstream>

#include "server/ServerLog.h"
#include "server/http/Listener.h"
#include "server/http/RateLimiter.h"
#include "server/http/Tls.h"
#include "server/telemetry/AccessLog.h"
#include "server/endpoints/BannedWords.h"
#include "server/telemetry/Metrics.h"

namespace server::ops {
namespace {

template <class T>
std::string Text(const T& v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) out += (out.empty() ? "" : ", ") + i;
  return out;
}

}  // namespace

ReloadResult Reload(ServerConfig& running, ReloadTargets& targets) {
  ReloadResult result;
  // Each refusal goes through here, so it is counted and logged once, and the caller gets a copy
  // of the result with the reason.
  auto fail = [&](std::string why) {
    result.error = std::move(why);
    Metrics::Get().Count(Metrics::Counter::kReloadFailures);
    LogError("reload refused, the running settings stay: " + result.error);
    return result;
  };
  auto loaded = LoadConfig(running.configFile);
  if (!loaded) return fail(loaded.error());
  ServerConfig fresh = std::move(loaded).value();
  // Built even when both paths are unchanged, because a renewed certificate usually replaces the
  // file under the same name.
  auto tls = MakeTlsContext(fresh.tlsCert, fresh.tlsKey);
  if (!tls) return fail(tls.error());
  // Checked by loading into a spare, so a bad file changes nothing.
  BannedWords spare;
  if (auto words = spare.Load(fresh.bannedWordsFile); !words) return fail(words.error());
  // Opened again even at the same path: logrotate has moved the old file.
  if (auto log = AccessLog::Get().Open(fresh.accessLog); !log) return fail(log.error());

  // Records old and new value, as in "rate_limit_burst 20 -> 40". These texts reach the log, so a
  // setting that may hold a secret does not belong here.
  auto note = [&](const char* key, const auto& before, const auto& after) {
    if (before != after) result.changed.push_back(std::string(key) + " " + Text(before) + " -> " + Text(after));
  };
  note("tls_cert", running.tlsCert.string(), fresh.tlsCert.string());
  note("tls_key", running.tlsKey.string(), fresh.tlsKey.string());
  note("rate_limit_per_second", running.rateLimitPerSecond, fresh.rateLimitPerSecond);
  note("rate_limit_burst", running.rateLimitBurst, fresh.rateLimitBurst);
  note("log_level", running.logLevel, fresh.logLevel);
  note("access_log", running.accessLog.string(), fresh.accessLog.string());
  note("banned_words_file", running.bannedWordsFile.string(), fresh.bannedWordsFile.string());
  // What the command line may override (port, database) is compared with
  // the file's own value at start, not with the override.
  auto restart = [&](const char* key, const auto& before, const auto& after) {
    // Keeps the key alone, so the values of settings such as postgres_conninfo stay out of the
    // log.
    if (before != after) result.atRestart.emplace_back(key);
  };
  restart("listen_address", running.fileListenAddress, fresh.listenAddress);
  restart("port", running.filePort, fresh.port);
  restart("database", running.fileDatabase, fresh.database);
  restart("threads", running.threads, fresh.threads);
  restart("store", running.store, fresh.store);
  restart("secrets_file", running.secretsFile, fresh.secretsFile);
  restart("postgres_conninfo", running.postgresConninfo, fresh.postgresConninfo);
  restart("redis_address", running.redisAddress, fresh.redisAddress);
  restart("max_connections", running.maxConnections, fresh.maxConnections);
  // The lists are compared as joined text, so the same entries in another order count as a change.
  restart("proxy_protocol_from", Joined(running.proxyProtocolFrom), Joined(fresh.proxyProtocolFrom));
  restart("admin_listen_address", running.adminListenAddress, fresh.adminListenAddress);
  restart("admin_port", running.adminPort, fresh.adminPort);
  restart("default_version", running.defaultVersion, fresh.defaultVersion);

  // Applied last, all at once: nothing above can fail half-way.
  targets.tlsContexts.push_back(std::move(tls).value());
  // The listener gets a reference to the newest context. Older ones are left in tlsContexts rather
  // than freed here.
  targets.listener.SetTls(*targets.tlsContexts.back());
  targets.limiter.SetLimits(fresh.rateLimitPerSecond, fresh.rateLimitBurst);
  targets.bannedWords.Adopt(spare);
  // Starts from a defined level, as ParseLogLevel reports through its argument and its result is
  // not used.
  LogLevel level = LogLevel::kInfo;
  ParseLogLevel(fresh.logLevel, level);
  SetLogLevel(level);
  // Only the settings applied above are copied. Those that wait for a restart keep their old
  // values in running, so the next reload compares with what is really in use and names them
  // again: an edited admin_port is reported at each reload until the restart.
  running.tlsCert = fresh.tlsCert;
  running.tlsKey = fresh.tlsKey;
  running.rateLimitPerSecond = fresh.rateLimitPerSecond;
  running.rateLimitBurst = fresh.rateLimitBurst;
  running.logLevel = fresh.logLevel;
  running.accessLog = fresh.accessLog;
  running.bannedWordsFile = fresh.bannedWordsFile;
  result.applied = true;
  Metrics::Get().Count(Metrics::Counter::kReloads);
  LogNotice("reloaded " + running.configFile.string() + ": certificate and key read again" +
             (result.changed.empty() ? std::string() : "; " + Joined(result.changed)));
  if (!result.atRestart.empty()) {
    LogNotice("reload: " + Joined(result.atRestart) + " changed in the file and take effect at the next start");
  }
  return result;
}

}  // namespace server::ops
