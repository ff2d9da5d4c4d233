#include "server/rank/RedisRankIndex.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <unordered_map>

namespace server {
namespace {

// KEYS: scores, names, members, versions, top, gen.
// ARGV: a token never used before, the number of standings, then for each:
// user id, version, name, member count, and that many member, score pairs.
// The token becomes the set's generation when any standing was newer.
const redis::Script& ApplyScript() {
  static const redis::Script script(R"lua(
local scores, names, members, versions, topKey = KEYS[1], KEYS[2], KEYS[3], KEYS[4], KEYS[5]
local top = tonumber(redis.call('GET', topKey) or '-1')
local i = 3
local newer = 0
for _ = 1, tonumber(ARGV[2]) do
  local id, version, name, count = ARGV[i], tonumber(ARGV[i + 1]), ARGV[i + 2], tonumber(ARGV[i + 3])
  local first = i + 4
  local held = redis.call('HGET', versions, id)
  if not held or tonumber(held) < version then
    local old = redis.call('HGET', members, id)
    if old then
      for m in string.gmatch(old, '%S+') do redis.call('ZREM', scores, m) end
    end
    local list = {}
    for k = 0, count - 1 do
      local m = ARGV[first + 2 * k]
      redis.call('ZADD', scores, ARGV[first + 2 * k + 1], m)
      list[#list + 1] = m
    end
    if count > 0 then
      redis.call('HSET', members, id, table.concat(list, ' '))
    else
      redis.call('HDEL', members, id)
    end
    redis.call('HSET', names, id, name)
    redis.call('HSET', versions, id, ARGV[i + 1])
    newer = newer + 1
  end
  if version > top then top = version end
  i = first + 2 * count
end
redis.call('SET', topKey, string.format('%.0f', top))
if newer > 0 then redis.call('SET', KEYS[6], ARGV[1]) end
return newer
)lua");
  return script;
}

// A page in one round trip: ZREVRANGE with WITHSCORES, then the names of
// the rows' users from the names hash, with the total and the generation of
// the same moment.
// KEYS: ready, scores, names, gen. ARGV: first, last position, the
// generation of the copy the caller holds ('' for none).
// Returns {gen} alone when that copy is still current, else {gen, total,
// member, score, name, member, score, name, ...} (gen '' when the set has
// none yet); an error reply "NOTREADY" when the set is missing or being
// rebuilt.
const redis::Script& PageScript() {
  static const redis::Script script(R"lua(
if not redis.call('GET', KEYS[1]) then return redis.error_reply('NOTREADY') end
local gen = redis.call('GET', KEYS[4]) or ''
if gen ~= '' and gen == ARGV[3] then return {gen} end
local out = {gen, redis.call('ZCARD', KEYS[2])}
local rows = redis.call('ZREVRANGE', KEYS[2], ARGV[1], ARGV[2], 'WITHSCORES')
if #rows == 0 then return out end
local users = {}
for i = 1, #rows, 2 do users[#users + 1] = string.sub(rows[i], 33) end
local names = redis.call('HMGET', KEYS[3], unpack(users))
for i = 1, #rows, 2 do
  out[#out + 1] = rows[i]
  out[#out + 1] = rows[i + 1]
  out[#out + 1] = names[(i + 1) / 2] or ''
end
return out
)lua");
  return script;
}

// KEYS: the lock. ARGV: token, ttl.
const redis::Script& ExtendScript() {
  // The comparison keeps an instance whose lock has expired from prolonging the lock of another.
  // PEXPIRE answers 1 on success.
  static const redis::Script script(R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('PEXPIRE', KEYS[1], ARGV[2]) end
return 0
)lua");
  return script;
}

// KEYS: the lock, ready. ARGV: token.
const redis::Script& FinishScript() {
  // Comparing the token and setting ready in one step means a rebuild that lost its lock cannot
  // declare the set complete.
  static const redis::Script script(R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then
  redis.call('SET', KEYS[2], '1')
  redis.call('DEL', KEYS[1])
  return 1
end
return 0
)lua");
  return script;
}

// KEYS: the lock. ARGV: token.
const redis::Script& AbandonScript() {
  // A plain DEL could remove a lock that another instance has taken since.
  static const redis::Script script(R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0
)lua");
  return script;
}

// KEYS: source, scores, names, members, versions, top, gen, ready.
// ARGV: the database's generation, a new page generation. Empties the set
// unless it was built from this database, and records this one; 1 when it
// was another's, 2 when it had no generation (new, flushed, or older).
const redis::Script& AdoptScript() {
  static const redis::Script script(R"lua(
local held = redis.call('GET', KEYS[1])
if held == ARGV[1] then return 0 end
redis.call('DEL', KEYS[2], KEYS[3], KEYS[4], KEYS[5], KEYS[6], KEYS[8])
redis.call('SET', KEYS[7], ARGV[2])
redis.call('SET', KEYS[1], ARGV[1])
if held then return 1 end
return 2
)lua");
  return script;
}

// Redis serves nobody else while a script runs, so long lists are split. Each call is atomic, the
// whole list is not.
constexpr std::size_t kStandingsPerScript = 1000;
constexpr std::size_t kMaxUnconfirmed = 100'000;

// 17 significant digits bring every finite double back exactly, so a score stored in the set and
// the same score used as a bound in RanksOf() compare equal.
std::string Real(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The fixed width with leading zeros makes text order equal numeric order: 255 becomes
// 00000000000000ff.
void Hex16(std::uint64_t value, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}

engine::Result<bool> Failed(const std::string& why) { return engine::Result<bool>::Error(why); }

// The reply of a command that must not be an error.
bool Good(const redis::Reply& r, std::string& why) {
  if (!r.IsError()) return true;
  why = "Redis: " + r.text;
  return false;
}

}  // namespace

RedisRankIndex::RedisRankIndex(redis::Pool& pool, std::string prefix)
    : pool_(pool), prefix_(std::move(prefix)), instanceTag_(std::random_device{}() | std::uint64_t{std::random_device{}()} << 32) {}

std::string RedisRankIndex::NewGeneration() {
  // Unique across instances and restarts (a random tag of this process and
  // a count), so a generation once replaced never comes back with other
  // content; not a secret.
  std::string token;
  token.reserve(32);
  Hex16(instanceTag_, token);
  Hex16(nextGeneration_.fetch_add(1, std::memory_order_relaxed), token);
  return token;
}

// Redis orders equal scores by the bytes of the member, and pages read from the high end.
// Subtracting from the maximum therefore puts the earlier time first and then the lower id: time
// 1000 ends in fc17 and sorts above 2000, which ends in f82f. Negative values count as 0, which
// keeps the subtraction in range.
std::string RedisRankIndex::Member(const KeptScore& score) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::string member;
  member.reserve(48);
  Hex16(kMax - static_cast<std::uint64_t>(std::max<Millis>(0, score.reachedMs)), member);
  Hex16(kMax - static_cast<std::uint64_t>(std::max<EntryId>(0, score.id)), member);
  member += std::to_string(score.user);
  return member;
}

Millis RedisRankIndex::MemberReached(std::string_view member) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::uint64_t inverted = 0;
  if (member.size() < 16 || std::from_chars(member.data(), member.data() + 16, inverted, 16).ec != std::errc()) return 0;
  return inverted > kMax ? 0 : static_cast<Millis>(kMax - inverted);
}

UserId RedisRankIndex::MemberUser(std::string_view member) {
  UserId user = 0;
  // A member with nothing after its 32 hex digits gives user 0.
  if (member.size() > 32) std::from_chars(member.data() + 32, member.data() + member.size(), user);
  return user;
}

engine::Result<bool> RedisRankIndex::CheckReady(const redis::Reply& ready) const {
  if (ready.IsError()) return Failed("Redis: " + ready.text);
  if (ready.IsNil()) {
    // Tells the owner of the hook that the set is missing before the request fails.
    if (onNotReady_) onNotReady_();
    return Failed("the shared rank set is missing or being rebuilt");
  }
  return engine::Result<bool>::Ok(true);
}

engine::Result<bool> RedisRankIndex::Load(const LeaderboardSnapshot& snapshot) {
  auto cleared = pool_.Run({"DEL", Key("scores"), Key("names"), Key("members"), Key("versions"), Key("top"),
                            Key("gen"), Key("ready"), Key("rebuild")});
  if (!cleared) return Failed(cleared.error());
  std::unordered_map<UserId, std::string> names(snapshot.names.begin(), snapshot.names.end());
  std::unordered_map<UserId, std::size_t> slot;
  std::vector<UserStanding> standings;
  for (const KeptScore& s : snapshot.scores) {
    auto [it, fresh] = slot.try_emplace(s.user, standings.size());
    if (fresh) standings.push_back(UserStanding{s.user, 0, names[s.user], false, {}});
    standings[it->second].scores.push_back(s);
  }
  auto applied = ApplyStandings(standings, false);
  if (!applied) return Failed(applied.error());
  auto ready = pool_.Run({"SET", Key("ready"), "1"});
  if (!ready) return Failed(ready.error());
  return engine::Result<bool>::Ok(true);
}

engine::Result<std::int64_t> RedisRankIndex::ApplyStandings(const std::vector<UserStanding>& standings, bool confirm) {
  using R = engine::Result<std::int64_t>;
  const std::vector<std::string> keys = {Key("scores"), Key("names"), Key("members"),
                                         Key("versions"), Key("top"),   Key("gen")};
  std::int64_t newer = 0;
  for (std::size_t begin = 0; begin < standings.size(); begin += kStandingsPerScript) {
    const std::size_t end = std::min(standings.size(), begin + kStandingsPerScript);
    std::vector<std::string> args = {NewGeneration(), std::to_string(end - begin)};
    for (std::size_t i = begin; i < end; ++i) {
      const UserStanding& s = standings[i];
      args.push_back(std::to_string(s.user));
      args.push_back(std::to_string(s.version));
      args.push_back(s.name);
      // A banned user keeps its scores in the store, none on the board.
      const std::size_t count = s.banned ? 0 : s.scores.size();
      args.push_back(std::to_string(count));
      for (std::size_t k = 0; k < count; ++k) {
        args.push_back(Member(s.scores[k]));
        args.push_back(Real(s.scores[k].score));
      }
    }
    auto reply = ApplyScript().Run(pool_, keys, args);
    if (!reply) return R::Error(reply.error());
    if (reply.value().IsError()) return R::Error("Redis: " + reply.value().text);
    newer += reply.value().integer;
    if (!confirm) continue;
    std::lock_guard lock(appliedMutex_);
    // Nobody taking them (no RankSync) must not grow memory: a confirmation
    // that is dropped only means the standing is put in once more later.
    if (applied_.size() > kMaxUnconfirmed) applied_.clear();
    for (std::size_t i = begin; i < end; ++i) applied_.emplace_back(standings[i].user, standings[i].version);
  }
  return R::Ok(newer);
}

// Works from the standings alone; the removed and added lists only tell an empty change from one
// that this index cannot take.
engine::Result<bool> RedisRankIndex::Apply(const LeaderboardChange& change) {
  if (change.standings.empty()) {
    // A name alone (a new user) puts nothing on the board: a user's name
    // comes with its standing once it has scores.
    if (change.removed.empty() && change.added.empty()) return engine::Result<bool>::Ok(true);
    return Failed("a change without versioned standings cannot go into the shared rank set");
  }
  auto applied = ApplyStandings(change.standings);
  if (!applied) return Failed(applied.error());
  return engine::Result<bool>::Ok(true);
}

engine::Result<std::int64_t> RedisRankIndex::Count() const {
  using R = engine::Result<std::int64_t>;
  auto replies = pool_.Pipeline({{"GET", Key("ready")}, {"ZCARD", Key("scores")}});
  if (!replies) return R::Error(replies.error());
  // Checked first because ZCARD answers 0 for a missing key, which would look like an empty
  // leaderboard.
  if (auto ready = CheckReady(replies.value()[0]); !ready) return R::Error(ready.error());
  std::string why;
  if (!Good(replies.value()[1], why)) return R::Error(why);
  return R::Ok(replies.value()[1].integer);
}

engine::Result<std::int64_t> RedisRankIndex::RankOf(double score) const {
  auto ranks = RanksOf({score});
  if (!ranks) return engine::Result<std::int64_t>::Error(ranks.error());
  return engine::Result<std::int64_t>::Ok(ranks.value().front());
}

engine::Result<std::vector<std::int64_t>> RedisRankIndex::RanksOf(const std::vector<double>& scores) const {
  using R = engine::Result<std::vector<std::int64_t>>;
  std::vector<redis::Command> commands = {{"GET", Key("ready")}};
  // The "(" excludes the score itself. With 90, 80, 80 and 70 kept, one score lies above 80, so
  // both 80s get rank 2, and 70 gets rank 4.
  for (double s : scores) commands.push_back({"ZCOUNT", Key("scores"), "(" + Real(s), "+inf"});
  auto replies = pool_.Pipeline(commands);
  if (!replies) return R::Error(replies.error());
  if (auto ready = CheckReady(replies.value()[0]); !ready) return R::Error(ready.error());
  std::vector<std::int64_t> ranks;
  std::string why;
  // Reply 0 is the ready key; reply i belongs to scores[i - 1].
  for (std::size_t i = 1; i < replies.value().size(); ++i) {
    if (!Good(replies.value()[i], why)) return R::Error(why);
    ranks.push_back(replies.value()[i].integer + 1);
  }
  return R::Ok(std::move(ranks));
}

engine::Result<LeaderboardPage> RedisRankIndex::Page(std::int64_t offset, int count) const {
  using R = engine::Result<LeaderboardPage>;
  const std::int64_t n = std::max(count, 0);
  if (n == 0) {
    auto total = Count();
    if (!total) return R::Error(total.error());
    return R::Ok(LeaderboardPage{total.value(), {}});
  }
  const std::int64_t last =
      offset > std::numeric_limits<std::int64_t>::max() - n ? std::numeric_limits<std::int64_t>::max()
                                                            : offset + n - 1;
  // Only the top of the board is kept: the pages most players ask for,
  // and a bounded number of them.
  const bool cacheable = offset < kCachedPositions;
  const std::pair<std::int64_t, int> slot{offset, count};
  std::string held;
  if (cacheable) {
    std::lock_guard lock(cacheMutex_);
    if (auto it = cache_.find(slot); it != cache_.end()) held = it->second.gen;
  }
  auto reply = PageScript().Run(pool_, {Key("ready"), Key("scores"), Key("names"), Key("gen")},
                                {std::to_string(offset), std::to_string(last), held});
  if (!reply) return R::Error(reply.error());
  if (reply.value().IsError() && reply.value().text.find("NOTREADY") != std::string::npos) {
    if (auto ready = CheckReady(redis::Reply{}); !ready) return R::Error(ready.error());
  }
  std::string why;
  if (!Good(reply.value(), why)) return R::Error(why);
  const auto& out = reply.value().elements;
  if (reply.value().type != redis::Reply::Type::kArray || out.empty()) return R::Error("Redis: the page failed");
  const std::string& gen = out[0].text;
  if (out.size() == 1) {
    // Still the generation of the copy held: nothing on the board changed.
    std::lock_guard lock(cacheMutex_);
    auto it = cache_.find(slot);
    if (it != cache_.end() && it->second.gen == gen) return R::Ok(it->second.page);
    return R::Error("Redis: the page failed");
  }
  if ((out.size() - 2) % 3 != 0) return R::Error("Redis: the page failed");
  LeaderboardPage page;
  page.total = out[1].integer;
  for (std::size_t i = 2; i + 2 < out.size(); i += 3) {
    page.rows.push_back(PageRow{out[i + 2].text, std::strtod(out[i + 1].text.c_str(), nullptr),
                                MemberUser(out[i].text), MemberReached(out[i].text)});
  }
  if (cacheable && !gen.empty()) {
    std::lock_guard lock(cacheMutex_);
    // Bounded whatever the counts asked: the game asks one page size.
    if (cache_.size() >= kMaxCachedPages) cache_.clear();
    cache_[slot] = CachedPage{gen, page};
  }
  return R::Ok(std::move(page));
}

// A missing ready key is a result here, not an error, and does not run the hook, as the caller
// decides what to do about it.
engine::Result<RedisRankIndex::State> RedisRankIndex::ReadState() const {
  using R = engine::Result<State>;
  auto replies = pool_.Pipeline({{"GET", Key("ready")}, {"GET", Key("top")}});
  if (!replies) return R::Error(replies.error());
  std::string why;
  if (!Good(replies.value()[0], why) || !Good(replies.value()[1], why)) return R::Error(why);
  State state;
  state.ready = !replies.value()[0].IsNil();
  if (!replies.value()[1].IsNil()) {
    const std::string& text = replies.value()[1].text;
    std::from_chars(text.data(), text.data() + text.size(), state.top);
  }
  return R::Ok(state);
}

engine::Result<bool> RedisRankIndex::LockRebuild(const std::string& token, int ttlMs) {
  // NX lets only one instance set the key, and PX frees it if that instance dies. Redis answers
  // nil when the lock is already held, which becomes false rather than an error.
  auto reply = pool_.Run({"SET", Key("rebuild"), token, "NX", "PX", std::to_string(ttlMs)});
  if (!reply) return Failed(reply.error());
  std::string why;
  if (!Good(reply.value(), why)) return Failed(why);
  return engine::Result<bool>::Ok(!reply.value().IsNil());
}

engine::Result<bool> RedisRankIndex::ExtendRebuild(const std::string& token, int ttlMs) {
  auto reply = ExtendScript().Run(pool_, {Key("rebuild")}, {token, std::to_string(ttlMs)});
  if (!reply) return Failed(reply.error());
  std::string why;
  if (!Good(reply.value(), why)) return Failed(why);
  // False means the key is gone or carries another token, so the caller no longer holds the lock.
  return engine::Result<bool>::Ok(reply.value().integer == 1);
}

engine::Result<bool> RedisRankIndex::FinishRebuild(const std::string& token) {
  auto reply = FinishScript().Run(pool_, {Key("rebuild"), Key("ready")}, {token});
  if (!reply) return Failed(reply.error());
  std::string why;
  if (!Good(reply.value(), why)) return Failed(why);
  // False means the lock was lost and ready was not set by this call.
  return engine::Result<bool>::Ok(reply.value().integer == 1);
}

engine::Result<RedisRankIndex::Source> RedisRankIndex::AdoptSource(const std::string& generation) {
  using R = engine::Result<Source>;
  auto reply = AdoptScript().Run(pool_,
                                 {Key("source"), Key("scores"), Key("names"), Key("members"), Key("versions"),
                                  Key("top"), Key("gen"), Key("ready")},
                                 {generation, NewGeneration()});
  if (!reply) return R::Error(reply.error());
  if (reply.value().IsError()) return R::Error("Redis: " + reply.value().text);
  const auto n = reply.value().integer;
  return R::Ok(n == 0 ? Source::kSame : n == 1 ? Source::kOther : Source::kNone);
}

engine::Result<bool> RedisRankIndex::AbandonRebuild(const std::string& token) {
  auto reply = AbandonScript().Run(pool_, {Key("rebuild")}, {token});
  if (!reply) return Failed(reply.error());
  return engine::Result<bool>::Ok(reply.value().integer == 1);
}

std::vector<std::pair<UserId, std::int64_t>> RedisRankIndex::TakeApplied() {
  std::lock_guard lock(appliedMutex_);
  // Hands over the list and empties it in one step, so each queued pair is given out once; a
  // caller that fails to confirm does not get it again from here.
  return std::exchange(applied_, {});
}

}  // namespace server
