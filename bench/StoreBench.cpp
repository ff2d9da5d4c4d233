// Preference store costs. A write runs at the end of any frame in which the
// store changed: synchronously that is the whole durable write; with
// background writes on, the frame pays only for the hand-off to the writer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/store/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for one benchmark, removed afterwards.
class BenchDir {
 public:
  BenchDir() {
    path_ = fs::temp_directory_path() / ("lunadrift-storebench-" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

// The real file system without the fsyncs: shows the store's own CPU cost
// apart from the disk's.
class NoSyncFileSystem final : public engine::StoreFileSystem {
 public:
  bool CreateFolders(const std::string& p) override { return real_.CreateFolders(p); }
  engine::ReadResult ReadFile(const std::string& p) override { return real_.ReadFile(p); }
  bool WriteFile(const std::string& p, std::string_view d) override { return real_.WriteFile(p, d); }
  bool SyncFile(const std::string&) override { return true; }
  bool RemoveFile(const std::string& p) override { return real_.RemoveFile(p); }
  bool LinkFile(const std::string& a, const std::string& b) override { return real_.LinkFile(a, b); }
  bool RenameFile(const std::string& a, const std::string& b) override { return real_.RenameFile(a, b); }
  bool SyncFolder(const std::string&) override { return true; }

 private:
  engine::PosixStoreFileSystem real_;
};

// About the player record: 38 encrypted entries (64-hex-digit hashed keys,
// Base64 values) and the two plain float volumes.
void FillPlayerRecord(engine::PreferenceStore& store) {
  for (int i = 0; i < 38; ++i) {
    std::string key(64, '0');
    for (int k = 0; k < 64; ++k) key[static_cast<std::size_t>(k)] = "0123456789abcdef"[(i * 7 + k * 13) % 16];
    key[0] = "0123456789abcdef"[i / 16];
    key[1] = "0123456789abcdef"[i % 16];
    store.SetString(key, std::string(i % 3 == 0 ? 44 : 24, static_cast<char>('A' + i % 26)) + "==");
  }
  store.SetFloat("musicVolume", 0.8f);
  store.SetFloat("sfxVolume", 1.0f);
}

template <class FileSystem>
void SaveBench(benchmark::State& state) {
  BenchDir dir;
  engine::PreferenceStore store(std::make_unique<FileSystem>());
  if (!store.Open(dir.str())) {
    state.SkipWithError("store folder not usable");
    return;
  }
  FillPlayerRecord(store);
  store.Save();
  float t = 0.0f;
  for (auto _ : state) {
    store.SetFloat("playTime", t += 1.0f);  // one change, as a frame would make
    store.FlushIfChanged();
  }
  state.counters["entries"] = store.entryCount();
}

// The full durable write: tmp file, fsync, backup link, rename, folder fsync.
void BM_StoreSave40(benchmark::State& state) { SaveBench<engine::PosixStoreFileSystem>(state); }
BENCHMARK(BM_StoreSave40)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same without the two fsyncs.
void BM_StoreSave40NoSync(benchmark::State& state) { SaveBench<NoSyncFileSystem>(state); }
BENCHMARK(BM_StoreSave40NoSync)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What the frame pays with background writes on: copy the entries and hand
// them to the writer (which coalesces; its fsyncs run meanwhile).
void BM_StoreFlush40Background(benchmark::State& state) {
  BenchDir dir;
  engine::PreferenceStore store;
  store.SetBackgroundWrites(true);
  if (!store.Open(dir.str())) {
    state.SkipWithError("store folder not usable");
    return;
  }
  FillPlayerRecord(store);
  store.Save();
  float t = 0.0f;
  for (auto _ : state) {
    store.SetFloat("playTime", t += 1.0f);
    store.FlushIfChanged();
  }
  store.WaitForWrites();  // after the timed loop
  state.counters["entries"] = store.entryCount();
}
BENCHMARK(BM_StoreFlush40Background)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Open: read, parse, verify the checksum, fill the map.
void BM_StoreOpen40(benchmark::State& state) {
  BenchDir dir;
  {
    engine::PreferenceStore store;
    if (!store.Open(dir.str())) {
      state.SkipWithError("store folder not usable");
      return;
    }
    FillPlayerRecord(store);
  }
  for (auto _ : state) {
    engine::PreferenceStore store;
    benchmark::DoNotOptimize(store.Open(dir.str()));
    benchmark::DoNotOptimize(store.entryCount());
  }
}
BENCHMARK(BM_StoreOpen40)->Unit(benchmark::kMicrosecond);

}  // namespace
