// The admin commands, run on the same database as a running server (SQLite
// lets the two share it; the server picks the changes up within its admin
// poll interval):
//
//   lunadrift-server admin ban NAME | unban NAME | rename OLD NEW
//   lunadrift-server admin treat-code create --amount N [--uses N] [--days N]
//   lunadrift-server admin treat-code list
//   lunadrift-server admin version set 1.1
//   lunadrift-server admin stats | top N
//   lunadrift-server admin flagged | score approve NAME SCORE | score reject NAME SCORE
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "server/ServerClock.h"
#include "server/ServerConfig.h"
#include "server/store/Store.h"

namespace server {

// Runs one command (the words after "admin"). Output goes to `out`, errors to
// `err`; returns the exit code (0 done, 1 refused or failed, 2 usage).
int RunAdminCommand(const std::vector<std::string>& args, Store& store, const ServerClock& clock, std::ostream& out,
                    std::ostream& err);

// Why the admin commands must not run on `settings`' store, if they must not:
// a SQLite database file that is not there (a wrong --config or --database)
// is refused rather than created empty, where it would count 0 users and
// make treat codes no server ever sees.
std::optional<std::string> AdminStoreMissing(const ServerConfig& settings);

// The usage text of the admin commands.
const char* AdminUsage();

}  // namespace server
