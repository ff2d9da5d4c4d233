/*
 * Answers reads of a week's board by choosing the index that holds the week: live weeks go to the
 * back end's index, older ones to a small in-memory set ordered by last read. Page, RankOf and
 * EntryOf pass through OnBoard, which loads a week from the store before running the caller's read
 * if the index lacks it. In the other direction, Follow offers a raised best to the live index,
 * while Recheck replaces one user's entries and drops the old weeks and the archive list. Both log
 * an index failure instead of returning it, because the store keeps the real data.
 */
#include "server/rank/WeekBoards.h"

#include <algorithm>
#include <unordered_map>

#include "server/IsoWeek.h"
#include "server/ServerLog.h"

namespace server {
namespace {

template <class T>
engine::Result<T> Fail(const std::string& why) {
  return engine::Result<T>::Error(why);
}

}  // namespace

WeekBoards::WeekBoards(Store& store, WeekIndex& live, const ServerClock& clock)
    : store_(store), live_(live), clock_(clock) {}

int WeekBoards::CurrentWeek() const { return WeekOf(clock_.NowMs()); }

std::vector<int> WeekBoards::LiveWeeks(int current) const {
  // The list runs newest first, so back() is the oldest live week; IsLive depends on that order.
  std::vector<int> weeks = {current};
  while (static_cast<int>(weeks.size()) < kLiveWeeks) weeks.push_back(PreviousWeek(weeks.back()));
  return weeks;
}

bool WeekBoards::IsLive(int week) const {
  // The week is read once, so both bounds agree even if a new week begins during the call.
  const int current = CurrentWeek();
  return week <= current && week >= LiveWeeks(current).back();
}

Millis WeekBoards::KeepMs(int week) const {
  // A week stays live for kLiveWeeks weeks from its start; a day more so a
  // clock a little behind never reads a copy that just went.
  const Millis until = WeekStartMs(week) + kLiveWeeks * kMillisPerWeek + kMillisPerDay;
  // Ten days into a week, 3 * 7 + 1 - 10 = 12 days are left. For a week long past, the difference
  // is negative, and the floor of one hour applies.
  return std::max<Millis>(kMillisPerHour, until - clock_.NowMs());
}

engine::Result<bool> WeekBoards::LoadInto(WeekIndex& index, int week) {
  auto bests = store_.LoadWeek(week);
  if (!bests) return Fail<bool>(bests.error());
  return index.Load(week, bests.value(), KeepMs(week));
}

bool WeekBoards::LoadLive() {
  bool ok = true;
  std::size_t entries = 0;
  for (int week : LiveWeeks(CurrentWeek())) {
    auto bests = store_.LoadWeek(week);
    auto loaded = bests ? live_.Load(week, bests.value(), KeepMs(week)) : Fail<bool>(bests.error());
    if (!loaded) {
      LogWarning("weekly board " + WeekText(week) + ": " + loaded.error());
      ok = false;
      // The other live weeks are still tried, so one failure costs the start no more than that
      // week.
      continue;
    }
    entries += bests.value().size();
  }
  if (ok) LogInfo("weekly boards loaded: " + std::to_string(entries) + " bests in " + std::to_string(kLiveWeeks) + " weeks");
  return ok;
}

void WeekBoards::Follow(const WeekBest& best) {
  generation_.fetch_add(1, std::memory_order_acq_rel);
  if (!IsLive(best.week)) return;
  // A copy that fails here is behind until it is loaded again: the store
  // holds the truth, and a Redis copy that lost it expires or is reloaded.
  if (auto offered = live_.Offer(best.week, best.best, KeepMs(best.week)); !offered) {
    LogError("weekly board " + WeekText(best.week) + ": " + offered.error());
  }
}

void WeekBoards::Recheck(UserId user) {
  generation_.fetch_add(1, std::memory_order_acq_rel);
  for (int week : LiveWeeks(CurrentWeek())) {
    auto best = store_.LoadUserWeekBest(user, week);
    if (!best) {
      LogWarning("weekly board " + WeekText(week) + ": " + best.error());
      continue;
    }
    // The index keeps the better of two entries, so an offer alone could not lower a best.
    // Removing first lets a worse one take its place, and when the store returns no best the user
    // simply stays removed.
    auto done = live_.Remove(week, user);
    if (done && best.value()) done = live_.Offer(week, *best.value(), KeepMs(week));
    if (!done) LogError("weekly board " + WeekText(week) + ": " + done.error());
  }
  {
    std::lock_guard lock(mutex_);
    old_.Retain({});
    oldWeeks_.clear();
  }
  std::lock_guard lock(archiveMutex_);
  archive_.clear();
}

template <class T, class Read>
engine::Result<T> WeekBoards::OnBoard(int week, Read&& read) {
  const int current = CurrentWeek();
  const std::vector<int> live = LiveWeeks(current);
  if (std::find(live.begin(), live.end(), week) != live.end()) {
    {
      std::lock_guard lock(mutex_);
      // The first read after the current week changes trims the weeks that are no longer live;
      // later reads skip this. The lock ends with this block, so loading a live week does not hold
      // up reads of old ones.
      if (retainedFor_ != current) {
        live_.Retain(live);
        retainedFor_ = current;
      }
    }
    auto complete = live_.Complete(week);
    if (!complete) return Fail<T>(complete.error());
    if (!complete.value()) {
      if (auto loaded = LoadInto(live_, week); !loaded) return Fail<T>(loaded.error());
    }
    return read(static_cast<const WeekIndex&>(live_));
  }
  std::lock_guard lock(mutex_);
  auto held = std::find(oldWeeks_.begin(), oldWeeks_.end(), week);
  if (held != oldWeeks_.end()) {
    oldWeeks_.erase(held);
  } else {
    // A failed load returns before oldWeeks_ is touched, so the list never names a week that was
    // not loaded.
    if (auto loaded = LoadInto(old_, week); !loaded) return Fail<T>(loaded.error());
  }
  // Moving the week to the front makes the last element the one read longest ago. With four weeks
  // held as 9, 8, 7, 6, a read of 5 gives 5, 9, 8, 7, 6, and 6 is dropped.
  oldWeeks_.push_front(week);
  if (oldWeeks_.size() > static_cast<std::size_t>(kOldWeeks)) {
    oldWeeks_.pop_back();
    old_.Retain(std::vector<int>(oldWeeks_.begin(), oldWeeks_.end()));
  }
  return read(static_cast<const WeekIndex&>(old_));
}

engine::Result<LeaderboardPage> WeekBoards::Page(int week, std::int64_t offset, int count) {
  if (week > CurrentWeek()) return engine::Result<LeaderboardPage>::Ok(LeaderboardPage{});
  auto read = OnBoard<LeaderboardPage>(week, [&](const WeekIndex& index) { return index.Page(week, offset, count); });
  // Archive asks for zero rows to learn a total; returning here spares it the name lookup.
  if (!read || read.value().rows.empty()) return read;
  LeaderboardPage page = std::move(read).value();
  std::vector<UserId> users;
  for (const PageRow& r : page.rows) users.push_back(r.user);
  auto names = store_.UserNames(users);
  if (!names) return Fail<LeaderboardPage>(names.error());
  std::unordered_map<UserId, std::string> byId(names.value().begin(), names.value().end());
  for (PageRow& r : page.rows) r.username = byId[r.user];
  return engine::Result<LeaderboardPage>::Ok(std::move(page));
}

engine::Result<std::int64_t> WeekBoards::RankOf(int week, double score) {
  return OnBoard<std::int64_t>(week, [&](const WeekIndex& index) { return index.RankOf(week, score); });
}

engine::Result<std::optional<KeptScore>> WeekBoards::EntryOf(int week, UserId user) {
  if (week > CurrentWeek()) return engine::Result<std::optional<KeptScore>>::Ok(std::nullopt);
  return OnBoard<std::optional<KeptScore>>(week, [&](const WeekIndex& index) { return index.EntryOf(week, user); });
}

engine::Result<std::vector<std::pair<int, std::int64_t>>> WeekBoards::Archive(int limit) {
  using Weeks = std::vector<std::pair<int, std::int64_t>>;
  constexpr auto kArchiveLifetime = std::chrono::minutes(1);
  Weeks weeks;
  {
    std::lock_guard lock(archiveMutex_);
    const auto now = std::chrono::steady_clock::now();
    const int current = CurrentWeek();
    // An empty list is not treated as cached, so the store is asked again until it has a week to
    // show.
    if (archiveLimit_ != limit || archiveWeek_ != current || archive_.empty() || now - archiveAt_ >= kArchiveLifetime) {
      auto listed = store_.ListWeeks(limit);
      if (!listed) return engine::Result<Weeks>::Error(listed.error());
      archive_ = std::move(listed).value();
      archiveLimit_ = limit;
      archiveWeek_ = current;
      archiveAt_ = now;
    }
    weeks = archive_;
  }
  // The live weeks as they are now: a week's first score shows at once.
  for (int week : LiveWeeks(CurrentWeek())) {
    // archiveMutex_ is already released here, so it is not held while Page takes mutex_ or loads a
    // week.
    auto page = Page(week, 0, 0);
    if (!page) return engine::Result<Weeks>::Error(page.error());
    auto held = std::find_if(weeks.begin(), weeks.end(), [&](const auto& w) { return w.first == week; });
    if (page.value().total == 0) {
      if (held != weeks.end()) weeks.erase(held);
    } else if (held != weeks.end()) {
      held->second = page.value().total;
    } else {
      weeks.emplace_back(week, page.value().total);
    }
  }
  std::sort(weeks.begin(), weeks.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  // Adding live weeks can exceed the limit: ten listed weeks plus a new one make eleven, and after
  // the sort the cut removes the oldest. A negative limit counts as zero.
  if (weeks.size() > static_cast<std::size_t>(std::max(0, limit))) weeks.resize(static_cast<std::size_t>(std::max(0, limit)));
  return engine::Result<Weeks>::Ok(std::move(weeks));
}

}  // namespace server
