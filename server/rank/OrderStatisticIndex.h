// An order-statistic list of leaderboard entries: the entries in leaderboard
// order, cut into blocks of at most kMaxBlock, with a Fenwick tree over the
// block sizes. Counting the entries above a score, and finding the entry at
// a position, are a binary search over the blocks, one inside a block and a
// Fenwick prefix or descent: O(log n), no scan. An insert or erase moves at
// most kMaxBlock entries inside one block and updates the Fenwick tree in
// O(log n); splitting a full block (once per kMaxBlock / 2 inserts at worst)
// rebuilds the block table in O(n / kMaxBlock).
//
// A bulk build keeps the array its entries were read into: a Builder takes
// them in any order into page-aligned memory with room for the blocks, the
// build sorts them there and spreads them into blocks of kFill from the
// back, giving each block's unused tail pages back as it goes. So a load
// never holds a second copy of the board. Blocks split off later have
// storage of their own.
//
// Not thread-safe: MemoryRankIndex guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
  // Blocks start three quarters full, so the first inserts do not split.
  static constexpr std::size_t kFill = kMaxBlock * 3 / 4;

  // Anonymous page-aligned memory for entries: pages never written cost no
  // memory, and pages given back read as zeros when written again.
  class Arena {
   public:
    Arena() = default;
    ~Arena();
    Arena(Arena&& other) noexcept;
    Arena& operator=(Arena&& other) noexcept;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Room for at least `entries`, keeping the content (the mapping moves,
    // its pages are not copied).
    void Grow(std::size_t entries);
    // Gives back the memory of the whole pages inside [from, to).
    void Release(Entry* from, Entry* to);
    Entry* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }

   private:
    Entry* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t bytes_ = 0;
  };

  // The entries of a bulk build, in any order, in the memory the index
  // then keeps.
  class Builder {
   public:
    // Room for `entries` and their blocks (more still fit; the memory grows).
    void Reserve(std::size_t entries);
    void Add(const Entry& entry) {
      if (size_ == arena_.capacity()) arena_.Grow(size_ + size_ / 2 + kMaxBlock);
      arena_.data()[size_++] = entry;
    }
    std::size_t Size() const { return size_; }

   private:
    friend class OrderStatisticIndex;
    Arena arena_;
    std::size_t size_ = 0;
  };

  // The array that holds `entries` in blocks of kFill, kMaxBlock apart.
  static std::size_t SlotsFor(std::size_t entries) { return (entries + kFill - 1) / kFill * kMaxBlock; }

  // Replaces the content with the builder's entries, sorted in place.
  void Build(Builder&& builder);
  // Replaces the content. `sorted` must be in leaderboard order.
  void Assign(const std::vector<Entry>& sorted);
  // False (and nothing changes) when the same entry is there already.
  bool Insert(const Entry& entry);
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
  struct Block {
    Entry* data = nullptr;  // room for kMaxBlock
    std::size_t size = 0;
    Entry* begin() const { return data; }
    Entry* end() const { return data + size; }
  };

  // The first block whose last entry is not before `entry` (blocks_.size()
  // when every block ends before it).
  std::size_t BlockFor(const Entry& entry) const;
  // Storage for a new block: one an emptied block left, or a new one.
  Entry* TakeStorage();
  void RebuildFenwick();
  void FenwickAdd(std::size_t block, std::int64_t delta);
  std::int64_t Prefix(std::size_t block) const;  // entries in blocks [0, block)
  // The block holding position `pos` and the offset inside it.
  std::pair<std::size_t, std::size_t> Locate(std::int64_t pos) const;

  Arena bulk_;  // the blocks of the last build
  std::vector<std::unique_ptr<Entry[]>> extra_;  // blocks split off since
  std::vector<Entry*> spare_;                    // storage of emptied blocks
  std::vector<Block> blocks_;
  std::vector<Entry> lasts_;        // last entry of each block, for the searches
  std::vector<std::int64_t> tree_;  // Fenwick tree over block sizes, 1-based
  std::int64_t size_ = 0;
};

}  // namespace server
