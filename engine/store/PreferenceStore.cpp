#include "engine/store/PreferenceStore.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

using Json = nlohmann::json;
using Value = std::variant<std::string, float>;
using Entries = std::map<std::string, Value>;

constexpr const char* kFormat = "lunadrift-preferences";
constexpr int kVersion = 1;

// Well-formed UTF-8 as the Unicode standard defines it (no overlong forms, no
// surrogates, nothing above U+10FFFF): exactly what nlohmann-json accepts.
bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    int len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (n - i < static_cast<std::size_t>(len)) return false;
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b1 < lo || b1 > hi) return false;
    for (int k = 2; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if (b < 0x80 || b > 0xBF) return false;
    }
    i += static_cast<std::size_t>(len);
  }
  return true;
}

constexpr char kHexDigits[] = "0123456789abcdef";

std::string ToHex(const unsigned char* data, std::size_t size) {
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kHexDigits[data[i] >> 4]);
    out.push_back(kHexDigits[data[i] & 0x0F]);
  }
  return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]);
    const int lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>((hi << 4) | lo));
  }
  return out;
}

std::string Sha256Hex(std::string_view text) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
  return ToHex(digest, sizeof digest);
}

Json EncodeValue(const Value& value) {
  Json e = Json::object();
  if (const auto* s = std::get_if<std::string>(&value)) {
    if (IsValidUtf8(*s)) {
      e["s"] = *s;
    } else {
      e["x"] = ToHex(reinterpret_cast<const unsigned char*>(s->data()), s->size());
    }
    return e;
  }
  const float f = std::get<float>(value);
  if (std::isnan(f)) {
    e["f"] = "NaN";
  } else if (std::isinf(f)) {
    e["f"] = f > 0 ? "Infinity" : "-Infinity";
  } else {
    e["f"] = static_cast<double>(f);  // exact; the double's shortest text round-trips
  }
  return e;
}

std::optional<Value> DecodeValue(const Json& e) {
  if (!e.is_object() || e.size() != 1) return std::nullopt;
  const auto member = e.begin();
  const std::string& name = member.key();
  const Json& v = member.value();
  if (name == "s" && v.is_string()) return Value(v.get<std::string>());
  if (name == "x" && v.is_string()) {
    auto bytes = FromHex(v.get_ref<const std::string&>());
    if (!bytes) return std::nullopt;
    return Value(std::move(*bytes));
  }
  if (name == "f") {
    if (v.is_number()) {
      const double d = v.get<double>();
      if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::nullopt;
      }
      return Value(static_cast<float>(d));
    }
    if (v.is_string()) {
      const auto& t = v.get_ref<const std::string&>();
      if (t == "NaN") return Value(std::numeric_limits<float>::quiet_NaN());
      if (t == "Infinity") return Value(std::numeric_limits<float>::infinity());
      if (t == "-Infinity") return Value(-std::numeric_limits<float>::infinity());
    }
  }
  return std::nullopt;
}

// The whole file text. Built by hand around the entries' dump so the entries
// are dumped once; the member order matches nlohmann's sorted dump.
std::string Serialize(const Entries& entries) {
  Json je = Json::object();
  for (const auto& [key, value] : entries) je[key] = EncodeValue(value);
  const std::string dumped = je.dump();
  std::string out;
  out.reserve(dumped.size() + 160);
  out += R"({"checksum":")";
  out += Sha256Hex(dumped);
  out += R"(","entries":)";
  out += dumped;
  out += R"(,"format":")";
  out += kFormat;
  out += R"(","version":)";
  out += std::to_string(kVersion);
  out += "}\n";
  return out;
}

// The deepest nesting of arrays and objects in a JSON text (strings skipped),
// counted without parsing: a value nested thousands of levels deep would
// overflow the stack in the recursive dump the checksum needs.
std::size_t NestingDepth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '{':
      case '[': deepest = std::max(deepest, ++depth); break;
      case '}':
      case ']': depth = depth > 0 ? depth - 1 : 0; break;
      default: break;
    }
  }
  return deepest;
}

// A store file nests three levels (file, entries, entry); the rest is room.
constexpr std::size_t kMaxNesting = 16;

struct Parsed {
  Entries entries;
  int dropped = 0;  // entries of the wrong shape, left out
};

// The entries of a file, or nothing when it is not a complete, intact store
// file of this format. Under a matching checksum an entry of the wrong shape
// (a number where text belongs) is left out on its own: its key then reads
// as missing, and the other entries still load.
std::optional<Parsed> Parse(const std::string& text) {
  if (text.size() > StoreFileSystem::kMaxReadBytes || NestingDepth(text) > kMaxNesting) return std::nullopt;
  try {
    const Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    const auto format = j.find("format");
    const auto version = j.find("version");
    const auto entries = j.find("entries");
    const auto checksum = j.find("checksum");
    if (format == j.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormat) {
      return std::nullopt;
    }
    if (version == j.end() || !version->is_number_integer() || version->get<long long>() != kVersion) {
      return std::nullopt;
    }
    if (entries == j.end() || !entries->is_object()) return std::nullopt;
    if (checksum == j.end() || !checksum->is_string()) return std::nullopt;
    if (Sha256Hex(entries->dump()) != checksum->get_ref<const std::string&>()) return std::nullopt;
    Parsed out;
    for (const auto& [key, e] : entries->items()) {
      if (auto value = DecodeValue(e)) {
        out.entries.emplace(key, std::move(*value));
      } else {
        ++out.dropped;
      }
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool SameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  if (const auto* s = std::get_if<std::string>(&a)) return *s == std::get<std::string>(b);
  // Bit for bit: NaN equals itself, -0 differs from 0.
  return std::bit_cast<std::uint32_t>(std::get<float>(a)) == std::bit_cast<std::uint32_t>(std::get<float>(b));
}

}  // namespace

// Who may touch what. The main thread alone owns the entries and the change
// counters. The disk side (fs, folder, primaryGood) belongs to whichever
// thread runs the one write in progress: the writer thread while a snapshot is
// queued or running, otherwise the main thread (it checks that state under
// `mutex`, which orders it after the writer's last step). Everything the two
// threads share is guarded by `mutex`. The writer never logs: Log's sink is
// not thread-safe, so it queues its lines and the main thread emits them.
struct PreferenceStore::Impl {
  // A copy of the entries and the `changes` value it covers.
  struct Snapshot {
    Entries entries;
    std::uint64_t covers = 0;
  };
  struct WriteResult {
    bool ok = false;
    bool folderSyncFailed = false;
  };

  // Main thread only.
  Entries entries;
  bool usable = false;          // the folder exists; writes are attempted
  std::uint64_t changes = 0;    // bumped by every change
  std::uint64_t attempted = 0;  // `changes` at the last write attempt
  bool background = false;
  std::thread writer;  // runs while background writes are on

  // Disk side (see above).
  std::unique_ptr<StoreFileSystem> fs;
  std::string folder;  // "" until an Open succeeds; read by both, changed only when idle
  // prefs.json holds data this store read or wrote, so it may become the
  // backup. A damaged prefs.json must never replace a good backup.
  bool primaryGood = false;

  // Shared, guarded by `mutex`.
  mutable std::mutex mutex;
  std::condition_variable wake;  // the writer: a snapshot is queued, or stop
  std::condition_variable idle;  // waiters: a write finished
  std::optional<Snapshot> queued;
  bool running = false;
  bool stopping = false;
  std::uint64_t written = 0;  // `changes` as of the data on disk
  bool writeFailing = false;  // a write failed and was logged
  bool folderSyncWarned = false;
  std::vector<std::pair<LogLevel, std::string>> logLines;

  ~Impl() { StopWriter(); }

  std::string PathOf(const char* name) const { return folder + "/" + name; }

  void Changed() { ++changes; }

  void Set(const std::string& key, Value value) {
    if (!IsValidUtf8(key)) {
      LogWarning("preference key refused: it is not UTF-8 text");
      return;
    }
    auto it = entries.find(key);
    if (it != entries.end()) {
      if (SameValue(it->second, value)) return;
      it->second = std::move(value);
    } else {
      entries.emplace(key, std::move(value));
    }
    Changed();
  }

  // Main thread, while idle. Logs at most one line.
  void Load() {
    const ReadResult primary = fs->ReadFile(PathOf(kFileName));
    std::optional<Parsed> parsed;
    if (primary.status == ReadStatus::kOk) parsed = Parse(primary.data);
    if (parsed) {
      entries = std::move(parsed->entries);
      primaryGood = true;
      if (parsed->dropped > 0) LogDropped(kFileName, parsed->dropped);
      return;
    }
    const std::string problem =
        primary.status == ReadStatus::kOk ? std::string("is damaged") : Describe(primary.status);
    const ReadResult backup = fs->ReadFile(PathOf(kBackupFileName));
    if (backup.status == ReadStatus::kOk) parsed = Parse(backup.data);
    if (parsed) {
      entries = std::move(parsed->entries);
      // Missing with a backup present: a write was cut off between the
      // backup and the rename. Nothing was lost, so nothing to report.
      if (primary.status != ReadStatus::kMissing) {
        std::string line = "preferences: " + PathOf(kFileName) + " " + problem + "; loaded " + kBackupFileName;
        if (parsed->dropped > 0) line += " (" + DroppedText(parsed->dropped) + ")";
        LogWarning(line);
      } else if (parsed->dropped > 0) {
        LogDropped(kBackupFileName, parsed->dropped);
      }
      return;
    }
    entries.clear();
    if (primary.status == ReadStatus::kMissing && backup.status == ReadStatus::kMissing) return;  // first run
    LogWarning("preferences: " + PathOf(kFileName) + " " + problem + " and its backup " +
               (backup.status == ReadStatus::kOk ? std::string("is damaged") : Describe(backup.status)) +
               "; starting empty");
  }

  static std::string DroppedText(int dropped) {
    return std::to_string(dropped) + (dropped == 1 ? " entry" : " entries") +
           " of the wrong shape left out; " + (dropped == 1 ? "its key reads" : "their keys read") + " as missing";
  }
  void LogDropped(const char* name, int dropped) const {
    LogWarning("preferences: " + PathOf(name) + ": " + DroppedText(dropped));
  }

  // One atomic write of `data`, on the disk side. ok is false when any step
  // failed; the data on disk is then still the previous good data (or the new
  // data, when only the folder sync failed, which is reported apart).
  WriteResult WriteSteps(const Entries& data) {
    WriteResult result;
    const std::string text = Serialize(data);
    const std::string file = PathOf(kFileName);
    const std::string tmp = PathOf(kTempFileName);
    const std::string bak = PathOf(kBackupFileName);
    if (!fs->WriteFile(tmp, text) || !fs->SyncFile(tmp)) {
      fs->RemoveFile(tmp);
      return result;
    }
    if (primaryGood) {
      // Keep the current good file as the backup. With a hard link
      // prefs.json never goes missing; without one (some file systems) the
      // rename leaves a moment where only the backup exists, which loading
      // handles.
      if (!fs->RemoveFile(bak)) return result;
      if (!fs->LinkFile(file, bak) && !fs->RenameFile(file, bak)) return result;
    }
    if (!fs->RenameFile(tmp, file)) return result;
    primaryGood = true;
    result.ok = true;
    result.folderSyncFailed = !fs->SyncFolder(folder);
    return result;
  }

  WriteResult Perform(const Entries& data) {
    try {
      return WriteSteps(data);
    } catch (const std::exception&) {
      return {};  // out of memory while serializing: keep the data in memory
    }
  }

  // Records the outcome of a write that covered `covers`. Caller holds `mutex`.
  void FinishLocked(const WriteResult& result, std::uint64_t covers) {
    if (result.folderSyncFailed && !folderSyncWarned) {
      folderSyncWarned = true;
      logLines.emplace_back(LogLevel::kWarning, "preferences: could not sync the folder " + folder +
                                                    "; the last write may not survive a power cut");
    }
    if (result.ok) {
      written = covers;
      if (writeFailing) logLines.emplace_back(LogLevel::kInfo, "preferences: writing works again");
      writeFailing = false;
      return;
    }
    if (!writeFailing) {
      logLines.emplace_back(LogLevel::kWarning,
                            "preferences: could not write " + PathOf(kFileName) + "; keeping changes in memory");
      writeFailing = true;
    }
  }

  // Main thread: emits the lines the writes queued.
  void EmitLog() {
    std::vector<std::pair<LogLevel, std::string>> lines;
    {
      std::lock_guard lock(mutex);
      lines.swap(logLines);
    }
    for (const auto& [level, line] : lines) Log(level, line);
  }

  // Main thread: waits until no write runs (and, unless `dropQueued`, none is
  // queued either). A dropped snapshot is older than the entries, so the
  // caller's own write covers it. Afterwards the disk side is the main
  // thread's until it queues again.
  void WaitIdle(bool dropQueued) {
    {
      std::unique_lock lock(mutex);
      if (dropQueued) queued.reset();
      idle.wait(lock, [this] { return !running && !queued; });
    }
    EmitLog();
  }

  // Main thread, while idle: writes the entries now.
  void WriteNow() {
    attempted = changes;
    if (!usable) return;
    const WriteResult result = Perform(entries);
    {
      std::lock_guard lock(mutex);
      FinishLocked(result, changes);
    }
    EmitLog();
  }

  // Main thread: hands a snapshot of the entries to the writer, replacing one
  // that has not started.
  void WriteInBackground() {
    attempted = changes;
    if (!usable) return;
    std::optional<Snapshot> snapshot;
    try {
      snapshot.emplace(Snapshot{entries, changes});
      StartWriter();  // normally already running since SetBackgroundWrites
    } catch (const std::exception&) {
      // Out of memory or no thread to be had: write on this thread instead,
      // after any write still in progress.
      WaitIdle(/*dropQueued=*/true);
      WriteNow();
      return;
    }
    {
      std::lock_guard lock(mutex);
      queued = std::move(snapshot);
    }
    wake.notify_one();
  }

  // Main thread. Throws std::system_error when no thread can be had.
  void StartWriter() {
    if (writer.joinable()) return;
    {
      std::lock_guard lock(mutex);
      stopping = false;
    }
    writer = std::thread([this] { WriterLoop(); });
  }

  void WriterLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || queued.has_value(); });
      if (!queued) return;  // stopping, and nothing left to write
      Snapshot job = std::move(*queued);
      queued.reset();
      running = true;
      lock.unlock();
      const WriteResult result = Perform(job.entries);
      job.entries.clear();  // freed before the main thread hears of it
      lock.lock();
      FinishLocked(result, job.covers);
      running = false;
      idle.notify_all();
    }
  }

  // Main thread: lets the writer finish what is queued, then ends it.
  void StopWriter() {
    if (!writer.joinable()) return;
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    writer.join();
    EmitLog();
  }
};

PreferenceStore::PreferenceStore() : PreferenceStore(nullptr) {}

PreferenceStore::PreferenceStore(std::unique_ptr<StoreFileSystem> fs) : impl_(std::make_unique<Impl>()) {
  impl_->fs = fs ? std::move(fs) : std::make_unique<PosixStoreFileSystem>();
}

PreferenceStore::~PreferenceStore() {
  try {
    Save();
  } catch (...) {
    // A destructor must not throw; Save already keeps every failure inside.
  }
  // ~Impl stops the writer; Save left nothing queued.
}

bool PreferenceStore::Open(const std::string& folder) {
  Impl& s = *impl_;
  s.WaitIdle(/*dropQueued=*/true);
  if (s.usable && s.changes != s.written) s.WriteNow();  // idle: `written` is stable
  if (folder.empty() || !s.fs->CreateFolders(folder)) {
    s.usable = false;
    s.folder.clear();
    return false;  // the caller reports it (once)
  }
  s.folder = folder;
  while (s.folder.size() > 1 && s.folder.back() == '/') s.folder.pop_back();
  s.usable = true;
  s.primaryGood = false;
  s.entries.clear();
  s.changes = s.attempted = 0;
  {
    std::lock_guard lock(s.mutex);
    s.written = 0;
    s.writeFailing = false;
  }
  s.Load();
  return true;
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) { impl_->Set(key, value); }

std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) const {
  auto it = impl_->entries.find(key);
  if (it == impl_->entries.end()) return fallback;
  if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
  return fallback;
}

std::optional<std::string> PreferenceStore::FindString(const std::string& key) const {
  auto it = impl_->entries.find(key);
  if (it == impl_->entries.end()) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::nullopt;
}

void PreferenceStore::SetFloat(const std::string& key, float value) { impl_->Set(key, value); }

float PreferenceStore::GetFloat(const std::string& key, float fallback) const {
  auto it = impl_->entries.find(key);
  if (it == impl_->entries.end()) return fallback;
  if (const auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

bool PreferenceStore::HasKey(const std::string& key) const { return impl_->entries.count(key) != 0; }

void PreferenceStore::DeleteKey(const std::string& key) {
  if (impl_->entries.erase(key) != 0) impl_->Changed();
}

void PreferenceStore::DeleteAll() {
  if (impl_->entries.empty()) return;
  impl_->entries.clear();
  impl_->Changed();
}

int PreferenceStore::entryCount() const { return static_cast<int>(impl_->entries.size()); }

void PreferenceStore::Save() {
  Impl& s = *impl_;
  s.WaitIdle(/*dropQueued=*/true);
  if (s.changes != s.written) s.WriteNow();  // idle: `written` is stable
}

void PreferenceStore::FlushIfChanged() {
  Impl& s = *impl_;
  s.EmitLog();  // what the writer reported since the last frame
  if (s.changes == s.attempted) return;
  if (s.background) {
    s.WriteInBackground();
  } else {
    s.WriteNow();
  }
}

void PreferenceStore::SetBackgroundWrites(bool on) {
  Impl& s = *impl_;
  if (on == s.background) return;
  if (on) {
    // Started here so the first flush does not pay for it; when it fails,
    // the first flush tries again (and writes on this thread if it must).
    try {
      s.StartWriter();
    } catch (const std::exception&) {
    }
  } else {
    s.WaitIdle(/*dropQueued=*/false);
    s.StopWriter();
  }
  s.background = on;
}

bool PreferenceStore::backgroundWrites() const { return impl_->background; }

void PreferenceStore::WaitForWrites() { impl_->WaitIdle(/*dropQueued=*/false); }

bool PreferenceStore::persistent() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->usable && !impl_->writeFailing;
}

bool PreferenceStore::hasUnsavedChanges() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->changes != impl_->written;
}

std::string PreferenceStore::filePath() const { return impl_->folder.empty() ? "" : impl_->PathOf(kFileName); }

}  // namespace engine
