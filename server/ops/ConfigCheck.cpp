/*
 * Tries the secrets file, the TLS certificate and key, and the access to the database in turn, and
 * prints each fault it finds. A fault does not stop the later checks, so one run shows them all;
 * the exit code depends on whether there were any.
 */
#include "server/ops/ConfigCheck.h"

#include "protocol/Secrets.h"
#include "server/http/Tls.h"
#include "server/ops/StartChecks.h"

namespace server::ops {

int CheckConfig(const ServerConfig& config, std::ostream& out) {
  int faults = 0;
  auto fault = [&](const std::string& line) {
    out << line << "\n";
    ++faults;
  };
  if (auto secrets = protocol::LoadSecretsFile(config.secretsFile); !secrets) fault(secrets.error());
  if (auto tls = MakeTlsContext(config.tlsCert, config.tlsKey); !tls) fault(tls.error());
  if (auto db = DatabaseAccessFault(config)) fault(*db);
  // The two warnings leave the count of faults alone, so they cannot turn the result into 1.
  WarnAboutMissingVerifiers(config);
  WarnAboutReadableSecrets(config);
  if (faults > 0) return 1;
  out << "config OK: " << (config.configFile.empty() ? std::string("(defaults)") : config.configFile.string())
      << " (" << config.store << (config.store == "sqlite" ? ", database " + config.database.string() : "")
      << ", listening on " << config.listenAddress << ":" << config.port << ")\n";
  return 0;
}

}  // namespace server::ops
