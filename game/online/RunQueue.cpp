/*
 * Keeps the queue twice: as entries_ in memory, and as files that follow through jobs. Add and
 * Remove change entries_ at once and, when there is a folder, hand Schedule a write or a removal.
 * WriterLoop carries the jobs out first in, first out, so a run's removal cannot overtake its
 * write. mutex_ guards jobs_, failures_, busy_ and stop_; the writer never touches entries_,
 * nextSequence_ or folder_, which therefore need no lock. Failures travel back through failures_
 * and are logged by the calling thread.
 */
#include "game/online/RunQueue.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <system_error>

#include "engine/core/FileReplace.h"
#include "engine/core/Log.h"
#include "engine/store/StoreFileSystem.h"
#include "protocol/Replay.h"

namespace game {
namespace {

constexpr std::string_view kPrefix = "run-";
constexpr std::string_view kSuffix = ".ldr";
constexpr std::size_t kSequenceDigits = 10;
constexpr std::size_t kMaxUsernameLength = 64;

bool IsNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "run-0000000042-tabbycat.ldr" -> 42 and "tabbycat"; anything else: none.
std::optional<RunQueue::Entry> ParseName(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  name.remove_suffix(kSuffix.size());
  // The 2 stands for the dash and at least one username character. In "0000000042-tabbycat" the
  // dash is at index 10, right after the digits.
  if (name.size() < kSequenceDigits + 2 || name[kSequenceDigits] != '-') return std::nullopt;
  RunQueue::Entry e;
  const std::string_view digits = name.substr(0, kSequenceDigits);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  // Ten decimal digits always fit in 64 bits, so the result needs no check.
  std::from_chars(digits.data(), digits.data() + digits.size(), e.sequence);
  const std::string_view user = name.substr(kSequenceDigits + 1);
  if (user.size() > kMaxUsernameLength || !std::all_of(user.begin(), user.end(), IsNameCharacter)) {
    return std::nullopt;
  }
  // Numbering starts at 1, so 0 is no entry of this queue.
  if (e.sequence == 0) return std::nullopt;
  e.username = std::string(user);
  return e;
}

// A temporary file that engine::ReplaceFile leaves when the process dies in
// the middle of a write: "<entry name>.<pid>.tmp".
bool IsLeftoverTemp(std::string_view name) {
  // In "run-0000000042-tabbycat.ldr.123.tmp" the suffix sits in the middle, so ParseName would
  // pass over the file and it would stay for good.
  return name.starts_with(kPrefix) && name.ends_with(".tmp") && name.find(kSuffix) != std::string_view::npos;
}

}  // namespace

std::string RunQueue::FileName(std::uint64_t sequence, const std::string& username) {
  char digits[kSequenceDigits + 1];
  std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(sequence));
  return std::string(kPrefix) + digits + "-" + username + std::string(kSuffix);
}

RunQueue::~RunQueue() {
  {
    // Setting the flag under the lock keeps the writer from missing it between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  // After the join, so failures of the last jobs are logged too.
  LogFailures();
}

bool RunQueue::Open(const std::filesystem::path& folder) {
  engine::PosixStoreFileSystem fs;
  if (!fs.CreateFolders(folder.string())) {
    engine::LogWarning("the folder for unsent runs cannot be made (" + folder.string() +
                       "); they are kept until the game closes");
    return false;
  }
  // Directory order is unspecified; the map sorts the runs by sequence, oldest first.
  std::map<std::uint64_t, Entry> found;
  std::error_code ec;
  // The non-throwing increment: a folder changing under the listing ends it
  // with an error, never an exception.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::directory_entry& file = *it;
    const std::string name = file.path().filename().string();
    std::error_code removeError;
    if (IsLeftoverTemp(name)) {
      std::filesystem::remove(file.path(), removeError);
      continue;
    }
    std::optional<Entry> entry = ParseName(name);
    if (!entry) continue;
    engine::ReadResult read = fs.ReadFile(file.path().string());
    std::string why;
    if (read.status != engine::ReadStatus::kOk) {
      why = engine::Describe(read.status);
    } else if (const protocol::ReplayReadResult replay = protocol::ReadReplay(read.data); !replay.ok()) {
      why = replay.error.reason;
    }
    if (!why.empty()) {
      engine::LogWarning("an unsent run's replay does not read and is dropped: " + name + ": " + why);
      std::filesystem::remove(file.path(), removeError);
      continue;
    }
    entry->bytes = std::move(read.data);
    found.emplace(entry->sequence, std::move(*entry));
  }
  if (ec) engine::LogWarning("the unsent runs in " + folder.string() + " cannot all be listed: " + ec.message());

  // Must be set before the Add calls below, or the early runs would get no file.
  folder_ = folder;
  // What was added before the folder was known comes after what is on disk.
  std::deque<Entry> early = std::move(entries_);
  entries_.clear();
  for (auto& [sequence, entry] : found) entries_.push_back(std::move(entry));
  // With 7 and 9 on disk the next number is 10, so early runs 1 and 2 become 10 and 11. Sequences
  // returned before Open no longer name those runs.
  nextSequence_ = entries_.empty() ? 1 : entries_.back().sequence + 1;
  for (Entry& e : early) Add(std::move(e.username), std::move(e.bytes));
  // Add trims as well, but does not run here when there were no early entries.
  DropOldest();
  return true;
}

std::uint64_t RunQueue::Add(std::string username, std::string bytes) {
  LogFailures();
  Entry e{nextSequence_++, std::move(username), std::move(bytes)};
  // The job gets its own copy of the bytes, so the entry can be dropped while the write is
  // pending.
  if (folder_) Schedule({*folder_ / FileName(e.sequence, e.username), e.bytes});
  const std::uint64_t sequence = e.sequence;
  entries_.push_back(std::move(e));
  DropOldest();
  return sequence;
}

// Going through Remove deletes the file along with the entry.
void RunQueue::DropOldest() {
  while (entries_.size() > kMaxRuns) Remove(entries_.front().sequence);
}

void RunQueue::Remove(std::uint64_t sequence) {
  LogFailures();
  auto it = std::find_if(entries_.begin(), entries_.end(), [sequence](const Entry& e) { return e.sequence == sequence; });
  if (it == entries_.end()) return;
  // Comes before the erase, which destroys the username the file name is built from.
  if (folder_) Schedule({*folder_ / FileName(it->sequence, it->username), std::nullopt});
  entries_.erase(it);
}

// The pointer leads into entries_, so do not hold it across Remove or Add, which may drop entries.
const RunQueue::Entry* RunQueue::Find(std::uint64_t sequence) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [sequence](const Entry& e) { return e.sequence == sequence; });
  return it == entries_.end() ? nullptr : &*it;
}

void RunQueue::Schedule(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // Started on first use: a queue without a folder never has a thread.
    if (!writer_.joinable()) writer_ = std::thread([this] { WriterLoop(); });
  }
  wake_.notify_one();
}

void RunQueue::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    // Testing jobs_ rather than stop_ makes the writer finish pending work before it ends.
    if (jobs_.empty()) return;  // stopping, and nothing left to do
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // The job has left jobs_ but is not done; without this flag WaitForWrites could return in the
    // middle of a write.
    busy_ = true;
    // Disk work runs unlocked, so Schedule and LogFailures never wait for it.
    lock.unlock();
    std::string failure;
    if (job.bytes) {
      std::string why;
      if (!engine::ReplaceFile(job.path.string(), *job.bytes, &why)) {
        failure = "an unsent run's replay could not be kept on disk: " + why;
      }
    } else {
      std::error_code ec;
      // A file that is already gone sets no error and so is no failure.
      std::filesystem::remove(job.path, ec);
      if (ec) failure = "a sent run's replay could not be removed: " + job.path.string() + ": " + ec.message();
    }
    lock.lock();
    busy_ = false;
    // Stored before the idle signal, so WaitForWrites finds it when it logs.
    if (!failure.empty()) failures_.push_back(std::move(failure));
    if (jobs_.empty()) idle_.notify_all();
  }
}

void RunQueue::WaitForWrites() {
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  }
  LogFailures();
}

void RunQueue::LogFailures() {
  std::vector<std::string> failures;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the shared list in one short step; the logging then happens outside the
    // lock, and each failure is logged once.
    failures.swap(failures_);
  }
  for (const std::string& f : failures) engine::LogWarning(f);
}

}  // namespace game
