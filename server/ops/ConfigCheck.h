// `lunadrift-server --check-config`: everything the server reads before it
// serves, read the same way (the config was parsed by then), without
// opening a listener or changing the database.
#pragma once

#include <ostream>

#include "server/ServerConfig.h"

namespace server::ops {

// Prints one line per fault, or "config OK" and what was checked; 0 when the
// server would start, 1 otherwise. Warnings (readable secrets) go to the log.
int CheckConfig(const ServerConfig& config, std::ostream& out);

}  // namespace server::ops
