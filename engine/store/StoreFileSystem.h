// StoreFileSystem: the few file-system steps the preference store takes, behind
// an interface so tests can stop a write after any step (as a crash or power
// cut would) and prove the last good data survives.
#pragma once

#include <string>
#include <string_view>

namespace engine {

enum class ReadStatus { kOk, kMissing, kError };

struct ReadResult {
  ReadStatus status = ReadStatus::kMissing;
  std::string data;
};

class StoreFileSystem {
 public:
  virtual ~StoreFileSystem() = default;

  // Creates `path` and any missing parents. True when it exists as a folder.
  virtual bool CreateFolders(const std::string& path) = 0;
  virtual ReadResult ReadFile(const std::string& path) = 0;
  // Creates or truncates `path` and writes all of `data`. Not yet durable.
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
