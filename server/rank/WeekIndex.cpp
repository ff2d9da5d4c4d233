/*
 * Keeps one best entry per player and week, ordered for ranks and pages, in two forms: ordered
 * structures in this process behind a reader-writer lock, and Redis keys changed through Lua
 * scripts. In both, loads and offers go through a merge that lets the better entry win, so they
 * may overlap or repeat without losing a higher score. Offers can arrive before a week is loaded,
 * so Load marks the week complete as its last step, and rank, page and entry reads fail until
 * then. Page rows leave the name empty for the caller to fill.
 */
#include "server/rank/WeekIndex.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "server/rank/RedisRankIndex.h"

namespace server {
namespace {

using Entry = OrderStatisticIndex::Entry;

template <class T>
engine::Result<T> Fail(const std::string& why) {
  return engine::Result<T>::Error(why);
}

constexpr const char* kIncomplete = "the week's board is not loaded";

Entry AsEntry(const KeptScore& s) { return Entry{s.score, s.reachedMs, s.id, s.user}; }

// Better: a higher score, or the same score reached earlier.
bool Better(double score, Millis reached, const Entry& held) {
  // With 50 held from time 200, a 50 from time 100 wins, while a 50 from time 200 does not, so
  // offering the same entry twice changes nothing.
  return score > held.score || (score == held.score && reached < held.reachedMs);
}

}  // namespace

// --- in memory ---------------------------------------------------------

void MemoryWeekIndex::Merge(Week& w, const KeptScore& best) {
  const Entry entry = AsEntry(best);
  auto [it, fresh] = w.byUser.try_emplace(best.user, entry);
  if (!fresh) {
    if (!Better(best.score, best.reachedMs, it->second)) return;
    // The order index must be given the entry as it was inserted, so the old one is erased before
    // it is overwritten. byUser and order have to change together: a player missing from one would
    // make totals and lookups disagree.
    w.order.Erase(it->second);
    it->second = entry;
  }
  w.order.Insert(entry);
}

engine::Result<bool> MemoryWeekIndex::Load(int week, const std::vector<KeptScore>& bests, Millis) {
  std::unique_lock lock(mutex_);
  Week& w = weeks_[week];
  // An offer that came before the load has already put players here; the other branch then merges,
  // so a newer best is not overwritten by the snapshot.
  if (w.byUser.empty()) {
    // The common case (a start, a week read the first time): one build
    // instead of an insert per entry.
    std::vector<Entry> sorted;
    sorted.reserve(bests.size());
    for (const KeptScore& s : bests) {
      // A user listed twice enters sorted once, with the first entry, which keeps the order in
      // step with byUser.
      if (w.byUser.try_emplace(s.user, AsEntry(s)).second) sorted.push_back(AsEntry(s));
    }
    std::sort(sorted.begin(), sorted.end(), OrderStatisticIndex::Before);
    w.order.Assign(sorted);
  } else {
    for (const KeptScore& s : bests) Merge(w, s);
  }
  // Set even when bests is empty, so a week without scores reads as an empty board instead of
  // being loaded again.
  w.complete = true;
  return engine::Result<bool>::Ok(true);
}

engine::Result<bool> MemoryWeekIndex::Offer(int week, const KeptScore& best, Millis) {
  std::unique_lock lock(mutex_);
  Merge(weeks_[week], best);
  return engine::Result<bool>::Ok(true);
}

engine::Result<bool> MemoryWeekIndex::Remove(int week, UserId user) {
  std::unique_lock lock(mutex_);
  auto w = weeks_.find(week);
  // An unknown week or user counts as success, since the entry is gone either way.
  if (w == weeks_.end()) return engine::Result<bool>::Ok(true);
  if (auto it = w->second.byUser.find(user); it != w->second.byUser.end()) {
    w->second.order.Erase(it->second);
    w->second.byUser.erase(it);
  }
  return engine::Result<bool>::Ok(true);
}

void MemoryWeekIndex::Retain(const std::vector<int>& keep) {
  std::unique_lock lock(mutex_);
  std::erase_if(weeks_, [&](const auto& w) { return std::find(keep.begin(), keep.end(), w.first) == keep.end(); });
}

// The caller must hold mutex_, and may use the pointer no longer than that lock: Retain can
// destroy the week afterwards. A week that has offers but was not loaded gives null too, so a
// partial board is not shown as a whole one.
const MemoryWeekIndex::Week* MemoryWeekIndex::Held(int week) const {
  auto w = weeks_.find(week);
  return w == weeks_.end() || !w->second.complete ? nullptr : &w->second;
}

engine::Result<bool> MemoryWeekIndex::Complete(int week) const {
  std::shared_lock lock(mutex_);
  return engine::Result<bool>::Ok(Held(week) != nullptr);
}

engine::Result<std::int64_t> MemoryWeekIndex::RankOf(int week, double score) const {
  std::shared_lock lock(mutex_);
  const Week* w = Held(week);
  if (!w) return Fail<std::int64_t>(kIncomplete);
  // Equal scores share a rank: with 50, 40, 40 and 30 held, 40 has one score above it and ranks 2,
  // and 30 ranks 4.
  return engine::Result<std::int64_t>::Ok(w->order.CountAbove(score) + 1);
}

engine::Result<LeaderboardPage> MemoryWeekIndex::Page(int week, std::int64_t offset, int count) const {
  std::shared_lock lock(mutex_);
  const Week* w = Held(week);
  if (!w) return Fail<LeaderboardPage>(kIncomplete);
  LeaderboardPage page;
  page.total = w->order.Size();
  std::vector<Entry> entries;
  w->order.Page(std::max<std::int64_t>(0, offset), static_cast<std::size_t>(std::max(0, count)), entries);
  for (const Entry& e : entries) page.rows.push_back(PageRow{{}, e.score, e.user, e.reachedMs});
  return engine::Result<LeaderboardPage>::Ok(std::move(page));
}

engine::Result<std::optional<KeptScore>> MemoryWeekIndex::EntryOf(int week, UserId user) const {
  std::shared_lock lock(mutex_);
  const Week* w = Held(week);
  if (!w) return Fail<std::optional<KeptScore>>(kIncomplete);
  std::optional<KeptScore> found;
  if (auto it = w->byUser.find(user); it != w->byUser.end()) {
    found = KeptScore{it->second.id, user, it->second.score, it->second.reachedMs};
  }
  return engine::Result<std::optional<KeptScore>>::Ok(found);
}

// --- in Redis ----------------------------------------------------------

namespace {

// KEYS: scores, members. ARGV: keep (ms), then user, member, score, reached
// for each offer. A player's member is replaced only by a better one (a
// higher score, or the same reached earlier: a member of an earlier time
// sorts higher, its time being stored inverted).
const redis::Script& MergeScript() {
  // Redis runs a script without other commands in between, so comparing and replacing a member
  // cannot interleave with another instance's offer. At equal scores the member strings decide: an
  // equal or higher held member stays, so a repeated offer changes nothing. The score is stored
  // from the argument text, not from the Lua number. Both expiries are renewed even when no offer
  // was taken.
  static const redis::Script script(R"lua(
local scores, members = KEYS[1], KEYS[2]
local changed = 0
for i = 2, #ARGV, 4 do
  local user, member, score, reached = ARGV[i], ARGV[i + 1], tonumber(ARGV[i + 2]), tonumber(ARGV[i + 3])
  local old = redis.call('HGET', members, user)
  local take = true
  if old then
    local held = tonumber(redis.call('ZSCORE', scores, old))
    if held and (held > score or (held == score and old >= member)) then take = false end
    if take then redis.call('ZREM', scores, old) end
  end
  if take then
    redis.call('ZADD', scores, ARGV[i + 2], member)
    redis.call('HSET', members, user, member)
    changed = changed + 1
  end
end
redis.call('PEXPIRE', scores, ARGV[1])
redis.call('PEXPIRE', members, ARGV[1])
return changed
)lua");
  return script;
}

// KEYS: scores, members. ARGV: user.
const redis::Script& RemoveScript() {
  // The sorted set is keyed by member, not by user, so the hash is needed to find what to remove.
  // Doing both in one script keeps the two keys in step.
  static const redis::Script script(R"lua(
local old = redis.call('HGET', KEYS[2], ARGV[1])
if old then
  redis.call('ZREM', KEYS[1], old)
  redis.call('HDEL', KEYS[2], ARGV[1])
end
return 1
)lua");
  return script;
}

// KEYS: ready, scores, members. ARGV: user. {ready, member or '', score}.
const redis::Script& EntryScript() {
  // One script reads the three keys at one moment, so a member cannot be replaced between finding
  // it and reading its score. Empty strings stand for a missing member or score.
  static const redis::Script script(R"lua(
local ready = redis.call('GET', KEYS[1]) and 1 or 0
local member = redis.call('HGET', KEYS[3], ARGV[1])
if not member then return {ready, '', ''} end
return {ready, member, redis.call('ZSCORE', KEYS[2], member) or ''}
)lua");
  return script;
}

std::string Real(double value) {
  char text[32];
  // Seventeen significant digits bring a double back unchanged when parsed; fewer could make two
  // different scores equal in Redis.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

constexpr std::size_t kOffersPerScript = 1000;

// A command Redis refuses still arrives as a successful result holding an error reply, so callers
// check this after checking the result itself.
bool Bad(const redis::Reply& r, std::string& why) {
  if (!r.IsError()) return false;
  why = "Redis: " + r.text;
  return true;
}

}  // namespace

RedisWeekIndex::RedisWeekIndex(redis::Pool& pool, std::string prefix) : pool_(pool), prefix_(std::move(prefix)) {}

std::string RedisWeekIndex::Key(int week, const char* name) const {
  return prefix_ + ":{board}:week:" + std::to_string(week) + ":" + name;
}

engine::Result<bool> RedisWeekIndex::Merge(int week, const std::vector<KeptScore>& bests, Millis keepMs) {
  const std::vector<std::string> keys = {Key(week, "scores"), Key(week, "members")};
  // Batches keep a single script from holding Redis for long: 2500 bests go as 1000, 1000 and 500.
  // A failure midway leaves the earlier batches in place, which is harmless to a retry because the
  // merge accepts repeats. An empty list runs no script.
  for (std::size_t begin = 0; begin < bests.size(); begin += kOffersPerScript) {
    const std::size_t end = std::min(bests.size(), begin + kOffersPerScript);
    // Redis deletes a key given an expiry of zero or less, so at least one millisecond is sent.
    std::vector<std::string> args = {std::to_string(std::max<Millis>(1, keepMs))};
    for (std::size_t i = begin; i < end; ++i) {
      args.push_back(std::to_string(bests[i].user));
      args.push_back(RedisRankIndex::Member(bests[i]));
      args.push_back(Real(bests[i].score));
      args.push_back(std::to_string(bests[i].reachedMs));
    }
    auto reply = MergeScript().Run(pool_, keys, args);
    if (!reply) return Fail<bool>(reply.error());
    if (std::string why; Bad(reply.value(), why)) return Fail<bool>(why);
  }
  return engine::Result<bool>::Ok(true);
}

engine::Result<bool> RedisWeekIndex::Load(int week, const std::vector<KeptScore>& bests, Millis keepMs) {
  if (auto merged = Merge(week, bests, keepMs); !merged) return merged;
  // The ready key follows the last batch; set earlier, it would let readers see a half-filled
  // board. It carries its own expiry, and once it is gone the week counts as incomplete and is
  // loaded again.
  auto ready = pool_.Run({"SET", Key(week, "ready"), "1", "PX", std::to_string(std::max<Millis>(1, keepMs))});
  if (!ready) return Fail<bool>(ready.error());
  if (std::string why; Bad(ready.value(), why)) return Fail<bool>(why);
  return engine::Result<bool>::Ok(true);
}

engine::Result<bool> RedisWeekIndex::Offer(int week, const KeptScore& best, Millis keepMs) {
  return Merge(week, {best}, keepMs);
}

engine::Result<bool> RedisWeekIndex::Remove(int week, UserId user) {
  auto reply = RemoveScript().Run(pool_, {Key(week, "scores"), Key(week, "members")}, {std::to_string(user)});
  if (!reply) return Fail<bool>(reply.error());
  if (std::string why; Bad(reply.value(), why)) return Fail<bool>(why);
  return engine::Result<bool>::Ok(true);
}

engine::Result<bool> RedisWeekIndex::Complete(int week) const {
  auto reply = pool_.Run({"GET", Key(week, "ready")});
  if (!reply) return Fail<bool>(reply.error());
  if (std::string why; Bad(reply.value(), why)) return Fail<bool>(why);
  return engine::Result<bool>::Ok(!reply.value().IsNil());
}

engine::Result<std::int64_t> RedisWeekIndex::RankOf(int week, double score) const {
  // The opening parenthesis makes the lower bound exclusive, so equal scores are not counted and
  // ties share a rank as in memory. The ready key travels in the same round trip.
  auto replies = pool_.Pipeline({{"GET", Key(week, "ready")}, {"ZCOUNT", Key(week, "scores"), "(" + Real(score), "+inf"}});
  if (!replies) return Fail<std::int64_t>(replies.error());
  std::string why;
  if (Bad(replies.value()[0], why) || Bad(replies.value()[1], why)) return Fail<std::int64_t>(why);
  if (replies.value()[0].IsNil()) return Fail<std::int64_t>(kIncomplete);
  return engine::Result<std::int64_t>::Ok(replies.value()[1].integer + 1);
}

engine::Result<LeaderboardPage> RedisWeekIndex::Page(int week, std::int64_t offset, int count) const {
  const std::int64_t first = std::max<std::int64_t>(0, offset);
  const std::int64_t n = std::max(count, 0);
  std::vector<redis::Command> commands = {{"GET", Key(week, "ready")}, {"ZCARD", Key(week, "scores")}};
  if (n > 0) {
    // ZREVRANGE includes both ends, so offset 20 with count 10 asks for 20 to 29. The comparison
    // comes before the sum because first + n could overflow for a huge offset.
    const std::int64_t last =
        first > std::numeric_limits<std::int64_t>::max() - n ? std::numeric_limits<std::int64_t>::max() : first + n - 1;
    commands.push_back({"ZREVRANGE", Key(week, "scores"), std::to_string(first), std::to_string(last), "WITHSCORES"});
  }
  auto replies = pool_.Pipeline(commands);
  if (!replies) return Fail<LeaderboardPage>(replies.error());
  std::string why;
  for (const redis::Reply& r : replies.value()) {
    if (Bad(r, why)) return Fail<LeaderboardPage>(why);
  }
  // A missing sorted set reads as a total of zero, so without this check an unloaded week would
  // pass for an empty one.
  if (replies.value()[0].IsNil()) return Fail<LeaderboardPage>(kIncomplete);
  LeaderboardPage page;
  page.total = replies.value()[1].integer;
  if (n > 0) {
    const auto& rows = replies.value()[2].elements;
    // WITHSCORES returns member and score in turn, hence the step of two. The user and time are
    // decoded from the member, so no further lookup is needed.
    for (std::size_t i = 0; i + 1 < rows.size(); i += 2) {
      page.rows.push_back(PageRow{{}, std::strtod(rows[i + 1].text.c_str(), nullptr),
                                  RedisRankIndex::MemberUser(rows[i].text), RedisRankIndex::MemberReached(rows[i].text)});
    }
  }
  return engine::Result<LeaderboardPage>::Ok(std::move(page));
}

engine::Result<std::optional<KeptScore>> RedisWeekIndex::EntryOf(int week, UserId user) const {
  using R = engine::Result<std::optional<KeptScore>>;
  auto reply = EntryScript().Run(pool_, {Key(week, "ready"), Key(week, "scores"), Key(week, "members")},
                                 {std::to_string(user)});
  if (!reply) return Fail<std::optional<KeptScore>>(reply.error());
  if (std::string why; Bad(reply.value(), why)) return Fail<std::optional<KeptScore>>(why);
  const auto& out = reply.value().elements;
  if (out.size() != 3) return Fail<std::optional<KeptScore>>("Redis: the week entry read failed");
  // Tested before the empty strings: in a week that is not ready, a missing member does not prove
  // that the player has no score.
  if (out[0].integer == 0) return Fail<std::optional<KeptScore>>(kIncomplete);
  if (out[1].text.empty() || out[2].text.empty()) return R::Ok(std::nullopt);
  return R::Ok(KeptScore{user, user, std::strtod(out[2].text.c_str(), nullptr), RedisRankIndex::MemberReached(out[1].text)});
}

}  // namespace server
