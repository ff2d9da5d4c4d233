// lunadrift-server: the game's score server, and its admin commands.
//
//   lunadrift-server [--config FILE] [--port N] [--database PATH] [--stop-with PID]
//   lunadrift-server [--config FILE] admin COMMAND...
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
#include "server/store/Store.h"

namespace {

constexpr const char* kDefaultConfig = "/etc/lunadrift-server/lunadrift-server.conf";

int Usage() {
  std::fprintf(stderr,
               "usage: lunadrift-server [--config FILE] [--port N] [--database PATH] [--stop-with PID]\n"
               "       lunadrift-server [--config FILE] admin COMMAND (admin without a command lists them)\n"
               "The config file defaults to %s.\n",
               kDefaultConfig);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string configPath = kDefaultConfig;
  std::string port;
  std::string database;
  std::string stopWith;
  std::vector<std::string> admin;
  bool isAdmin = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (isAdmin) {
      admin.push_back(arg);
    } else if (arg == "admin") {
      isAdmin = true;
    } else if ((arg == "--config" || arg == "--port" || arg == "--database" || arg == "--stop-with") &&
               i + 1 < argc) {
      (arg == "--config" ? configPath : arg == "--port" ? port : arg == "--database" ? database : stopWith) =
          argv[++i];
    } else {
      return Usage();
    }
  }
  auto config = server::LoadConfig(configPath);
  if (!config) {
    std::fprintf(stderr, "lunadrift-server: %s\n", config.error().c_str());
    return 1;
  }
  server::ServerConfig settings = config.value();
  if (!port.empty()) {
    const auto n = protocol::ParseServerInteger(port);
    if (!n || *n < 0 || *n > 65535) return Usage();
    settings.port = static_cast<int>(*n);
  }
  if (!database.empty()) settings.database = database;
  if (!stopWith.empty()) {
    const auto pid = protocol::ParseServerInteger(stopWith);
    if (!pid || *pid <= 0 || *pid > INT32_MAX) return Usage();
    settings.stopWithPid = static_cast<int>(*pid);
  }

  if (!isAdmin) return server::RunServer(settings);
  if (const auto missing = server::AdminStoreMissing(settings)) {
    std::fprintf(stderr, "lunadrift-server: %s\n", missing->c_str());
    return 1;
  }

  auto store = server::OpenStore(settings);
  if (!store) {
    std::fprintf(stderr, "lunadrift-server: %s\n", store.error().c_str());
    return 1;
  }
  auto clock = server::MakeServerClock(settings.clockFile);
  if (!clock) {
    std::fprintf(stderr, "lunadrift-server: %s\n", clock.error().c_str());
    return 1;
  }
  return server::RunAdminCommand(admin, *store.value(), *clock.value(), std::cout, std::cerr);
}
