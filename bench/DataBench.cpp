// Costs of the player data: one key derivation (ours on Nettle beside
// OpenSSL's, and against the floor of 2,000 SHA-1 compressions), one stored
// write and read, the whole record load, and a shop purchase.
#include <benchmark/benchmark.h>

#include <nettle/sha1.h>
#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <string>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"
#include "engine/crypto/Pbkdf2.h"
#include "engine/store/PreferenceStore.h"
#include "game/Config.h"
#include "game/data/DataController.h"
#include "game/data/DESEncryption.h"
#include "game/data/ItemTable.h"
#include "game/data/SecurePlayerPrefs.h"

namespace {

constexpr std::string_view kPassword = game::config::kPasswordKey;
constexpr std::array<std::uint8_t, 8> kSalt = {0x3c, 0x91, 0x0e, 0x77, 0xa2, 0x5b, 0xd4, 0x18};

void DeriveOurs(std::array<std::uint8_t, 8>& out) {
  engine::crypto::Pbkdf2HmacSha1(kPassword, kSalt, game::DESEncryption::Iterations, out);
}

void DeriveOpenssl(std::array<std::uint8_t, 8>& out) {
  PKCS5_PBKDF2_HMAC(kPassword.data(), static_cast<int>(kPassword.size()), kSalt.data(), kSalt.size(),
                    static_cast<int>(game::DESEncryption::Iterations), EVP_sha1(), static_cast<int>(out.size()),
                    out.data());
}

void BM_KeyDerivation(benchmark::State& state) {
  std::array<std::uint8_t, 8> out{};
  for (auto _ : state) {
    DeriveOurs(out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_KeyDerivation)->Unit(benchmark::kMicrosecond);

void BM_KeyDerivationOpenssl(benchmark::State& state) {
  std::array<std::uint8_t, 8> out{};
  for (auto _ : state) {
    DeriveOpenssl(out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_KeyDerivationOpenssl)->Unit(benchmark::kMicrosecond);

// Both derivations interleaved in one run, and the SHA-1 floor: an 8-byte
// PBKDF2-HMAC-SHA1 output of 1000 iterations needs at least 2 compressions an
// iteration (inner and outer hash, pads precomputed).
void BM_KeyDerivationCompared(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  std::array<std::uint8_t, 8> out{};
  std::array<std::uint32_t, 5> sha1State = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  std::array<std::uint8_t, 64> block{};
  double ours = 0, theirs = 0, floor = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    DeriveOurs(out);
    auto t1 = Clock::now();
    DeriveOpenssl(out);
    auto t2 = Clock::now();
    for (unsigned i = 0; i < 2 * game::DESEncryption::Iterations; ++i) {
      nettle_sha1_compress(sha1State.data(), block.data());
      block[0] = static_cast<std::uint8_t>(sha1State[0]);  // a dependency chain, as in PBKDF2
    }
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(sha1State);
    ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
    theirs += std::chrono::duration<double, std::micro>(t2 - t1).count();
    floor += std::chrono::duration<double, std::micro>(t3 - t2).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours / n;
  state.counters["openssl_us"] = theirs / n;
  state.counters["sha1_floor_us"] = floor / n;
  state.counters["openssl_over_ours"] = theirs / ours;
  state.counters["ours_over_floor"] = ours / floor;
}
BENCHMARK(BM_KeyDerivationCompared)->Unit(benchmark::kMicrosecond);

void BM_SetString(benchmark::State& state) {
  engine::PreferenceStore store;
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::SecurePlayerPrefs::SetString(store, "totalCollectibles", "2750", kPassword));
  }
}
BENCHMARK(BM_SetString)->Unit(benchmark::kMicrosecond);

void BM_GetString(benchmark::State& state) {
  engine::PreferenceStore store;
  (void)game::SecurePlayerPrefs::SetString(store, "totalCollectibles", "2750", kPassword);
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::SecurePlayerPrefs::GetString(store, "totalCollectibles", kPassword));
  }
}
BENCHMARK(BM_GetString)->Unit(benchmark::kMicrosecond);

// A scene with a DataController over a full record: every encrypted field and
// half of the unlock entries present.
struct RecordBench {
  RecordBench() {
    ctx.store = &store;
    ctx.SetClock(&clock);
    data = &scene.CreateObject("Data").Add<game::DataController>();
    (void)data->SetTotalCollectibles("1000000");
    data->SubmitNewScore(1500);
    data->SaveHat("cap_red");
    data->SaveNeckwear("bowtie_red");
    data->SaveMusicVolume(0.5f);
    data->SaveSFXVolume(0.5f);
    data->SetUserName("Mochi");
    data->SetAutomaticBackupPerformedNow();
    data->SetUpdateWindowLastDisplayNow();
    data->SaveIsUpdated(true);
    data->AddToPlayTime(42.5f);
    data->SetAboutReward(true);
    data->SetReviewWindowLastShown(engine::DateTime(1950, 1, 1));
    data->AddToReviewPlayTime(12.25f);
    data->SetTermsAgree(3);
    for (const game::ItemInfo* item : game::kUnlockOrder) {
      if (item->index % 2 == 0) data->LockUnlockCollectible(item->id, true);
    }
  }
  engine::EngineContext ctx;
  engine::PreferenceStore store;
  engine::FixedClock clock;
  engine::Scene scene{ctx, "Bench", 0};
  game::DataController* data = nullptr;
};

void BM_LoadPlayerSettings(benchmark::State& state) {
  RecordBench bench;
  for (auto _ : state) {
    bench.data->LoadPlayerSettings();
    benchmark::DoNotOptimize(bench.data->playerSettings.highScore);
  }
}
BENCHMARK(BM_LoadPlayerSettings)->Unit(benchmark::kMillisecond);

// UnlockItem (unlock entry, new balance, reload of worn items and flags) then
// SaveHat: three encryptions, two decryptions, twenty presence tests.
void BM_ShopPurchase(benchmark::State& state) {
  RecordBench bench;
  for (auto _ : state) {
    state.PauseTiming();
    bench.data->LockUnlockCollectible("cap_blue", false);
    bench.data->AddTotalCollectibles(bench.data->itemCost3);  // the balance never runs out
    state.ResumeTiming();
    benchmark::DoNotOptimize(bench.data->UnlockItem("cap_blue", bench.data->itemCost3));
    bench.data->SaveHat("cap_blue");
  }
}
BENCHMARK(BM_ShopPurchase)->Unit(benchmark::kMicrosecond);

}  // namespace
