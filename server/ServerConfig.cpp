/*
 * Turns "key = value" text into a checked ServerConfig and reads password files. LoadConfig reads
 * a file and hands its text and folder to ParseConfig, which starts from the struct's defaults and
 * passes each line's value to the handler its key has in a table. A handler checks the value and
 * writes it straight into the config under construction. Rules that span several keys run after
 * the last line, since keys may come in any order. The first error ends the parse, so a caller
 * gets a complete config or a message, never a half-filled one.
 */
#include "server/ServerConfig.h"

#include <boost/asio/ip/address.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "protocol/TextForms.h"
#include "server/ServerLog.h"
#include "server/redis/RedisClient.h"

namespace server {
namespace {

// Returns a view into the caller's text, so the result lives only as long as that text. A carriage
// return is stripped at the end only, which lets files with CRLF line ends parse like those with
// LF.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

engine::Result<ServerConfig> ParseConfig(std::string_view text, const std::filesystem::path& baseDir) {
  using R = engine::Result<ServerConfig>;
  ServerConfig config;
  // Set before the lines are read, so that a default_version key replaces it.
  config.defaultVersion = LUNADRIFT_SERVER_APP_VERSION;
  // The default file name is resolved here because the path handler runs only for keys that appear
  // in the text.
  config.database = baseDir / config.database;
  std::string error;

  // Builds the handler of a path key. With the base folder /etc/game, "tls.key" becomes
  // /etc/game/tls.key, while "/keys/tls.key" stays as it is. An empty value is refused; to leave a
  // path unset, leave its key out.
  auto path = [&](std::filesystem::path& out) {
    return [&out, &baseDir](std::string_view v) {
      if (v.empty()) return false;
      const std::filesystem::path p(v);
      out = p.is_absolute() ? p : baseDir / p;
      return true;
    };
  };
  // Builds the handler of a whole-number key; both bounds are allowed values. The range is checked
  // on the parsed number before the cast to the field's type, so 70000 for a port is refused
  // rather than narrowed, and no negative number can wrap around in a std::size_t field.
  auto integer = [](auto& out, long long min, long long max) {
    return [&out, min, max](std::string_view v) {
      const auto n = protocol::ParseServerInteger(v);
      if (!n || *n < min || *n > max) return false;
      out = static_cast<std::remove_reference_t<decltype(out)>>(*n);
      return true;
    };
  };
  // Zero passes because it is how the rate limits are turned off; there is no upper bound.
  auto number = [](double& out) {
    return [&out](std::string_view v) {
      const auto n = protocol::ParseServerNumber(v);
      if (!n || *n < 0) return false;
      out = *n;
      return true;
    };
  };
  // A number in [min, max] (`above`: strictly above min).
  auto bounded = [](double& out, double min, double max, bool above = false) {
    // With `above` set the lower bound itself is refused: verify_cpu_limit_s takes 0.5 and 3600
    // but not 0.
    return [&out, min, max, above](std::string_view v) {
      const auto n = protocol::ParseServerNumber(v);
      if (!n || *n < min || (above && *n == min) || *n > max) return false;
      out = *n;
      return true;
    };
  };
  // The handlers hold references to `config` and `baseDir`, so `config` must stay in place until
  // the last line is read. Some store the value before they judge it; that does no harm, because a
  // false result makes the parse return an error and drop the config. A new key needs an entry
  // here, or its line is reported as unknown.
  const std::map<std::string_view, std::function<bool(std::string_view)>> keys = {
      {"listen_address",
       [&](std::string_view v) {
         // The error_code overload reports a bad address without throwing. Only literal IP
         // addresses parse, so a host name such as "localhost" is refused.
         boost::system::error_code ec;
         boost::asio::ip::make_address(std::string(v), ec);
         config.listenAddress = v;
         return !ec;
       }},
      {"port", integer(config.port, 0, 65535)},
      {"threads", integer(config.threads, 0, 256)},
      {"store",
       [&](std::string_view v) {
         config.store = v;
         return v == "sqlite" || v == "postgresql";
       }},
      {"postgres_conninfo",
       [&](std::string_view v) {
         config.postgresConninfo = v;
         return !v.empty();
       }},
      {"postgres_password_file", path(config.postgresPasswordFile)},
      {"postgres_pool_size", integer(config.postgresPoolSize, 1, 1000)},
      {"postgres_timeout_ms", integer(config.postgresTimeoutMs, 100, 600'000)},
      {"redis_address",
       [&](std::string_view v) {
         // The text itself is kept; the parsed `address` only proves that it has a valid form.
         config.redisAddress = v;
         redis::Address address;
         return redis::ParseAddress(v, address);
       }},
      {"redis_password_file", path(config.redisPasswordFile)},
      {"redis_prefix",
       [&](std::string_view v) {
         config.redisPrefix = v;
         return !v.empty() && v.size() <= 64 &&
                v.find_first_of("{} \t") == std::string_view::npos;
       }},
      {"redis_pool_size", integer(config.redisPoolSize, 1, 1000)},
      {"redis_timeout_ms", integer(config.redisTimeoutMs, 10, 60'000)},
      {"rank_check_ms", integer(config.rankCheckMs, 10, 600'000)},
      {"rank_repair_after_ms", integer(config.rankRepairAfterMs, 10, 3'600'000)},
      {"database", path(config.database)},
      {"tls_key", path(config.tlsKey)},
      {"tls_cert", path(config.tlsCert)},
      {"secrets_file", path(config.secretsFile)},
      {"max_connections", integer(config.maxConnections, 1, 1'000'000)},
      {"max_connections_per_address", integer(config.maxConnectionsPerAddress, 1, 1'000'000)},
      {"tls_handshake_timeout_ms", integer(config.tlsHandshakeTimeoutMs, 1, 3'600'000)},
      {"request_timeout_ms", integer(config.requestTimeoutMs, 1, 3'600'000)},
      {"idle_timeout_ms", integer(config.idleTimeoutMs, 1, 3'600'000)},
      {"max_header_bytes", integer(config.maxHeaderBytes, 256, 1 << 20)},
      {"proxy_protocol_from",
       [&](std::string_view v) {
         // Comma-separated addresses.
         config.proxyProtocolFrom.clear();
         while (!v.empty()) {
           const std::size_t comma = v.find(',');
           const std::string_view item = Trim(v.substr(0, comma));
           v = comma == std::string_view::npos ? std::string_view() : v.substr(comma + 1);
           boost::system::error_code ec;
           boost::asio::ip::make_address(std::string(item), ec);
           if (ec) return false;
           config.proxyProtocolFrom.emplace_back(item);
         }
         // An empty value never enters the loop and is refused here.
         return !config.proxyProtocolFrom.empty();
       }},
      {"rate_limit_per_second", number(config.rateLimitPerSecond)},
      {"rate_limit_burst", number(config.rateLimitBurst)},
      {"web_rate_limit_per_second", number(config.webRateLimitPerSecond)},
      {"web_rate_limit_burst", number(config.webRateLimitBurst)},
      {"web_font",
       [&](std::string_view v) {
         config.webFont = std::string(v);
         return !v.empty();
       }},
      {"log_level",
       [&](std::string_view v) {
         LogLevel level;
         config.logLevel = v;
         return ParseLogLevel(v, level);
       }},
      {"default_version",
       [&](std::string_view v) {
         config.defaultVersion = v;
         return !v.empty() && v.size() <= 32;
       }},
      {"clock_file", path(config.clockFile)},
      {"db_busy_timeout_ms", integer(config.busyTimeoutMs, 0, 600'000)},
      {"db_retry_ms", integer(config.dbRetryMs, 1, 600'000)},
      {"admin_poll_ms", integer(config.adminPollMs, 10, 600'000)},
      {"shutdown_grace_ms", integer(config.shutdownGraceMs, 0, 600'000)},
      {"admin_listen_address",
       [&](std::string_view v) {
         boost::system::error_code ec;
         boost::asio::ip::make_address(std::string(v), ec);
         config.adminListenAddress = v;
         return !ec;
       }},
      {"admin_port", integer(config.adminPort, 0, 65535)},
      {"ready_check_ms", integer(config.readyCheckMs, 10, 60'000)},
      {"access_log", path(config.accessLog)},
      {"drain_ms", integer(config.drainMs, 0, 600'000)},
      {"banned_words_file", path(config.bannedWordsFile)},
      {"verify_scores_above", bounded(config.verifyScoresAbove, 0, 1e15)},
      {"verify_match_window_s", integer(config.verifyMatchWindowS, 1, 86'400)},
      {"verifier",
       [&](std::string_view v) {
         // BUILDID PATH: a build id has no spaces; the path is the rest.
         const std::size_t space = v.find_first_of(" \t");
         // A build id alone, with no path after it, is refused, as is an id longer than 96
         // characters.
         if (space == std::string_view::npos || space == 0 || space > 96) return false;
         std::filesystem::path p;
         // Uses the same path handler as the other keys, so a relative verifier path also starts
         // at the base folder. The path may contain spaces.
         if (!path(p)(Trim(v.substr(space)))) return false;
         config.verifiers.push_back({std::string(v.substr(0, space)), p});
         return true;
       }},
      {"verify_workers", integer(config.verifyWorkers, 0, 256)},
      {"verify_cpu_limit_s", bounded(config.verifyCpuLimitS, 0, 3600, true)},
      {"verify_queue_limit", integer(config.verifyQueueLimit, 0, 10'000'000)},
      {"verify_runs_per_minute", integer(config.verifyRunsPerMinute, 0, 100'000)},
      {"verify_lease_s", integer(config.verifyLeaseS, 1, 86'400)},
      {"address_retention_days", integer(config.addressRetentionDays, 1, 3650)},
      {"max_score", bounded(config.maxScore, 1, 1e15)},
  };
  // Maps each key to the line that first set it, for the duplicate message.
  std::map<std::string_view, std::size_t> seen;

  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // Counted before blank and comment lines are skipped, so the number matches the one an editor
    // shows.
    ++lineNumber;
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "config line " + std::to_string(lineNumber);
    // Only the first "=" splits the line, so "postgres_conninfo = host=db port=5432" keeps
    // "host=db port=5432" whole as its value.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return R::Error(where + ": expected key = value");
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    const auto it = keys.find(key);
    if (it == keys.end()) return R::Error(where + ": unknown key \"" + std::string(key) + "\"");
    // A verifier a line, one line for each build id.
    if (const auto [at, fresh] = seen.emplace(it->first, lineNumber); !fresh && key != "verifier") {
      return R::Error(where + ": " + std::string(key) + " is already set on line " + std::to_string(at->second));
    }
    // "port = 443 # the public port" would otherwise read as a bad port, or
    // worse, as a path with a comment in it.
    if (const std::size_t hash = value.find('#'); hash != std::string_view::npos && hash > 0 &&
                                                  (value[hash - 1] == ' ' || value[hash - 1] == '\t')) {
      return R::Error(where + ": a comment after a value (comments take a line of their own)");
    }
    if (!it->second(value)) return R::Error(where + ": bad value for " + std::string(key));
  }
  // Checked after the loop, because `store` may stand above or below the two keys it needs.
  if (config.store == "postgresql" && (config.postgresConninfo.empty() || config.redisAddress.empty())) {
    return R::Error("store = postgresql needs postgres_conninfo and redis_address");
  }
  // The defaults count too: rate_limit_burst = 0 alone is an error, since the rate is then still
  // 20 a second.
  if (config.rateLimitPerSecond > 0 && config.rateLimitBurst < 1) {
    return R::Error("rate_limit_burst must be at least 1 when the rate limit is on");
  }
  if (config.webRateLimitPerSecond > 0 && config.webRateLimitBurst < 1) {
    return R::Error("web_rate_limit_burst must be at least 1 when the pages' rate limit is on");
  }
  // The duplicate-key check lets verifier lines repeat, so repeated build ids are caught here by
  // comparing each with those before it.
  for (std::size_t i = 0; i < config.verifiers.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (config.verifiers[i].buildId == config.verifiers[j].buildId) {
        return R::Error("verifier: build id " + config.verifiers[i].buildId + " is listed twice");
      }
    }
  }
  // The built-in verifier is a fallback, not an addition: one verifier line in the file is enough
  // to leave it out.
  if (config.verifiers.empty()) config.verifiers.push_back({LUNADRIFT_SERVER_BUILD_ID, LUNADRIFT_SERVER_VERIFIER});
  // Copied last, when the values are final and the database path is resolved.
  config.fileListenAddress = config.listenAddress;
  config.filePort = config.port;
  config.fileDatabase = config.database;
  return R::Ok(std::move(config));
}

// The path is made absolute before its folder is taken, so "server.conf" resolves relative paths
// against the working directory at load time. An empty file is valid and gives the defaults.
engine::Result<ServerConfig> LoadConfig(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return engine::Result<ServerConfig>::Error("cannot read config file " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = ParseConfig(text.str(), std::filesystem::absolute(path).parent_path());
  if (!parsed) return parsed;
  ServerConfig config = std::move(parsed).value();
  config.configFile = std::filesystem::absolute(path);
  return engine::Result<ServerConfig>::Ok(std::move(config));
}

// An empty path means no password and succeeds with "", but a named file that is missing or has no
// content is an error. Trailing spaces and carriage returns are dropped; leading spaces stay part
// of the password.
engine::Result<std::string> ReadPasswordFile(const std::filesystem::path& path) {
  using R = engine::Result<std::string>;
  if (path.empty()) return R::Ok(std::string());
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return R::Error("cannot read the password file " + path.string());
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return R::Ok(std::move(line));
}

}  // namespace server
