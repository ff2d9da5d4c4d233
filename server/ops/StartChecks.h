// Faults that waiting cannot mend, found before the server starts serving:
// it stops with one line naming the fault and a non-zero exit instead of
// answering "Connection failed" forever (and looking healthy to a balancer
// that only asks getVersion). What may mend itself (a database server that
// is not up yet, a disk not mounted yet) is not one of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/ServerConfig.h"

namespace server::ops {

// The SQLite database file exists but this user may not read and write it,
// or it does not exist and its folder exists but this user may not create
// files there (the file, its -wal and -shm).
std::optional<std::string> DatabaseAccessFault(const ServerConfig& config);

// Whether a store's open error is permanent: a database written by a newer
// server, which only a newer server (or a restored backup) can serve.
bool IsPermanentOpenError(std::string_view error);

// Key and secret files that other users may read: a warning each (the
// server still starts; it is the deployment's mistake to mend).
void WarnAboutReadableSecrets(const ServerConfig& config);
// A configured verifier that is not an executable file (on an instance with
// verify workers): a warning each; runs of its build fail until it is there.
void WarnAboutMissingVerifiers(const ServerConfig& config);

}  // namespace server::ops
