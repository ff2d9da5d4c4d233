// The admin commands about one player's data:
//
//   lunadrift-server admin user show NAME      what is stored, for support
//   lunadrift-server admin user export NAME    all of it as JSON on stdout
//   lunadrift-server admin user delete NAME --yes
//   lunadrift-server admin score delete NAME SCORE
//
// A wrong word or value prints one line naming it and changes nothing.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "server/ServerClock.h"
#include "server/store/Store.h"

namespace server {

// The exit code when `args` (the words after "admin") is one of these
// commands, nullopt when it is not.
std::optional<int> RunPlayerDataCommand(const std::vector<std::string>& args, Store& store, std::ostream& out,
                                        std::ostream& err);

// The player's data as one JSON object (the export's output).
std::string PlayerDataJson(const PlayerData& player);

// Their lines of the admin usage text.
const char* PlayerDataUsage();

}  // namespace server
