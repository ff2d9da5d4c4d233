/*
 * Keeps entries sorted in blocks of fewer than kMaxBlock, so an insert or removal shifts entries
 * within one block. lasts_ holds the last entry of each block and is searched to find the right
 * one; tree_ is a Fenwick tree of block sizes that converts between blocks and positions. Every
 * change has to keep lasts_, tree_ and size_ in step with the blocks: a new block size is added to
 * the tree, while a new number of blocks means rebuilding it.
 */
#include "server/rank/OrderStatisticIndex.h"

#include <algorithm>
#include <bit>

namespace server {

// The input must already be ordered by Before; this is not checked, and every search relies on it.
void OrderStatisticIndex::Assign(const std::vector<Entry>& sorted) {
  blocks_.clear();
  lasts_.clear();
  size_ = static_cast<std::int64_t>(sorted.size());
  // Blocks start three quarters full, so the first inserts do not split.
  const std::size_t fill = kMaxBlock * 3 / 4;
  // If kMaxBlock were 8, fill would be 6 and 14 entries would make blocks of 6, 6 and 2.
  for (std::size_t i = 0; i < sorted.size(); i += fill) {
    const std::size_t end = std::min(sorted.size(), i + fill);
    blocks_.emplace_back(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                         sorted.begin() + static_cast<std::ptrdiff_t>(end));
    blocks_.back().reserve(kMaxBlock);
    lasts_.push_back(blocks_.back().back());
  }
  RebuildFenwick();
}

// Finds the first block whose last entry does not come before `entry`, the only one that can
// contain it. The result is blocks_.size() when `entry` lies past the end.
std::size_t OrderStatisticIndex::BlockFor(const Entry& entry) const {
  return static_cast<std::size_t>(
      std::partition_point(lasts_.begin(), lasts_.end(), [&](const Entry& last) { return Before(last, entry); }) -
      lasts_.begin());
}

void OrderStatisticIndex::Insert(const Entry& entry) {
  if (blocks_.empty()) {
    blocks_.emplace_back().reserve(kMaxBlock);
    blocks_.back().push_back(entry);
    lasts_.push_back(entry);
    size_ = 1;
    RebuildFenwick();
    return;
  }
  // Past every block's end: it goes last, into the last block.
  const std::size_t b = std::min(BlockFor(entry), blocks_.size() - 1);
  std::vector<Entry>& block = blocks_[b];
  block.insert(std::upper_bound(block.begin(), block.end(), entry, Before), entry);
  lasts_[b] = block.back();
  ++size_;
  if (block.size() < kMaxBlock) {
    FenwickAdd(b, 1);
    return;
  }
  // The block is full, so its upper half moves to a new block right behind it.
  std::vector<Entry> upper(block.begin() + static_cast<std::ptrdiff_t>(kMaxBlock / 2), block.end());
  upper.reserve(kMaxBlock);
  block.resize(kMaxBlock / 2);
  lasts_[b] = block.back();
  // upper.back() has to be read before the next line moves `upper` away.
  lasts_.insert(lasts_.begin() + static_cast<std::ptrdiff_t>(b) + 1, upper.back());
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
  RebuildFenwick();
}

bool OrderStatisticIndex::Erase(const Entry& entry) {
  const std::size_t b = BlockFor(entry);
  if (b == blocks_.size()) return false;
  std::vector<Entry>& block = blocks_[b];
  auto it = std::lower_bound(block.begin(), block.end(), entry, Before);
  // lower_bound yields the first entry not before the wanted one, which may be a different entry.
  if (it == block.end() || it->id != entry.id || it->score != entry.score || it->reachedMs != entry.reachedMs) {
    return false;
  }
  block.erase(it);
  --size_;
  if (!block.empty()) {
    lasts_[b] = block.back();
    FenwickAdd(b, -1);
    return true;
  }
  // An empty block would have no last entry to keep in lasts_, so it is removed.
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
  lasts_.erase(lasts_.begin() + static_cast<std::ptrdiff_t>(b));
  RebuildFenwick();
  return true;
}

std::int64_t OrderStatisticIndex::CountAbove(double score) const {
  // Entries above `score` come first; find the first block that ends with
  // one that is not above it.
  const auto b = static_cast<std::size_t>(
      std::partition_point(lasts_.begin(), lasts_.end(), [&](const Entry& last) { return last.score > score; }) -
      lasts_.begin());
  if (b == blocks_.size()) return size_;
  const std::vector<Entry>& block = blocks_[b];
  const auto inBlock =
      std::partition_point(block.begin(), block.end(), [&](const Entry& e) { return e.score > score; }) -
      block.begin();
  // For blocks {90, 80} and {80, 70} and score 75, the second block is the first to end at or
  // below 75: Prefix(1) is 2, one entry in it is above, and the result is 3.
  return Prefix(b) + inBlock;
}

void OrderStatisticIndex::Page(std::int64_t offset, std::size_t count, std::vector<Entry>& out) const {
  // Locate needs a position that exists; any other offset leaves `out` as it is.
  if (offset < 0 || offset >= size_ || count == 0) return;
  auto [b, i] = Locate(offset);
  while (count > 0 && b < blocks_.size()) {
    const std::vector<Entry>& block = blocks_[b];
    for (; i < block.size() && count > 0; ++i, --count) out.push_back(block[i]);
    ++b;
    i = 0;
  }
}

void OrderStatisticIndex::RebuildFenwick() {
  const std::size_t n = blocks_.size();
  tree_.assign(n + 1, 0);
  for (std::size_t i = 1; i <= n; ++i) {
    tree_[i] += static_cast<std::int64_t>(blocks_[i - 1].size());
    // i & (~i + 1) is the lowest set bit of i: for 6 it is 2, so the parent is 8. Children come
    // before their parent, so one pass is enough.
    const std::size_t parent = i + (i & (~i + 1));
    if (parent <= n) tree_[parent] += tree_[i];
  }
}

void OrderStatisticIndex::FenwickAdd(std::size_t block, std::int64_t delta) {
  // The tree counts from 1: with 8 blocks, a change in block 4 updates nodes 5, 6 and 8.
  for (std::size_t i = block + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

// Counts the entries before `block`. Prefix(6) adds node 6, for blocks 4 and 5, and node 4, for
// blocks 0 to 3.
std::int64_t OrderStatisticIndex::Prefix(std::size_t block) const {
  std::int64_t sum = 0;
  for (std::size_t i = block; i > 0; i -= i & (~i + 1)) sum += tree_[i];
  return sum;
}

std::pair<std::size_t, std::size_t> OrderStatisticIndex::Locate(std::int64_t pos) const {
  // Fenwick descent: the largest prefix of whole blocks not beyond `pos`.
  std::size_t idx = 0;
  std::int64_t rest = pos;
  const std::size_t n = blocks_.size();
  // Block sizes 3, 2, 4 give nodes 3, 5, 4. For position 6, step 2 takes node 2 and leaves 1; step
  // 1 finds node 3 too large, so the result is entry 1 of block 2. With <=, position 5 becomes the
  // start of block 2 and not the end of block 1.
  for (std::size_t step = std::bit_floor(n); step > 0; step >>= 1) {
    const std::size_t next = idx + step;
    if (next <= n && tree_[next] <= rest) {
      idx = next;
      rest -= tree_[next];
    }
  }
  return {idx, static_cast<std::size_t>(rest)};
}

}  // namespace server
