// SIGHUP: the config file is read again and what can change while serving
// changes for the requests from now on: the certificate and key (read again
// even at the same paths, so a renewed certificate is picked up), the rate
// limits, the log level, the access log (opened again, so a rotated file is
// let go), the banned-words file. Settings that only a restart can change are named
// in the log and keep their running values. A file that does not read, a
// bad value or a certificate that does not load changes nothing: the old
// settings stay and the log says why.
#pragma once

#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <string>
#include <vector>

#include "server/ServerConfig.h"

namespace server {
class Listener;
class RateLimiter;
}  // namespace server

namespace server::ops {

class BannedWords;

struct ReloadTargets {
  Listener& listener;
  RateLimiter& limiter;
  // Every TLS context the server has used: sessions hold a context by
  // reference for their lifetime, so none is freed while the server runs
  // (a few kilobytes a reload).
  std::vector<std::unique_ptr<boost::asio::ssl::context>>& tlsContexts;
  BannedWords& bannedWords;
};

struct ReloadResult {
  bool applied = false;
  std::vector<std::string> changed;   // "rate_limit_per_second 20 -> 5"
  std::vector<std::string> atRestart;  // keys that changed in the file but wait for a restart
  std::string error;                   // why nothing was applied
};

// Reads `running.configFile` again and applies it; on success `running`
// holds the new reloadable values. Logs the outcome.
ReloadResult Reload(ServerConfig& running, ReloadTargets& targets);

}  // namespace server::ops
