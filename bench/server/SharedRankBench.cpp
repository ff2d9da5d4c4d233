// The rank set all instances share (RedisRankIndex, on a redis-server of its
// own over a Unix socket) against the in-memory index of the one-process
// server, in the same run, on the same board: rank of a score and a page of
// ten with names, at 10^4, 10^6 and 10^7 kept scores (ten per user), with
// p50 and p99 of single calls as counters.
//
//   lunadrift-server-redis-bench [--sizes 10000,1000000,10000000] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/server/Percentiles.h"
#include "server/rank/MemoryRankIndex.h"
#include "server/rank/RedisRankIndex.h"
#include "tests/support/RedisServer.h"

namespace server {
namespace {

// Ten scores a user; scores drawn like a real board (many low, few high,
// plenty of ties), times spread over a year.
LeaderboardSnapshot Board(std::int64_t n) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(n));
  std::exponential_distribution<double> score(1.0 / 2000.0);
  const std::int64_t users = std::max<std::int64_t>(1, n / 10);
  LeaderboardSnapshot snapshot;
  snapshot.scores.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    snapshot.scores.push_back(KeptScore{i + 1, i % users + 1, std::floor(score(rng)),
                                        static_cast<Millis>(rng() % 31'536'000'000)});
  }
  std::sort(snapshot.scores.begin(), snapshot.scores.end(), [](const KeptScore& a, const KeptScore& b) {
    return OrderStatisticIndex::Before({a.score, a.reachedMs, a.id, a.user}, {b.score, b.reachedMs, b.id, b.user});
  });
  for (UserId u = 1; u <= users; ++u) snapshot.names.emplace_back(u, "player" + std::to_string(u));
  return snapshot;
}

struct Fixture {
  testsupport::RedisServer redis;
  std::unique_ptr<redis::Pool> pool;
  std::unique_ptr<RedisRankIndex> shared;
  MemoryRankIndex memory;
  std::int64_t loaded = -1;

  bool Start() {
    if (!redis.Start()) return false;
    redis::Options options;
    options.address = redis.address();
    options.password = redis.password();
    options.poolSize = 2;
    pool = std::make_unique<redis::Pool>(options);
    shared = std::make_unique<RedisRankIndex>(*pool, "bench");
    return true;
  }
  // Both indexes hold the board of `n` (one size in Redis at a time).
  bool Hold(std::int64_t n) {
    if (loaded == n) return true;
    const LeaderboardSnapshot board = Board(n);
    if (!pool->Run({"FLUSHALL"}) || !memory.Load(board) || !shared->Load(board)) return false;
    loaded = n;
    return true;
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

template <class Index>
void RankOfScore(benchmark::State& state, Index& (*pick)()) {
  Fixture& f = Shared();
  if (!f.Hold(state.range(0))) return state.SkipWithError("cannot load the board");
  std::mt19937_64 rng(1);
  Index& index = pick();
  WithPercentiles(state, [&] {
    auto r = index.RankOf(static_cast<double>(rng() % 20'000));
    benchmark::DoNotOptimize(r);
  });
}

template <class Index>
void PageOfTen(benchmark::State& state, Index& (*pick)()) {
  Fixture& f = Shared();
  if (!f.Hold(state.range(0))) return state.SkipWithError("cannot load the board");
  std::mt19937_64 rng(2);
  Index& index = pick();
  const auto n = static_cast<std::uint64_t>(state.range(0));
  WithPercentiles(state, [&] {
    auto page = index.Page(static_cast<std::int64_t>(rng() % n), 10);
    benchmark::DoNotOptimize(page);
  });
}

MemoryRankIndex& Memory() { return Shared().memory; }
RedisRankIndex& Redis() { return *Shared().shared; }

}  // namespace
}  // namespace server

int main(int argc, char** argv) {
  std::vector<std::int64_t> sizes = {10'000, 1'000'000, 10'000'000};
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
      sizes.clear();
      std::stringstream list(argv[++i]);
      for (std::string item; std::getline(list, item, ',');) sizes.push_back(std::stoll(item));
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!server::Shared().Start()) {
    std::fprintf(stderr, "cannot start redis-server\n");
    return 1;
  }
  // Size by size, both indexes side by side: one board in Redis at a time.
  for (std::int64_t n : sizes) {
    const std::string at = "/" + std::to_string(n);
    benchmark::RegisterBenchmark(("BM_RankOfScore/memory" + at).c_str(),
                                 [](benchmark::State& s) { server::RankOfScore(s, &server::Memory); })
        ->Arg(n);
    benchmark::RegisterBenchmark(("BM_RankOfScore/redis" + at).c_str(),
                                 [](benchmark::State& s) { server::RankOfScore(s, &server::Redis); })
        ->Arg(n);
    benchmark::RegisterBenchmark(("BM_PageOfTen/memory" + at).c_str(),
                                 [](benchmark::State& s) { server::PageOfTen(s, &server::Memory); })
        ->Arg(n);
    benchmark::RegisterBenchmark(("BM_PageOfTen/redis" + at).c_str(),
                                 [](benchmark::State& s) { server::PageOfTen(s, &server::Redis); })
        ->Arg(n);
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
