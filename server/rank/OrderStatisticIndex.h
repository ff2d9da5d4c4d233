// An order-statistic list of leaderboard entries: the entries in leaderboard
// order, cut into blocks of at most kMaxBlock, with a Fenwick tree over the
// block sizes. Counting the entries above a score, and finding the entry at
// a position, are a binary search over the blocks, one inside a block and a
// Fenwick prefix or descent: O(log n), no scan. An insert or erase moves at
// most kMaxBlock entries inside one block and updates the Fenwick tree in
// O(log n); splitting a full block (once per kMaxBlock / 2 inserts at worst)
// rebuilds the block table in O(n / kMaxBlock).
//
// Not thread-safe: MemoryRankIndex guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/Types.h"
#include "server/store/Rules.h"

namespace server {

class OrderStatisticIndex {
 public:
  struct Entry {
    double score = 0;
    Millis reachedMs = 0;
    EntryId id = 0;
    UserId user = 0;
  };
  static constexpr std::size_t kMaxBlock = 512;

  // Replaces the content. `sorted` must be in leaderboard order.
  void Assign(const std::vector<Entry>& sorted);
  void Insert(const Entry& entry);
  // Removes the entry with the same score, time and id; false if absent.
  bool Erase(const Entry& entry);

  std::int64_t Size() const { return size_; }
  // The number of entries whose score is strictly greater than `score`.
  std::int64_t CountAbove(double score) const;
  // Appends the entries at positions [offset, offset + count) to `out`.
  void Page(std::int64_t offset, std::size_t count, std::vector<Entry>& out) const;

  // Leaderboard order (rules::LeaderboardBefore).
  static bool Before(const Entry& a, const Entry& b) { return rules::LeaderboardBefore(a, b); }

 private:
  // The first block whose last entry is not before `entry` (blocks_.size()
  // when every block ends before it).
  std::size_t BlockFor(const Entry& entry) const;
  void RebuildFenwick();
  void FenwickAdd(std::size_t block, std::int64_t delta);
  std::int64_t Prefix(std::size_t block) const;  // entries in blocks [0, block)
  // The block holding position `pos` and the offset inside it.
  std::pair<std::size_t, std::size_t> Locate(std::int64_t pos) const;

  std::vector<std::vector<Entry>> blocks_;
  std::vector<Entry> lasts_;        // last entry of each block, for the searches
  std::vector<std::int64_t> tree_;  // Fenwick tree over block sizes, 1-based
  std::int64_t size_ = 0;
};

}  // namespace server
