/*
 * Checks file rights and a store's error text around the start of the server. Two functions hand
 * their finding back, as a message or a yes or no, and leave the decision to the caller; the other
 * two only log warnings and let the start go on.
 */
#include "server/ops/StartChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include "server/ServerLog.h"

namespace server::ops {
namespace {

std::string User() { return "uid " + std::to_string(geteuid()); }

}  // namespace

std::optional<std::string> DatabaseAccessFault(const ServerConfig& config) {
  if (config.store != "sqlite") return std::nullopt;
  const std::filesystem::path& db = config.database;
  std::error_code ec;
  // An existing file that passes still goes on to the folder check, because SQLite creates its
  // side files next to it.
  if (std::filesystem::exists(db, ec)) {
    if (access(db.c_str(), R_OK | W_OK) != 0) {
      return "the database file " + db.string() + " cannot be read and written by this user (" + User() +
             "): give it to the server's user (chown) and mode 0600";
    }
  }
  // A bare file name such as "scores.db" has no parent path, so the current directory is tested. A
  // folder that does not exist is no fault here.
  const std::filesystem::path folder = db.has_parent_path() ? db.parent_path() : ".";
  if (std::filesystem::is_directory(folder, ec) && access(folder.c_str(), W_OK | X_OK) != 0) {
    return "the database folder " + folder.string() + " cannot be written by this user (" + User() +
           "), which SQLite needs for the database's -wal and -shm files";
  }
  return std::nullopt;
}

bool IsPermanentOpenError(std::string_view error) {
  // The match is on wording: a store's message must keep this phrase, or the error counts as one
  // that may pass.
  return error.find("is newer than this server's") != std::string_view::npos;
}

void WarnAboutMissingVerifiers(const ServerConfig& config) {
  if (config.verifyWorkers <= 0) return;  // only an instance with workers starts verifiers
  for (const auto& v : config.verifiers) {
    if (access(v.path.c_str(), X_OK) != 0) {
      LogWarning("verifier of build " + v.buildId + ": " + v.path.string() +
                 " is not an executable file: runs of that build will fail");
    }
  }
}

void WarnAboutReadableSecrets(const ServerConfig& config) {
  for (const std::filesystem::path* file :
       {&config.tlsKey, &config.secretsFile, &config.postgresPasswordFile, &config.redisPasswordFile}) {
    if (file->empty()) continue;
    struct stat st {};
    if (stat(file->c_str(), &st) != 0) continue;  // the loader says what is wrong with it
    // Any group or other bit counts: 0640 leaves 0040 and warns, 0600 leaves nothing.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      LogWarning(file->string() + " is readable by other users (mode " + mode +
                 "): it holds a secret; chmod 0600 and owned by the server's user");
    }
  }
}

}  // namespace server::ops
