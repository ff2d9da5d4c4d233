// The score server: the configured store and rank index, the writer thread
// that applies every change, the HTTPS listener and its I/O threads.
#pragma once

#include <memory>

#include "engine/core/Result.h"
#include "server/ServerConfig.h"

namespace server {

// Opens the store that the configuration names. The server migrates (and
// creates) it; admin commands (`migrate` false) take it only as the server
// left it.
class Store;
engine::Result<std::unique_ptr<Store>> OpenStore(const ServerConfig& config, bool migrate = true);

// Runs until SIGTERM or SIGINT, then stops accepting, lets the requests in
// flight finish (up to the grace time) and closes the store. Prints
// "listening on ADDRESS:PORT" on stdout once it accepts connections.
// Returns the process exit code.
int RunServer(const ServerConfig& config);

}  // namespace server
