// The weekly boards as the pages read them: which week's board lives
// where, loading it from the store, and following each commit.
//
// The live weeks (the current one and the kLiveWeeks - 1 before it) are in
// the back end's WeekIndex: in this process for SQLite, in Redis for
// several instances. They are loaded from the store at start and whenever a
// read finds one incomplete (a new week, a Redis flush, a copy that
// expired), and follow every commit that raises a player's best of a week.
// Older weeks no longer change but for bans; the last kOldWeeks read are
// held in memory here, loaded from the store on first read, and dropped on
// any admin change of a user. Memory is thereby bounded by the entries of
// kLiveWeeks + kOldWeeks weeks.
//
// Rows carry user ids; names are read from the store for the rows shown, so
// a rename needs no work here.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "server/ServerClock.h"
#include "server/rank/WeekIndex.h"
#include "server/store/Store.h"

namespace server {

class WeekBoards {
 public:
  static constexpr int kLiveWeeks = 3;
  static constexpr int kOldWeeks = 4;

  WeekBoards(Store& store, WeekIndex& live, const ServerClock& clock);

  int CurrentWeek() const;
  bool IsLive(int week) const;

  // Loads the live weeks (at start); false when the store or the index
  // failed (each loads again on its first read).
  bool LoadLive();
  // After a commit that raised a player's best of a week.
  void Follow(const WeekBest& best);
  // After an admin change of the user (a ban or its end, a rename).
  void Recheck(UserId user);
  // Grows with every change followed: cached views of weeks are stale.
  std::uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }

  // Up to `count` rows of `week` from 0-based `offset`, names filled in, and
  // the week's total. A week that has not started is empty.
  engine::Result<LeaderboardPage> Page(int week, std::int64_t offset, int count);
  engine::Result<std::int64_t> RankOf(int week, double score);
  engine::Result<std::optional<KeptScore>> EntryOf(int week, UserId user);
  // The weeks that have scores, newest first, with their counts of players.
  // Counting every week's rows is a scan of the whole table, so the list of
  // past weeks is read from the store at most once a minute (their counts
  // change only with bans, which drop the list), and again when a new week
  // begins; the live weeks' counts come from the index.
  engine::Result<std::vector<std::pair<int, std::int64_t>>> Archive(int limit);

 private:
  // Runs `read(index)` on the index that holds `week` complete, loading it
  // when needed; for an old week under the lock, so it is not dropped
  // between its load and the read.
  template <class T, class Read>
  engine::Result<T> OnBoard(int week, Read&& read);
  engine::Result<bool> LoadInto(WeekIndex& index, int week);
  std::vector<int> LiveWeeks(int current) const;
  // How long a shared copy of `week` is worth keeping: until it stops being live.
  Millis KeepMs(int week) const;

  Store& store_;
  WeekIndex& live_;
  const ServerClock& clock_;

  std::atomic<std::uint64_t> generation_{0};
  std::mutex mutex_;
  int retainedFor_ = 0;  // the current week the live index was last trimmed for
  MemoryWeekIndex old_;
  std::deque<int> oldWeeks_;  // held in old_, most recently read first

  std::mutex archiveMutex_;
  std::vector<std::pair<int, std::int64_t>> archive_;  // as the store last listed it
  int archiveLimit_ = 0;
  int archiveWeek_ = 0;  // the current week when it was listed
  std::chrono::steady_clock::time_point archiveAt_;
};

}  // namespace server
