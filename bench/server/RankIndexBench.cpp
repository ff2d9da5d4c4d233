// The rank index at 10^4, 10^6 and 10^7 kept scores: rank of a score and a
// page of ten, as the endpoints call them (through MemoryRankIndex, with its
// lock), with p50 and p99 of single calls as counters; and the insert/erase
// pair an upload that displaces a score costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/server/Percentiles.h"
#include "server/rank/MemoryRankIndex.h"
#include "server/web/WebPages.h"

namespace server {
namespace {

// Scores drawn like a real board: many low, few high, plenty of ties.
MemoryRankIndex& IndexOf(std::int64_t n) {
  static std::map<std::int64_t, std::unique_ptr<MemoryRankIndex>> built;
  auto& slot = built[n];
  if (!slot) {
    std::mt19937_64 rng(static_cast<std::uint64_t>(n));
    std::exponential_distribution<double> score(1.0 / 2000.0);
    LeaderboardSnapshot snapshot;
    snapshot.scores.resize(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
      snapshot.scores[static_cast<std::size_t>(i)] =
          KeptScore{i + 1, (i % 100'000) + 1, std::floor(score(rng)), static_cast<Millis>(rng() % 1'000'000'000)};
    }
    std::sort(snapshot.scores.begin(), snapshot.scores.end(), [](const KeptScore& a, const KeptScore& b) {
      if (a.score != b.score) return a.score > b.score;
      if (a.reachedMs != b.reachedMs) return a.reachedMs < b.reachedMs;
      return a.id < b.id;
    });
    for (UserId u = 1; u <= std::min<std::int64_t>(n, 100'000); ++u) {
      snapshot.names.emplace_back(u, "player" + std::to_string(u));
    }
    slot = std::make_unique<MemoryRankIndex>();
    (void)slot->Load(snapshot);
  }
  return *slot;
}

void BM_RankOfScore(benchmark::State& state) {
  MemoryRankIndex& index = IndexOf(state.range(0));
  std::mt19937_64 rng(1);
  WithPercentiles(state, [&] {
    auto r = index.RankOf(static_cast<double>(rng() % 20'000));
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(BM_RankOfScore)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000);

void BM_PageOfTen(benchmark::State& state) {
  MemoryRankIndex& index = IndexOf(state.range(0));
  std::mt19937_64 rng(2);
  const auto n = static_cast<std::uint64_t>(state.range(0));
  WithPercentiles(state, [&] {
    auto page = index.Page(static_cast<std::int64_t>(rng() % n), 10);
    benchmark::DoNotOptimize(page);
  });
}
BENCHMARK(BM_PageOfTen)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000);

// A page of the public board, uncached: its 50 rows with their ranks, read
// from a random page, rendered as the whole HTML document.
void BM_WebBoardPage(benchmark::State& state) {
  MemoryRankIndex& index = IndexOf(state.range(0));
  std::mt19937_64 rng(4);
  const auto pages = static_cast<std::uint64_t>(state.range(0) / web::kBoardPageSize);
  WithPercentiles(state, [&] {
    auto view = web::ReadBoard(index, static_cast<std::int64_t>(rng() % pages) + 1, 100'000);
    benchmark::DoNotOptimize(web::BoardHtml(view.value()));
  });
}
BENCHMARK(BM_WebBoardPage)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000);

// An upload that displaces a user's lowest kept score: one erase, one insert.
void BM_DisplaceScore(benchmark::State& state) {
  MemoryRankIndex& index = IndexOf(state.range(0));
  std::mt19937_64 rng(3);
  EntryId next = state.range(0) + 1;
  KeptScore previous{next++, 1, 1234, 1};
  (void)index.Apply(LeaderboardChange{{}, {previous}, {}});
  WithPercentiles(state, [&] {
    KeptScore added{next++, 1, static_cast<double>(rng() % 20'000), static_cast<Millis>(rng() % 1'000'000'000)};
    (void)index.Apply(LeaderboardChange{{previous}, {added}, {}});
    previous = added;
  });
}
BENCHMARK(BM_DisplaceScore)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000);

}  // namespace
}  // namespace server
