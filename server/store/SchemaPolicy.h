// Who may change the schema: only the server, at its start. An admin
// command is a second program on a live database (perhaps a newer or older
// binary than the one serving it), so it takes the database as the running
// server left it and never migrates or creates it.
#pragma once

#include <optional>
#include <string>

namespace server {

// The reason an admin command refuses a database of schema `current` when
// this binary writes `latest`, or nullopt when they match.
inline std::optional<std::string> AdminSchemaRefusal(int current, int latest) {
  if (current == latest) return std::nullopt;
  const std::string versions = std::to_string(current) + (current < latest ? " is older" : " is newer") +
                               " than this program's (" + std::to_string(latest) + ")";
  if (current == 0) return std::string("the database has no tables yet: start the server once to create it");
  if (current < latest) {
    return "database schema " + versions + ": start the server once to migrate it, then run the command again";
  }
  return "database schema " + versions + ": use the admin command of the server that serves it";
}

}  // namespace server
