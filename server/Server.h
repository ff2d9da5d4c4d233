// The score server: the configured store and rank index, the writer thread
// that applies every change, the HTTPS listener and its I/O threads.
#pragma once

#include <memory>

#include "engine/base/Result.h"
#include "server/ServerConfig.h"

namespace server {

// Opens the store that the configuration names (admin commands use it too).
class Store;
engine::Result<std::unique_ptr<Store>> OpenStore(const ServerConfig& config);

// Runs until SIGTERM or SIGINT, then stops accepting, lets the requests in
// flight finish (up to the grace time) and closes the store. Prints
// "listening on ADDRESS:PORT" on stdout once it accepts connections.
// Returns the process exit code.
int RunServer(const ServerConfig& config);

}  // namespace server
