/*
 * Answers count, rank and page queries from memory while loads and changes go on. LoadFrom streams
 * the store's rows through a sink into a builder, sorts them without holding the lock, then takes
 * it to replay the changes kept meanwhile and swap the new content in. Apply updates the live
 * index at once and also queues the change while a load runs. Loads take loadMutex_ before mutex_;
 * queries share mutex_, so each sees one consistent state.
 */
#include "server/rank/MemoryRankIndex.h"

#include <utility>

namespace server {
namespace {

OrderStatisticIndex::Entry ToEntry(const KeptScore& s) { return {s.score, s.reachedMs, s.id, s.user}; }
constexpr const char* kNotLoaded = "rank index not loaded yet";

// The rows of a load, straight into the new index's array.
class BuildSink final : public LeaderboardSink {
 public:
  explicit BuildSink(const MemoryRankIndex::LoadHooks& hooks) : hooks_(hooks) {}
  void Expect(std::size_t scores) override {
    builder.Reserve(scores);
    if (hooks_.expected) hooks_.expected(scores);
  }
  bool Score(const KeptScore& score) override {
    builder.Add(ToEntry(score));
    const auto read = static_cast<std::int64_t>(builder.Size());
    // With kProgressEvery at 65536 the hook runs after rows 1, 65536, 131072 and so on. Its false
    // becomes the sink's answer, which tells the store to stop.
    if (hooks_.progress && (read == 1 || read % MemoryRankIndex::kProgressEvery == 0)) return hooks_.progress(read);
    return true;
  }
  // emplace keeps the first name given for a user; a repeated one is ignored.
  void Name(UserId user, std::string name) override { names.emplace(user, std::move(name)); }

  OrderStatisticIndex::Builder builder;
  std::unordered_map<UserId, std::string> names;

 private:
  const MemoryRankIndex::LoadHooks& hooks_;
};

}  // namespace

void MemoryRankIndex::ApplyTo(OrderStatisticIndex& order, Names& names, const LeaderboardChange& change) {
  // Removals go first, so a score listed as both removed and added ends up present.
  for (const KeptScore& s : change.removed) order.Erase(ToEntry(s));
  for (const KeptScore& s : change.added) order.Insert(ToEntry(s));
  for (const auto& [user, name] : change.names) names[user] = name;
}

void MemoryRankIndex::Install(OrderStatisticIndex&& order, Names&& names) {
  // Changes are replayed in the order they were applied, on the new content, before it becomes
  // visible to readers.
  for (const LeaderboardChange& change : pending_) ApplyTo(order, names, change);
  pending_.clear();
  buffering_ = false;
  order_ = std::move(order);
  names_ = std::move(names);
  loaded_ = true;
  // Pairs with the acquire load in Loaded(), which reads the flag without the lock.
  loadedFlag_.store(true, std::memory_order_release);
}

engine::Result<bool> MemoryRankIndex::Load(const LeaderboardSnapshot& snapshot) {
  std::lock_guard load(loadMutex_);
  OrderStatisticIndex::Builder builder;
  builder.Reserve(snapshot.scores.size());
  for (const KeptScore& s : snapshot.scores) builder.Add(ToEntry(s));
  OrderStatisticIndex order;
  order.Build(std::move(builder));
  Names names(snapshot.names.begin(), snapshot.names.end());
  std::unique_lock lock(mutex_);
  pending_.clear();  // the snapshot is newer than anything a running load kept
  Install(std::move(order), std::move(names));
  return engine::Result<bool>::Ok(true);
}

engine::Result<std::int64_t> MemoryRankIndex::LoadFrom(Store& store, const LoadHooks& hooks) {
  using R = engine::Result<std::int64_t>;
  std::lock_guard load(loadMutex_);
  {
    // Before the store's read begins: a change committed after the read's
    // snapshot is applied after this, so it is kept.
    std::unique_lock lock(mutex_);
    pending_.clear();
    buffering_ = true;
  }
  BuildSink sink(hooks);
  auto read = store.ReadLeaderboard(sink);
  // A failed or stopped read drops only the queue: the live index already received those changes
  // through Apply and goes on as it was.
  if (!read) {
    std::unique_lock lock(mutex_);
    pending_.clear();
    buffering_ = false;
    return R::Error(read.error());
  }
  // The sort and the blocks outside the lock: reads and changes go on.
  OrderStatisticIndex order;
  order.Build(std::move(sink.builder));
  // Taken before Install, which moves `order` away and replays the queue, so the result counts
  // what the store delivered.
  const std::int64_t loaded = order.Size();
  std::unique_lock lock(mutex_);
  Install(std::move(order), std::move(sink.names));
  return R::Ok(loaded);
}

engine::Result<bool> MemoryRankIndex::Apply(const LeaderboardChange& change) {
  std::unique_lock lock(mutex_);
  ApplyTo(order_, names_, change);
  // Under the same lock as the live update, so no change falls between the two. The copy leaves
  // its last member empty, as ApplyTo reads only the first three.
  if (buffering_) pending_.push_back(LeaderboardChange{change.removed, change.added, change.names, {}});
  return engine::Result<bool>::Ok(true);
}

// The caller must hold mutex_, since buffering_ is a plain bool that loads change.
engine::Result<bool> MemoryRankIndex::NotReady() const {
  return engine::Result<bool>::Error(buffering_ ? kLoading : kNotLoaded);
}

engine::Result<std::int64_t> MemoryRankIndex::Count() const {
  std::shared_lock lock(mutex_);
  if (!loaded_) return engine::Result<std::int64_t>::Error(NotReady().error());
  return engine::Result<std::int64_t>::Ok(order_.Size());
}

engine::Result<std::int64_t> MemoryRankIndex::RankOf(double score) const {
  std::shared_lock lock(mutex_);
  if (!loaded_) return engine::Result<std::int64_t>::Error(NotReady().error());
  // Equal scores share a rank: among 90, 80, 80, 70 the score 80 has rank 2 and 70 has rank 4. A
  // score that is not in the index gets the rank it would take.
  return engine::Result<std::int64_t>::Ok(order_.CountAbove(score) + 1);
}

engine::Result<LeaderboardPage> MemoryRankIndex::Page(std::int64_t offset, int count) const {
  LeaderboardPage page;
  std::vector<OrderStatisticIndex::Entry> entries;
  // Reserved before the lock is taken, to keep this allocation out of the locked part.
  entries.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  std::shared_lock lock(mutex_);
  if (!loaded_) return engine::Result<LeaderboardPage>::Error(NotReady().error());
  page.total = order_.Size();
  // A count of zero or less still returns the total, with no rows.
  if (count > 0) order_.Page(offset, static_cast<std::size_t>(count), entries);
  page.rows.reserve(entries.size());
  for (const auto& e : entries) {
    auto it = names_.find(e.user);
    page.rows.push_back(PageRow{it != names_.end() ? it->second : std::string(), e.score, e.user, e.reachedMs});
  }
  return engine::Result<LeaderboardPage>::Ok(std::move(page));
}

}  // namespace server
