// The score server: the configured back end (Backend.h), the writer threads
// that apply every change, the HTTPS listener and its I/O threads.
#pragma once

#include "server/ServerConfig.h"

namespace server {

// Runs until SIGTERM or SIGINT, then stops accepting, lets the requests in
// flight finish (up to the grace time) and closes the store. Prints
// "listening on ADDRESS:PORT" on stdout once it accepts connections.
// Returns the process exit code.
int RunServer(const ServerConfig& config);

}  // namespace server
