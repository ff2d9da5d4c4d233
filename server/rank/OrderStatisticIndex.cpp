/*
 * Keeps entries sorted in a list of blocks so that rank, position and update each touch few of
 * them. lasts_ holds the last entry of each block for binary search, and a Fenwick tree over the
 * block sizes turns block numbers into counts and positions into blocks. The three must change
 * together: a size change updates the tree in place, while adding or dropping a block shifts the
 * numbers and rebuilds it. Blocks only point at their storage, which bulk_ and extra_ own.
 */
#include "server/rank/OrderStatisticIndex.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

namespace server {
namespace {

std::size_t PageBytes() {
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

OrderStatisticIndex::Arena::~Arena() {
  if (data_ != nullptr) munmap(data_, bytes_);
}

OrderStatisticIndex::Arena::Arena(Arena&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      bytes_(std::exchange(other.bytes_, 0)) {}

OrderStatisticIndex::Arena& OrderStatisticIndex::Arena::operator=(Arena&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) munmap(data_, bytes_);
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

void OrderStatisticIndex::Arena::Grow(std::size_t entries) {
  if (entries <= capacity_) return;
  const std::size_t page = PageBytes();
  // Rounds up to whole pages: with 4096-byte pages, 5000 bytes become 8192.
  const std::size_t bytes = (entries * sizeof(Entry) + page - 1) / page * page;
  // mremap may move the mapping, so pointers into the arena taken before a Grow are no longer
  // valid. The members change only after success, so a throw leaves the old mapping in place.
  void* moved = data_ == nullptr ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                 : mremap(data_, bytes_, bytes, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<Entry*>(moved);
  bytes_ = bytes;
  capacity_ = bytes / sizeof(Entry);
}

void OrderStatisticIndex::Arena::Release(Entry* from, Entry* to) {
  const std::size_t page = PageBytes();
  // Rounds inward so that pages shared with neighbouring entries stay: with 4096-byte pages,
  // offsets 5000 to 13000 release only 8192 to 12288. The range stays mapped and reads as zeros,
  // so a block can still grow into it.
  const auto first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
  const auto last = reinterpret_cast<std::uintptr_t>(to) / page * page;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void OrderStatisticIndex::Builder::Reserve(std::size_t entries) { arena_.Grow(SlotsFor(entries)); }

void OrderStatisticIndex::Build(Builder&& builder) {
  Arena arena = std::move(builder.arena_);
  const std::size_t n = std::exchange(builder.size_, 0);
  // Must come before data() is read, because growing may move the array. It does nothing when
  // Reserve was given enough.
  arena.Grow(SlotsFor(n));
  Entry* const all = arena.data();
  std::sort(all, all + n, Before);
  // Block b's entries [b * kFill, ...) move to [b * kMaxBlock, ...). From
  // the last block down, each move reads only entries not moved yet (they
  // lie below its target), and once block b is in place its tail is free.
  const std::size_t count = (n + kFill - 1) / kFill;
  // Rounded up, so 2 * kFill + 1 entries give three blocks, the last with one entry. No block is
  // empty, which makes to[size - 1] valid below.
  blocks_.assign(count, Block{});
  lasts_.assign(count, Entry{});
  for (std::size_t b = count; b-- > 0;) {
    Entry* const from = all + b * kFill;
    const std::size_t size = std::min(kFill, n - b * kFill);
    Entry* const to = all + b * kMaxBlock;
    if (to != from) std::memmove(static_cast<void*>(to), from, size * sizeof(Entry));
    blocks_[b] = Block{to, size};
    lasts_[b] = to[size - 1];
    arena.Release(to + size, to + kMaxBlock);
  }
  // Moving the arena keeps its address, so the block pointers stay good. The old storage goes
  // here, and spare_ has to be cleared with it as its pointers lead into that storage.
  bulk_ = std::move(arena);
  extra_.clear();
  spare_.clear();
  size_ = static_cast<std::int64_t>(n);
  RebuildFenwick();
}

void OrderStatisticIndex::Assign(const std::vector<Entry>& sorted) {
  Builder builder;
  builder.Reserve(sorted.size());
  for (const Entry& e : sorted) builder.Add(e);
  Build(std::move(builder));
}

std::size_t OrderStatisticIndex::BlockFor(const Entry& entry) const {
  // Finds the first block whose last entry is not before `entry`, or blocks_.size() when all
  // blocks end before it.
  return static_cast<std::size_t>(
      std::partition_point(lasts_.begin(), lasts_.end(), [&](const Entry& last) { return Before(last, entry); }) -
      lasts_.begin());
}

OrderStatisticIndex::Entry* OrderStatisticIndex::TakeStorage() {
  // Storage of emptied blocks is used again before new is allocated; spare_ lends pointers and
  // owns nothing.
  if (!spare_.empty()) {
    Entry* storage = spare_.back();
    spare_.pop_back();
    return storage;
  }
  extra_.push_back(std::make_unique<Entry[]>(kMaxBlock));
  return extra_.back().get();
}

bool OrderStatisticIndex::Insert(const Entry& entry) {
  if (blocks_.empty()) {
    Entry* storage = TakeStorage();
    storage[0] = entry;
    blocks_.push_back(Block{storage, 1});
    lasts_.push_back(entry);
    size_ = 1;
    RebuildFenwick();
    return true;
  }
  // Past every block's end: it goes last, into the last block. An equal
  // entry would be in the block BlockFor finds.
  const std::size_t b = std::min(BlockFor(entry), blocks_.size() - 1);
  Block& block = blocks_[b];
  Entry* at = std::lower_bound(block.begin(), block.end(), entry, Before);
  // `at` is the first entry not before the new one; if the new one is not before it either, the
  // two are equal and nothing is added.
  if (at != block.end() && !Before(entry, *at)) return false;
  // There is room for one more: a block that reaches kMaxBlock is split before Insert returns.
  std::move_backward(at, block.end(), block.end() + 1);
  *at = entry;
  ++block.size;
  lasts_[b] = block.end()[-1];
  ++size_;
  if (block.size < kMaxBlock) {
    FenwickAdd(b, 1);
    return true;
  }
  // The block is full and splits in half. `block` is a reference into blocks_, so its last use has
  // to come before the insert into blocks_ below, which may move the elements.
  Block upper{TakeStorage(), kMaxBlock - kMaxBlock / 2};
  std::copy(block.begin() + kMaxBlock / 2, block.end(), upper.data);
  block.size = kMaxBlock / 2;
  lasts_[b] = block.end()[-1];
  lasts_.insert(lasts_.begin() + static_cast<std::ptrdiff_t>(b) + 1, upper.end()[-1]);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, upper);
  RebuildFenwick();
  return true;
}

bool OrderStatisticIndex::Erase(const Entry& entry) {
  const std::size_t b = BlockFor(entry);
  // Also covers an empty index, where both sides are 0.
  if (b == blocks_.size()) return false;
  Block& block = blocks_[b];
  Entry* it = std::lower_bound(block.begin(), block.end(), entry, Before);
  // The position found may hold a different entry, so score, time and id must all match; the user
  // is not compared.
  if (it == block.end() || it->id != entry.id || it->score != entry.score || it->reachedMs != entry.reachedMs) {
    return false;
  }
  std::move(it + 1, block.end(), it);
  --block.size;
  --size_;
  if (block.size > 0) {
    lasts_[b] = block.end()[-1];
    FenwickAdd(b, -1);
    return true;
  }
  // The memory may be a part of bulk_, which cannot be freed piece by piece, so it is kept for a
  // later block.
  spare_.push_back(block.data);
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
  const Block& block = blocks_[b];
  const auto inBlock =
      std::partition_point(block.begin(), block.end(), [&](const Entry& e) { return e.score > score; }) -
      block.begin();
  // With blocks of scores 9, 8 and 7, 7, 5, a query for 7 stops at the second block: Prefix(1) is
  // 2, none there is above 7, and the result is 2.
  return Prefix(b) + inBlock;
}

void OrderStatisticIndex::Page(std::int64_t offset, std::size_t count, std::vector<Entry>& out) const {
  if (offset < 0 || offset >= size_ || count == 0) return;
  // Only the first block is entered in its middle; each later one is read from its start until
  // `count` runs out.
  auto [b, i] = Locate(offset);
  while (count > 0 && b < blocks_.size()) {
    const Block& block = blocks_[b];
    for (; i < block.size && count > 0; ++i, --count) out.push_back(block.data[i]);
    ++b;
    i = 0;
  }
}

void OrderStatisticIndex::RebuildFenwick() {
  const std::size_t n = blocks_.size();
  tree_.assign(n + 1, 0);
  for (std::size_t i = 1; i <= n; ++i) {
    tree_[i] += static_cast<std::int64_t>(blocks_[i - 1].size);
    // i & (~i + 1) is the lowest set bit of i. Each node passes its finished sum to its parent, so
    // one pass is enough: sizes 3, 5, 2, 4 give the tree 3, 8, 2, 14.
    const std::size_t parent = i + (i & (~i + 1));
    if (parent <= n) tree_[parent] += tree_[i];
  }
}

void OrderStatisticIndex::FenwickAdd(std::size_t block, std::int64_t delta) {
  for (std::size_t i = block + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

std::int64_t OrderStatisticIndex::Prefix(std::size_t block) const {
  std::int64_t sum = 0;
  // Sums the sizes of the blocks before `block`: with that tree, Prefix(3) is tree_[3] + tree_[2]
  // = 2 + 8 = 10.
  for (std::size_t i = block; i > 0; i -= i & (~i + 1)) sum += tree_[i];
  return sum;
}

std::pair<std::size_t, std::size_t> OrderStatisticIndex::Locate(std::int64_t pos) const {
  // Fenwick descent: the largest prefix of whole blocks not beyond `pos`.
  std::size_t idx = 0;
  std::int64_t rest = pos;
  const std::size_t n = blocks_.size();
  for (std::size_t step = std::bit_floor(n); step > 0; step >>= 1) {
    const std::size_t next = idx + step;
    // With the same tree, position 9 skips step 4 (14 is too many), takes step 2 (8, leaving 1)
    // and skips step 1, giving block 2, index 1. Equality moves on, so position 8 is the start of
    // block 2 and not the end of block 1.
    if (next <= n && tree_[next] <= rest) {
      idx = next;
      rest -= tree_[next];
    }
  }
  return {idx, static_cast<std::size_t>(rest)};
}

}  // namespace server
