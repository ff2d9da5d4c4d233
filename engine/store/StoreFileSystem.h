// StoreFileSystem: the few file-system steps the preference store takes, behind
// an interface so tests can stop a write after any step (as a crash or power
// cut would) and prove the last good data survives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

enum class ReadStatus {
  kOk,
  kMissing,
  kError,     // could not be opened or read
  kNotAFile,  // a folder, a FIFO, a device (or a link to one): never opened for reading
  kTooLarge,  // more than kMaxReadBytes
};

struct ReadResult {
  ReadStatus status = ReadStatus::kMissing;
  std::string data;
};

// What a failed read means, for a log line ("is missing", "is not a regular
// file", ...).
const char* Describe(ReadStatus status);

class StoreFileSystem {
 public:
  virtual ~StoreFileSystem() = default;

  // Far above any real preference file (a few KiB), far below what would
  // hurt to hold in memory.
  static constexpr std::size_t kMaxReadBytes = std::size_t{4} << 20;

  // Creates `path` and any missing parents. True when it exists as a folder.
  virtual bool CreateFolders(const std::string& path) = 0;
  // The whole contents of a regular file (a symbolic link to one is
  // followed). Anything else is not read at all: a FIFO would block the
  // game, a device such as /dev/zero never ends. Files longer than
  // kMaxReadBytes are refused rather than read into memory.
  virtual ReadResult ReadFile(const std::string& path) = 0;
  // Replaces `path` with a new file holding all of `data`. Not yet durable.
  // Whatever was at `path` (a FIFO, a symbolic link) is removed, never
  // opened or followed.
  virtual bool WriteFile(const std::string& path, std::string_view data) = 0;
  // Forces the file's contents to stable storage.
  virtual bool SyncFile(const std::string& path) = 0;
  // Removes a file; a missing file counts as removed.
  virtual bool RemoveFile(const std::string& path) = 0;
  // A second name for an existing file (a hard link). May fail on file
  // systems without hard links.
  virtual bool LinkFile(const std::string& from, const std::string& to) = 0;
  // Atomically replaces `to` with `from`.
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
  // Makes the folder's entries (the renames) durable.
  virtual bool SyncFolder(const std::string& path) = 0;
};

// The real thing: POSIX calls. Never throws.
class PosixStoreFileSystem final : public StoreFileSystem {
 public:
  bool CreateFolders(const std::string& path) override;
  ReadResult ReadFile(const std::string& path) override;
  bool WriteFile(const std::string& path, std::string_view data) override;
  bool SyncFile(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  bool LinkFile(const std::string& from, const std::string& to) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool SyncFolder(const std::string& path) override;
};

}  // namespace engine
