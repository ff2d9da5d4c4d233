// RunQueue: the replays of finished runs that are still to reach the score
// server, kept in a folder beside the player record so that they outlive the
// session (no connection, the server down, the game closed before the upload
// ended). At most kMaxRuns are kept; a new one past that drops the oldest.
//
// One file a run, written whole or not at all (engine::ReplaceFile), named by
// its place in the queue and the username it was played under:
//   run-<10-digit sequence>-<username>.ldr
// the file holding the replay's bytes exactly as they are sent.
//
// The entries in memory are what the main thread reads; the disk work
// (writes and removals, with their fsyncs) runs on one writer thread of the
// queue, in the order it was asked for, so no frame waits for the disk. Its
// failures are logged by the next call on the main thread. Without a folder
// (the player record kept in memory) the queue lives in memory only.
//
// Main thread only (the writer thread is internal).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace game {

class RunQueue {
 public:
  static constexpr std::size_t kMaxRuns = 10;
  static constexpr const char* kFolderName = "unsent-runs";

  struct Entry {
    std::uint64_t sequence = 0;  // its place in the queue: older runs have smaller ones
    std::string username;        // the account the run was played under
    std::string bytes;           // the replay file
  };

  RunQueue() = default;
  ~RunQueue();  // finishes the disk work asked for
  RunQueue(const RunQueue&) = delete;
  RunQueue& operator=(const RunQueue&) = delete;

  // Takes `folder` (made when missing) as the queue's place on disk and reads
  // what an earlier session left there, oldest first: each file of the
  // queue's form whose replay reads is an entry; one that does not read
  // (damaged, truncated, too large, not a regular file) is removed with a
  // warning line, and so is a temporary file of a write that never finished;
  // past kMaxRuns the oldest go. Other files are left alone. Entries added
  // before Open are kept and written there. Returns false (the queue then
  // stays in memory, with a warning line) when the folder cannot be made.
  bool Open(const std::filesystem::path& folder);
  bool persistent() const { return folder_.has_value(); }

  // Appends a run; drops the oldest past kMaxRuns. Returns its sequence.
  std::uint64_t Add(std::string username, std::string bytes);
  // Drops the entry (no-op when it is gone already).
  void Remove(std::uint64_t sequence);
  const std::deque<Entry>& entries() const { return entries_; }
  const Entry* Find(std::uint64_t sequence) const;

  // Blocks until the disk work asked for so far is done, then logs its
  // failures. For tests and shutdown.
  void WaitForWrites();

  // The file name of an entry.
  static std::string FileName(std::uint64_t sequence, const std::string& username);

 private:
  struct Job {
    std::filesystem::path path;
    std::optional<std::string> bytes;  // none: remove the file
  };
  void Schedule(Job job);
  void WriterLoop();
  void LogFailures();
  void DropOldest();

  std::deque<Entry> entries_;
  std::uint64_t nextSequence_ = 1;
  std::optional<std::filesystem::path> folder_;

  // Shared with the writer thread.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  std::vector<std::string> failures_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread writer_;  // started with the first job
};

}  // namespace game
