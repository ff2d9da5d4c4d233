// lunadrift-server: the game's score server, and its admin commands.
//
//   lunadrift-server [--config FILE] [--port N] [--database PATH] [--stop-with PID]
//   lunadrift-server [--config FILE] --check-config
//   lunadrift-server [--config FILE] admin COMMAND...
//   lunadrift-server secrets generate DIR [--name CN]
//   lunadrift-server --help | --version
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "protocol/TextForms.h"
#include "server/Backend.h"
#include "server/Server.h"
#include "server/ServerClock.h"
#include "server/ServerConfig.h"
#include "server/admin/AdminCommands.h"
#include "server/ops/PostgresDump.h"
#include "server/ops/ConfigCheck.h"
#include "server/ops/DatabaseFiles.h"
#include "server/telemetry/Metrics.h"
#include "server/ops/Notify.h"
#include "server/ops/SecretsGenerate.h"
#include "server/store/Store.h"

namespace {

constexpr const char* kDefaultConfig = "/etc/lunadrift-server/lunadrift-server.conf";

// The caller picks the stream: requested help goes to stdout with exit code 0, a wrong command
// line to stderr with 2.
void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: lunadrift-server [--config FILE] [--port N] [--database PATH] [--stop-with PID]\n"
               "       lunadrift-server [--config FILE] --check-config\n"
               "       lunadrift-server [--config FILE] admin COMMAND (admin without a command lists them)\n"
               "       lunadrift-server secrets generate DIR [--name CN]\n"
               "       lunadrift-server --help | --version\n"
               "\n"
               "  --config FILE     the settings (default %s)\n"
               "  --port N          listen on port N instead of the config's (0: any free port)\n"
               "  --database PATH   the SQLite database instead of the config's\n"
               "  --stop-with PID   stop when the process PID ends\n"
               "  --check-config    read the config, its certificate, key and secrets, print what is wrong\n"
               "                    (or \"config OK\") and exit: 0 when it would start, 1 otherwise\n"
               "  secrets generate DIR   make DIR/secrets.env, DIR/server.key and DIR/server.crt for a\n"
               "                    deployment (never overwrites; --name sets the certificate's CN)\n"
               "\n"
               "SIGTERM or SIGINT stop it gracefully; SIGHUP reloads the certificate, key, rate limits\n"
               "and log level from the config file.\n",
               kDefaultConfig);
}

// Returns the exit code so that main can write `return Usage()`. 2 marks a wrong command line,
// while 1 is used for failures such as an unreadable config.
int Usage() {
  PrintUsage(stderr);
  return 2;
}

}  // namespace

// Reads the arguments, loads the config, lays the command-line values over it and then picks one
// job. The order of the jobs matters: the config check comes first, then backup and restore, then
// the server, and last the admin commands that need an open store.
int main(int argc, char** argv) {
  std::string configPath = kDefaultConfig;
  std::string port;
  std::string database;
  std::string stopWith;
  std::vector<std::string> admin;
  bool isAdmin = false;
  bool checkConfig = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Everything after `admin` belongs to the command, even words that look like options: `admin
    // --help` yields the command word "--help" instead of this usage text. The server's own
    // options must therefore come before `admin`.
    if (isAdmin) {
      admin.push_back(arg);
    } else if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("lunadrift-server %s (build %s)\n", std::string(server::ops::BuildVersion()).c_str(),
                  server::ops::BuildId().c_str());
      return 0;
    } else if (arg == "secrets" && !isAdmin) {
      // secrets generate DIR [--name CN]
      std::vector<std::string> rest(argv + i + 1, argv + argc);
      std::string name = "lunadrift-server";
      // Two shapes are accepted: two words (generate DIR) or four (generate DIR --name CN). A name
      // of 65 characters fails this test and, with four words, ends in the usage text.
      if (rest.size() == 4 && rest[2] == "--name" && !rest[3].empty() && rest[3].size() <= 64) {
        name = rest[3];
      } else if (rest.size() != 2) {
        return Usage();
      }
      // Both branches above guarantee at least two words, so these indexes exist.
      if (rest[0] != "generate" || rest[1].empty()) return Usage();
      // Returns before the config is loaded, so secrets can be made while there is no config yet.
      return server::ops::GenerateSecrets(rest[1], name, std::cout, std::cerr);
    } else if (arg == "--check-config") {
      checkConfig = true;
    } else if (arg == "admin") {
      isAdmin = true;
    } else if ((arg == "--config" || arg == "--port" || arg == "--database" || arg == "--stop-with") &&
               i + 1 < argc) {
      (arg == "--config" ? configPath : arg == "--port" ? port : arg == "--database" ? database : stopWith) =
          argv[++i];
    } else {
      // Reached by an unknown argument and by an option that lacks its value: a final `--port`
      // fails the `i + 1 < argc` test.
      return Usage();
    }
  }
  auto config = server::LoadConfig(configPath);
  if (!config) {
    std::fprintf(stderr, "lunadrift-server: %s\n", config.error().c_str());
    return 1;
  }
  // A copy, so the command line can override the file. The overrides are in place before any job
  // starts, so --check-config and the admin commands see them as well.
  server::ServerConfig settings = config.value();
  // An empty string stands for "not given", so `--port ""` leaves the config's port.
  if (!port.empty()) {
    const auto n = protocol::ParseServerInteger(port);
    // The range is tested before the cast to int. 0 passes and asks for any free port; 65536 ends
    // in the usage text.
    if (!n || *n < 0 || *n > 65535) return Usage();
    settings.port = static_cast<int>(*n);
  }
  if (!database.empty()) settings.database = database;
  if (!stopWith.empty()) {
    const auto pid = protocol::ParseServerInteger(stopWith);
    // A process ID must be positive, and the upper bound keeps the cast to int from changing the
    // value.
    if (!pid || *pid <= 0 || *pid > INT32_MAX) return Usage();
    settings.stopWithPid = static_cast<int>(*pid);
  }

  // Wins over `admin`: with both given, the check runs and the command does not.
  if (checkConfig) return server::ops::CheckConfig(settings, std::cout);
  // Backup and restore work on the database file, not through the store:
  // a restore must not open what it replaces.
  if (isAdmin && !admin.empty() && (admin[0] == "backup" || admin[0] == "restore")) {
    // Exactly one file name must follow; `admin backup` alone or with two names prints the admin
    // usage and is not journalled.
    if (admin.size() != 2 || admin[1].empty()) {
      std::cerr << server::AdminUsage();
      return 2;
    }
    const bool backup = admin[0] == "backup";
    int code = 0;
    // Any store other than "postgresql" takes the SQLite path.
    if (settings.store == "postgresql") {
      code = backup ? server::ops::BackupPostgres(settings, admin[1], std::cout, std::cerr)
                    : server::ops::RestorePostgres(settings, admin[1], std::cout, std::cerr);
    } else {
      code = backup ? server::ops::BackupSqlite(settings.database, admin[1], std::cout, std::cerr)
                    : server::ops::RestoreSqlite(settings.database, admin[1], std::cout, std::cerr);
    }
    // Journalled with its exit code whether it worked or not, so a failed restore leaves a trace
    // too.
    server::ops::JournalAdminAction(admin, code);
    return code;
  }
  if (!isAdmin) return server::RunServer(settings);
  if (const auto missing = server::AdminStoreMissing(settings)) {
    std::fprintf(stderr, "lunadrift-server: %s\n", missing->c_str());
    return 1;
  }

  // An admin command asks for the store without a migration, so it does not set out to change the
  // schema as a side effect.
  auto store = server::OpenStore(settings, /*migrate=*/false);
  if (!store) {
    std::fprintf(stderr, "lunadrift-server: %s\n", store.error().c_str());
    return 1;
  }
  auto clock = server::MakeServerClock(settings.clockFile);
  if (!clock) {
    std::fprintf(stderr, "lunadrift-server: %s\n", clock.error().c_str());
    return 1;
  }
  // `admin` without a command arrives here with an empty list.
  const int code = server::RunAdminCommand(admin, *store.value(), *clock.value(), std::cout, std::cerr);
  // The journal keeps who did what (the running server logs what it picked
  // up); the command's own output stays what it was.
  server::ops::JournalAdminAction(admin, code);
  return code;
}
