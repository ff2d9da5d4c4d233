// Backup and restore of the PostgreSQL store with PostgreSQL's own tools,
// on the config's connection. The password goes to pg_dump and pg_restore
// in a password file of mode 0600 in a private temporary folder, removed
// afterwards (PGPASSFILE), never on a command line or in the log.
#pragma once

#include <filesystem>
#include <ostream>

#include "server/ServerConfig.h"

namespace server::ops {

// `admin backup FILE`: pg_dump --format=custom into the new FILE (mode
// 0600; an existing file is refused), checked with pg_restore --list.
int BackupPostgres(const ServerConfig& config, const std::filesystem::path& target, std::ostream& out,
                   std::ostream& err);

// `admin restore FILE`: refused while a server instance is connected to the
// database; pg_restore --clean --if-exists in one transaction (a failed
// restore changes nothing), then a new rank generation, so the instances
// rebuild the shared rank set from the restored database before serving
// ranks.
int RestorePostgres(const ServerConfig& config, const std::filesystem::path& backup, std::ostream& out,
                    std::ostream& err);

}  // namespace server::ops
