#include "server/ops/ConfigCheck.h"

#include <unistd.h>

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
  // Only an instance with workers starts verifiers.
  for (const auto& v : config.verifyWorkers > 0 ? config.verifiers : std::vector<ServerConfig::Verifier>{}) {
    if (access(v.path.c_str(), X_OK) != 0) {
      fault("verifier of build " + v.buildId + ": " + v.path.string() + " is not an executable file");
    }
  }
  WarnAboutReadableSecrets(config);
  if (faults > 0) return 1;
  out << "config OK: " << (config.configFile.empty() ? std::string("(defaults)") : config.configFile.string())
      << " (" << config.store << (config.store == "sqlite" ? ", database " + config.database.string() : "")
      << ", listening on " << config.listenAddress << ":" << config.port << ")\n";
  return 0;
}

}  // namespace server::ops
