#include "server/rank/MemoryRankIndex.h"

#include <mutex>

namespace server {
namespace {

OrderStatisticIndex::Entry ToEntry(const KeptScore& s) { return {s.score, s.reachedMs, s.id, s.user}; }
constexpr const char* kNotLoaded = "rank index not loaded yet";

}  // namespace

engine::Result<bool> MemoryRankIndex::Load(const LeaderboardSnapshot& snapshot) {
  std::vector<OrderStatisticIndex::Entry> entries;
  entries.reserve(snapshot.scores.size());
  for (const KeptScore& s : snapshot.scores) entries.push_back(ToEntry(s));
  std::unordered_map<UserId, std::string> names(snapshot.names.begin(), snapshot.names.end());
  std::unique_lock lock(mutex_);
  order_.Assign(entries);
  names_ = std::move(names);
  loaded_ = true;
  return engine::Result<bool>::Ok(true);
}

engine::Result<bool> MemoryRankIndex::Apply(const LeaderboardChange& change) {
  std::unique_lock lock(mutex_);
  for (const KeptScore& s : change.removed) order_.Erase(ToEntry(s));
  for (const KeptScore& s : change.added) order_.Insert(ToEntry(s));
  for (const auto& [user, name] : change.names) names_[user] = name;
  return engine::Result<bool>::Ok(true);
}

engine::Result<std::int64_t> MemoryRankIndex::Count() const {
  std::shared_lock lock(mutex_);
  if (!loaded_) return engine::Result<std::int64_t>::Error(kNotLoaded);
  return engine::Result<std::int64_t>::Ok(order_.Size());
}

engine::Result<std::int64_t> MemoryRankIndex::RankOf(double score) const {
  std::shared_lock lock(mutex_);
  if (!loaded_) return engine::Result<std::int64_t>::Error(kNotLoaded);
  return engine::Result<std::int64_t>::Ok(order_.CountAbove(score) + 1);
}

engine::Result<LeaderboardPage> MemoryRankIndex::Page(std::int64_t offset, int count) const {
  LeaderboardPage page;
  std::vector<OrderStatisticIndex::Entry> entries;
  entries.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  std::shared_lock lock(mutex_);
  if (!loaded_) return engine::Result<LeaderboardPage>::Error(kNotLoaded);
  page.total = order_.Size();
  if (count > 0) order_.Page(offset, static_cast<std::size_t>(count), entries);
  page.rows.reserve(entries.size());
  for (const auto& e : entries) {
    auto it = names_.find(e.user);
    page.rows.push_back(PageRow{it != names_.end() ? it->second : std::string(), e.score, e.user, e.reachedMs});
  }
  return engine::Result<LeaderboardPage>::Ok(std::move(page));
}

}  // namespace server
