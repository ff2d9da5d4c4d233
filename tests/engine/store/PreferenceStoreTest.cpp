/*
 * Checks a key/value store for strings and floats that keeps its data in a main file with a backup
 * beside it. Most tests write through one store instance and read back through a fresh one, so
 * results pass through the real load path in a temporary folder. Two wrappers around the real file
 * system inject trouble: one cuts a save off after a chosen number of steps, the other holds or
 * fails writes made on the background thread. Each wrapper is owned by the store it is given to,
 * so the reference a test keeps is valid only while that store lives. Background tests must wait
 * for the writer before they judge the disk.
 */
#include "engine/store/PreferenceStore.h"

#include <gtest/gtest.h>
#include <nettle/sha2.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStore;
using engine::ReadResult;
using engine::StoreFileSystem;

// A file that cannot be opened reads as an empty string, so callers that need content must check
// for that. Binary mode keeps the bytes exactly as stored.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Lets a test alter the entries and then give them a matching checksum, so that a check other than
// the checksum has to catch the change. The result is 64 lowercase digits.
std::string Sha256Hex(const std::string& text) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
  std::string hex;
  for (std::uint8_t b : digest) {
    // High half first: byte 0x3a gives '3' and then 'a'.
    hex.push_back("0123456789abcdef"[b >> 4]);
    hex.push_back("0123456789abcdef"[b & 15]);
  }
  return hex;
}

// Overwrites in place and bypasses the store's own write steps, which is how tests plant damage.
// The stream closes on return, so the next reader sees the whole text.
void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

using testsupport::LogCapture;

// The real file system, with a budget of steps: once it is used up every step
// fails without effect, as if the process had died there. A write that is
// cut off leaves the first half of its data behind. Every call is recorded.
class DyingFileSystem final : public StoreFileSystem {
 public:
  // Charged by writes, syncs, removals, links and renames, but not by folder creation or reads.
  // The default is practically unlimited; tests lower it after Open.
  int budget = std::numeric_limits<int>::max();
  // When false, LinkFile fails as on a volume without hard links, which pushes the store onto its
  // rename fallback.
  bool hardLinks = true;
  // Refuses a write outright: nothing reaches the disk and no budget is used, unlike the torn
  // write of a spent budget.
  bool failWrites = false;
  // Counts only writes passed on in full. Refused and torn ones appear in `calls` but not here.
  int writes = 0;
  // Entries are added before any check, so a call that then fails is listed too.
  std::vector<std::string> calls;

  // Folder creation and reads are neither recorded nor charged, so the call lists compared below
  // hold only steps that change or sync files.
  bool CreateFolders(const std::string& path) override { return real_.CreateFolders(path); }
  ReadResult ReadFile(const std::string& path) override { return real_.ReadFile(path); }
  bool WriteFile(const std::string& path, std::string_view data) override {
    Record("write " + Name(path));
    if (failWrites) return false;
    if (!Spend()) {
      // The half is rounded down: 7 bytes of data leave 3 on disk. The caller still sees a
      // failure.
      real_.WriteFile(path, data.substr(0, data.size() / 2));
      return false;
    }
    ++writes;
    return real_.WriteFile(path, data);
  }
  bool SyncFile(const std::string& path) override {
    Record("sync " + Name(path));
    // Spend comes first, so with no budget left the real file system is not touched. A step that
    // the real file system then refuses has still used its unit.
    return Spend() && real_.SyncFile(path);
  }
  bool RemoveFile(const std::string& path) override {
    Record("remove " + Name(path));
    return Spend() && real_.RemoveFile(path);
  }
  bool LinkFile(const std::string& from, const std::string& to) override {
    Record("link " + Name(from) + " " + Name(to));
    // Placed after Record and before Spend: the refused link shows up in the call list but costs
    // nothing. That keeps the final rename the fifth paid step with and without hard links.
    if (!hardLinks) return false;
    return Spend() && real_.LinkFile(from, to);
  }
  bool RenameFile(const std::string& from, const std::string& to) override {
    Record("rename " + Name(from) + " " + Name(to));
    return Spend() && real_.RenameFile(from, to);
  }
  bool SyncFolder(const std::string& path) override {
    // The folder path is left out because it is the temporary one and would differ between runs.
    Record("syncdir");
    return Spend() && real_.SyncFolder(path);
  }

 private:
  // Keeps only the last path component, so recorded calls can be compared with fixed strings
  // whatever the temporary folder is called.
  static std::string Name(const std::string& path) { return fs::path(path).filename().string(); }
  void Record(std::string call) { calls.push_back(std::move(call)); }
  // With a budget of 2, two calls return true and every later one returns false; the count stops
  // at zero.
  bool Spend() {
    if (budget <= 0) return false;
    --budget;
    return true;
  }
  engine::PosixStoreFileSystem real_;
};

// gtest builds a new fixture object for each test, so files left by one test are not seen by the
// next.
class PreferenceStoreTest : public ::testing::Test {
 protected:
  std::string dir() const { return tmp_.path().string(); }
  fs::path file() const { return tmp_.path() / PreferenceStore::kFileName; }
  fs::path backup() const { return tmp_.path() / PreferenceStore::kBackupFileName; }

  // Writes one generation of data: "name" = `name`, "gen" = `gen`.
  void WriteGeneration(const std::string& name, float gen) {
    // Calling this twice with different data leaves the newer generation in the main file and the
    // older one in the backup. A failed ASSERT here leaves only this helper; the calling test runs
    // on.
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir()));
    store.SetString("name", name);
    store.SetFloat("gen", gen);
    store.Save();
    ASSERT_FALSE(store.hasUnsavedChanges());
  }
  std::string NameOnDisk() {
    PreferenceStore store;
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_TRUE(store.Open(dir()));
    return store.GetString("name", "<none>");
  }

 private:
  testsupport::TempDir tmp_;
};

TEST_F(PreferenceStoreTest, StringsAndFloatsRoundTripExactly) {
  // Values may hold arbitrary bytes, including NUL and invalid UTF-8. The NUL case passes its
  // length, 10, since construction from a plain char pointer would stop after "nul". The last
  // string is 1048576 + 3 bytes long.
  const std::vector<std::string> strings = {
      "",
      "plain",
      "Kätzchen 猫 🐈 \u00e9",
      std::string("nul\0inside", 10),
      "quote \" backslash \\ tab \t newline \n bell \x07",
      "\xff\xfe not UTF-8 \xc0\xaf overlong \xed\xa0\x80 surrogate \xf4\x90\x80\x80 too high \xe2\x82",
      std::string(1 << 20, 'z') + "end",
  };
  // Covers values that a decimal text form easily loses: the sign of zero, subnormals, the
  // extremes, infinities and NaN.
  std::vector<float> floats = {0.0f,
                               -0.0f,
                               0.1f,
                               1.0f / 3.0f,
                               -250.0f,
                               1e-45f,  // smallest subnormal
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::lowest(),
                               std::numeric_limits<float>::epsilon(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  // The fixed seed yields the same sequence on every run, so a failing value can be reproduced.
  std::mt19937 rng(12345);
  while (floats.size() < 3000) {
    // Random bit patterns spread over all exponents, where random decimal values would cluster.
    // NaN patterns are skipped, so the quiet NaN listed above is the only NaN whose bits must
    // survive. The 13 fixed values plus 2987 random ones make 3000.
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (!std::isnan(f)) floats.push_back(f);
  }
  {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir()));
    for (std::size_t i = 0; i < strings.size(); ++i) store.SetString("s" + std::to_string(i), strings[i]);
    for (std::size_t i = 0; i < floats.size(); ++i) store.SetFloat("f" + std::to_string(i), floats[i]);
    store.Save();
    EXPECT_FALSE(store.hasUnsavedChanges());
  }
  PreferenceStore store;
  ASSERT_TRUE(store.Open(dir()));
  // 7 strings and 3000 floats: 3007 entries, which also shows that no key was dropped or merged.
  EXPECT_EQ(store.entryCount(), static_cast<int>(strings.size() + floats.size()));
  for (std::size_t i = 0; i < strings.size(); ++i) {
    EXPECT_EQ(store.GetString("s" + std::to_string(i), "<missing>"), strings[i]) << "string " << i;
  }
  for (std::size_t i = 0; i < floats.size(); ++i) {
    const float back = store.GetFloat("f" + std::to_string(i), 42.0f);
    // Compares bits, not values: with == a NaN would differ from itself, and -0.0f would pass for
    // 0.0f.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(floats[i])) << "float " << floats[i];
  }
}

TEST_F(PreferenceStoreTest, LookupsAreTypedAndKeysShareOneSpace) {
  PreferenceStore store;
  ASSERT_TRUE(store.Open(dir()));
  store.SetString("text", "7");
  store.SetFloat("number", 7.0f);
  // Asking for the wrong type acts like a missing key and gives the caller's default. The text "7"
  // is not converted to a number.
  EXPECT_EQ(store.GetFloat("text", -1.0f), -1.0f);
  EXPECT_EQ(store.GetString("number", "fallback"), "fallback");
  EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
  EXPECT_EQ(store.GetFloat("missing"), 0.0f);
  EXPECT_TRUE(store.HasKey("text"));
  EXPECT_TRUE(store.HasKey("number"));

  store.SetFloat("text", 2.5f);  // one key, one entry: the type follows the last write
  EXPECT_EQ(store.GetFloat("text"), 2.5f);
  EXPECT_EQ(store.GetString("text", "gone"), "gone");
  EXPECT_EQ(store.entryCount(), 2);

  // The setter reports nothing; the entry is simply not stored. Only keys have this rule, as
  // values with the same kind of bytes must round-trip.
  store.SetString("bad\xff", "x");  // keys must be UTF-8
  EXPECT_FALSE(store.HasKey("bad\xff"));
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAllPersist) {
  {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir()));
    store.SetString("a", "1");
    store.SetFloat("b", 2.0f);
    store.SetString("c", "3");
    store.Save();
    // Comes after the Save, so this deletion can reach the disk only through the save in the
    // destructor. Deleting an absent key next to it must do no harm.
    store.DeleteKey("a");
    store.DeleteKey("never-there");
    EXPECT_FALSE(store.HasKey("a"));
  }  // the destructor saves
  {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir()));
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_TRUE(store.HasKey("b"));
    EXPECT_TRUE(store.HasKey("c"));
    // Here too the destructor is what persists the change: an empty store must overwrite the old
    // entries, not be skipped as having nothing to write.
    store.DeleteAll();
  }
  PreferenceStore store;
  ASSERT_TRUE(store.Open(dir()));
  EXPECT_EQ(store.entryCount(), 0);
}

TEST_F(PreferenceStoreTest, FlushIfChangedWritesOncePerChange) {
  // The store takes ownership, so the reference has to be taken before the move. It stays valid
  // because the object itself does not move.
  auto owned = std::make_unique<DyingFileSystem>();
  DyingFileSystem& disk = *owned;
  PreferenceStore store(std::move(owned));
  ASSERT_TRUE(store.Open(dir()));
  store.FlushIfChanged();
  EXPECT_EQ(disk.writes, 0);  // nothing changed yet

  store.SetString("k", "v");
  store.SetFloat("f", 1.0f);
  store.FlushIfChanged();
  EXPECT_EQ(disk.writes, 1);  // two changes in one frame: one write
  store.FlushIfChanged();
  // Save is also skipped when nothing has changed since the last successful write.
  store.Save();
  EXPECT_EQ(disk.writes, 1);

  // Change is judged by value, not by the call being made, so setting the same settings each frame
  // costs no disk access.
  store.SetString("k", "v");  // the same value: no change
  store.SetFloat("f", 1.0f);
  store.DeleteKey("absent");
  store.FlushIfChanged();
  EXPECT_EQ(disk.writes, 1);

  store.SetFloat("f", 2.0f);
  store.FlushIfChanged();
  EXPECT_EQ(disk.writes, 2);
  // Removing a key that exists does count as a change, unlike the absent key above.
  store.DeleteKey("k");
  store.Save();
  EXPECT_EQ(disk.writes, 3);
}

TEST_F(PreferenceStoreTest, FileIsOneLineOfTheDocumentedFormat) {
  {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir()));
    store.SetString("name", "Mia");
    store.SetFloat("musicVolume", 0.5f);
  }
  const std::string text = ReadText(file());
  ASSERT_FALSE(text.empty());
  // The first newline must also be the last character. A file without one fails as well, since
  // find then returns npos.
  EXPECT_EQ(text.find('\n'), text.size() - 1);  // compact: one line
  const auto j = nlohmann::json::parse(text);
  EXPECT_EQ(j.at("format"), "lunadrift-preferences");
  EXPECT_EQ(j.at("version"), 1);
  // Compares parsed values, so the order of the keys in the file does not matter. 0.5 has an exact
  // binary form, so the number compares equal.
  EXPECT_EQ(j.at("entries"), nlohmann::json::parse(R"({"name":{"s":"Mia"},"musicVolume":{"f":0.5}})"));
  const std::string checksum = j.at("checksum");
  EXPECT_EQ(checksum.size(), 64u);
  // The checksum covers the entries: changing one value without it is damage.
  auto tampered = j;
  tampered["entries"]["name"]["s"] = "Max";
  WriteText(file(), tampered.dump());
  EXPECT_EQ(NameOnDisk(), "<none>");
}

// A crash after each step of a write leaves the last good data readable.
class InterruptedWriteTest : public PreferenceStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InterruptedWriteTest, LastGoodDataSurvivesACrashAfterAnyStep) {
  const bool hardLinks = GetParam();
  // The full write, step by step, for reference.
  WriteGeneration("old", 1.0f);
  {
    // Runs with an unlimited budget to pin down the exact order of calls that the budgets below
    // count through.
    auto owned = std::make_unique<DyingFileSystem>();
    owned->hardLinks = hardLinks;
    DyingFileSystem& disk = *owned;
    PreferenceStore store(std::move(owned));
    ASSERT_TRUE(store.Open(dir()));
    store.SetString("name", "probe");
    store.Save();
    // The order carries the guarantee. The temporary file is synced before it takes the real name,
    // so the rename cannot expose unwritten data. The old backup is removed first because a hard
    // link cannot be made over an existing name. In the fallback the main file is briefly absent,
    // between the two renames, and only the backup holds the data.
    const std::vector<std::string> expected =
        hardLinks ? std::vector<std::string>{"write prefs.json.tmp", "sync prefs.json.tmp", "remove prefs.json.bak",
                                             "link prefs.json prefs.json.bak", "rename prefs.json.tmp prefs.json",
                                             "syncdir"}
                  : std::vector<std::string>{"write prefs.json.tmp",  "sync prefs.json.tmp",
                                             "remove prefs.json.bak", "link prefs.json prefs.json.bak",
                                             "rename prefs.json prefs.json.bak", "rename prefs.json.tmp prefs.json",
                                             "syncdir"};
    EXPECT_EQ(disk.calls, expected);
  }
  // Steps that succeed before the crash: 0 = died during the tmp write (torn),
  // 1 = after the tmp write, 2 = after its fsync, 3-4 = during / after the
  // backup, then after the rename, then after the folder sync.
  const int kSteps = 6;
  // With budget 3 the old backup is gone but the main file is untouched. With 4 the backup holds
  // "old" again, by link or by rename; in the rename case there is no main file and the load must
  // use the backup. With 5 the new file is in place and only the folder sync fails.
  for (int budget = 0; budget <= kSteps; ++budget) {
    SCOPED_TRACE("steps before the crash: " + std::to_string(budget));
    // Restores a known starting point: the folder still holds the data of the reference run or of
    // the previous round, so this differs and is really written.
    WriteGeneration("old", 1.0f);
    {
      auto owned = std::make_unique<DyingFileSystem>();
      owned->hardLinks = hardLinks;
      DyingFileSystem& disk = *owned;
      PreferenceStore store(std::move(owned));
      ASSERT_TRUE(store.Open(dir()));
      ASSERT_EQ(store.GetString("name"), "old");
      store.SetString("name", "new");
      // Set after Open and the change, so that the units are spent on the steps of this Save
      // alone.
      disk.budget = budget;
      store.Save();
      disk.budget = 0;  // the process is gone: the destructor's save reaches nothing
    }
    // The fifth step that succeeds is the rename over prefs.json (without hard
    // links the failed link costs nothing and the backup is a rename).
    const bool renamed = budget >= 5;
    const std::string name = NameOnDisk();
    EXPECT_TRUE(name == "old" || name == "new") << name;
    // The exact expectation: budgets 0 to 4 must give "old", 5 and 6 must give "new".
    EXPECT_EQ(name, renamed ? "new" : "old");
    // The next session writes normally again on top of whatever was left.
    WriteGeneration("after", 3.0f);
    EXPECT_EQ(NameOnDisk(), "after");
  }
}

// The writer thread runs the same steps, so a crash after any of them leaves
// the old or the new data, as above.
TEST_P(InterruptedWriteTest, BackgroundWriteTakesTheSameStepsAndSurvivesACrashAfterAny) {
  const bool hardLinks = GetParam();
  WriteGeneration("old", 1.0f);
  std::vector<std::string> synchronousCalls;
  {
    auto owned = std::make_unique<DyingFileSystem>();
    owned->hardLinks = hardLinks;
    DyingFileSystem& disk = *owned;
    PreferenceStore store(std::move(owned));
    ASSERT_TRUE(store.Open(dir()));
    store.SetString("name", "probe");
    store.Save();
    // Copied because the recorder is destroyed together with the store at the end of this block.
    synchronousCalls = disk.calls;
  }
  {
    auto owned = std::make_unique<DyingFileSystem>();
    owned->hardLinks = hardLinks;
    DyingFileSystem& disk = *owned;
    PreferenceStore store(std::move(owned));
    store.SetBackgroundWrites(true);
    ASSERT_TRUE(store.Open(dir()));
    // Must differ from the "probe" already on disk; an equal value would be no change and nothing
    // would be written.
    store.SetString("name", "probe 2");
    store.FlushIfChanged();
    store.WaitForWrites();  // the file system is ours again once it returns
    EXPECT_EQ(disk.calls, synchronousCalls);
  }
  for (int budget = 0; budget <= 6; ++budget) {
    SCOPED_TRACE("steps before the crash: " + std::to_string(budget));
    WriteGeneration("old", 1.0f);
    {
      auto owned = std::make_unique<DyingFileSystem>();
      owned->hardLinks = hardLinks;
      DyingFileSystem& disk = *owned;
      PreferenceStore store(std::move(owned));
      store.SetBackgroundWrites(true);
      ASSERT_TRUE(store.Open(dir()));
      store.SetString("name", "new");
      // Set before the flush hands work to the writer thread. This file system has no lock, so the
      // test may touch it only while no write is pending.
      disk.budget = budget;
      store.FlushIfChanged();
      store.WaitForWrites();
      // A budget of 5 covers the rename but not the folder sync, and the store already counts the
      // data as saved. Only a failure before that point leaves changes pending.
      EXPECT_EQ(store.hasUnsavedChanges(), budget < 5);
      // Without this the destructor would try the save again with whatever budget was left and
      // could blur the result of the crash.
      disk.budget = 0;
    }
    EXPECT_EQ(NameOnDisk(), budget >= 5 ? "new" : "old");
  }
}

// Runs each test of the suite once per backup method; the lambda supplies the readable suffix of
// the test name.
INSTANTIATE_TEST_SUITE_P(Backups, InterruptedWriteTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "HardLink" : "RenameFallback"; });

// `apply` gets the text of a good file and returns the damaged text to put in its place; `name`
// labels the round in failure output.
struct Damage {
  const char* name;
  std::function<std::string(const std::string&)> apply;
};

TEST_F(PreferenceStoreTest, DamagedFileFallsBackToTheBackup) {
  // Each case is aimed at a different check, from parsing through the checksum to format, version
  // and the shape of the entries.
  const Damage damages[] = {
      {"truncated", [](const std::string& t) { return t.substr(0, t.size() / 2); }},
      {"empty", [](const std::string&) { return std::string(); }},
      {"garbage", [](const std::string&) { return std::string("\x00\x01 not json", 11); }},
      {"value changed",
       [](const std::string& t) {
         // Same length and still valid JSON, so only the checksum can reveal it. The case needs
         // "second" in the text: if find came back empty-handed, replace would throw.
         std::string out = t;
         out.replace(out.find("second"), 6, "sekond");
         return out;
       }},
      {"checksum changed",
       [](const std::string& t) {
         std::string out = t;
         // The searched text is 12 characters long, so this lands on the first digit of the
         // checksum.
         const auto at = out.find("\"checksum\":\"") + 12;
         // A '0' becomes '1' and anything else becomes '0', so the digit always changes.
         out[at] = out[at] == '0' ? '1' : '0';
         return out;
       }},
      {"other format",
       [](const std::string& t) {
         // The checksum covers only the entries and therefore still matches; the format field
         // alone must cause the rejection. The version case below works the same way.
         auto j = nlohmann::json::parse(t);
         j["format"] = "something-else";
         return j.dump();
       }},
      {"newer version",
       [](const std::string& t) {
         auto j = nlohmann::json::parse(t);
         j["version"] = 2;
         return j.dump();
       }},
      {"entries not an object under a matching checksum",
       [](const std::string& t) {
         auto j = nlohmann::json::parse(t);
         j["entries"] = nlohmann::json::array({1, 2});
         // Recomputed over the array, whose compact form is [1,2], so the checksum passes and the
         // type of `entries` is what must be refused.
         j["checksum"] = Sha256Hex(j["entries"].dump());
         return j.dump();
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // Later rounds start with a damaged main file and a good "first" backup. The two saves bring
    // back the same pair of generations, so the rounds do not depend on each other.
    WriteGeneration("first", 1.0f);
    WriteGeneration("second", 2.0f);  // prefs.json = second, prefs.json.bak = first
    WriteText(file(), d.apply(ReadText(file())));
    LogCapture log;
    EXPECT_EQ(NameOnDisk(), "first");
    // Falling back is reported exactly once per Open.
    EXPECT_EQ(log.lines.size(), 1u);
  }
}

// Under a matching checksum, entries of the wrong shape go one by one: their
// keys read as missing and the rest of the file still loads.
TEST_F(PreferenceStoreTest, WrongShapedEntriesAreLeftOutOneByOne) {
  WriteGeneration("first", 1.0f);
  WriteGeneration("second", 2.0f);
  auto j = nlohmann::json::parse(ReadText(file()));
  // Together with the next three lines this makes four bad entries: a wrong value type, two kinds
  // at once, text that cannot be decoded and a number beyond the float range of about 3.4e38.
  j["entries"]["name"] = nlohmann::json::parse(R"({"s":5})");  // a number where text belongs
  j["entries"]["two"] = nlohmann::json::parse(R"({"s":"a","f":1})");
  j["entries"]["hex"] = nlohmann::json::parse(R"({"x":"zz"})");
  j["entries"]["big"] = nlohmann::json::parse(R"({"f":1e300})");
  j["entries"]["kept"] = nlohmann::json::parse(R"({"s":"yes"})");
  // Has to follow all edits to the entries. The JSON library keeps object keys sorted by default,
  // so the same entries dump to the same text.
  j["checksum"] = Sha256Hex(j["entries"].dump());
  WriteText(file(), j.dump());
  LogCapture log;
  PreferenceStore store;
  ASSERT_TRUE(store.Open(dir()));
  EXPECT_FALSE(store.HasKey("name"));
  EXPECT_FALSE(store.HasKey("two"));
  EXPECT_FALSE(store.HasKey("hex"));
  EXPECT_FALSE(store.HasKey("big"));
  EXPECT_EQ(store.GetString("kept"), "yes");
  // The backup holds 1 for this key, so 2 can only come from the main file.
  EXPECT_EQ(store.GetFloat("gen"), 2.0f) << "the file itself was used, not its backup";
  ASSERT_EQ(log.lines.size(), 1u);
  // Counts name, two, hex and big: one summary line rather than one line per entry.
  EXPECT_NE(log.lines[0].find("4 entries"), std::string::npos) << log.lines[0];
}

// What a hostile or unlucky folder may hold under the file's name. None of
// them may hang, crash or exhaust the game; each counts as a damaged file.
struct Hostile {
  // `make` creates the object at a path that must be free: mkfifo and create_symlink fail on an
  // existing name. Callers clear the path before and after.
  const char* name;
  std::function<void(const fs::path&)> make;
};

// Each case defeats a simple reader in its own way: deep nesting can exhaust the stack of a
// recursive parser, /dev/zero never reaches an end, and opening a FIFO for reading normally blocks
// until a writer appears.
std::vector<Hostile> HostileFiles() {
  return {
      {"nested 100000 levels deep",
       [](const fs::path& p) {
         const std::string open(100000, '[');
         const std::string close(100000, ']');
         WriteText(p, R"({"checksum":"0","entries":{"k":{"s":)" + open + close +
                          R"(}},"format":"lunadrift-preferences","version":1})");
       }},
      {"larger than any preference file",
       [](const fs::path& p) {
         // Creates the file first, since resize_file needs an existing one, and then extends it to
         // one byte past the limit.
         WriteText(p, "{");
         fs::resize_file(p, StoreFileSystem::kMaxReadBytes + 1);  // sparse: costs no disk
       }},
      {"a symbolic link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
  };
}

TEST_F(PreferenceStoreTest, HostileFilesFallBackToTheBackupThenToEmpty) {
  for (const Hostile& h : HostileFiles()) {
    SCOPED_TRACE(h.name);
    WriteGeneration("first", 1.0f);
    WriteGeneration("second", 2.0f);
    // Frees the name for `make`, while the backup written by the second generation stays in place.
    fs::remove(file());
    h.make(file());
    {
      LogCapture log;
      EXPECT_EQ(NameOnDisk(), "first");
      EXPECT_EQ(log.lines.size(), 1u);
    }
    // With the backup gone as well, the same object must lead to an empty store, again with a
    // single warning.
    fs::remove(backup());
    {
      LogCapture log;
      EXPECT_EQ(NameOnDisk(), "<none>");
      EXPECT_EQ(log.lines.size(), 1u);
    }
    // remove_all also copes with the folder case, and for a symbolic link it removes the link, not
    // its target.
    fs::remove_all(file());
  }
}

TEST_F(PreferenceStoreTest, HostileBackupAndTemporaryFilesAreReplacedNotOpened) {
  for (const Hostile& h : HostileFiles()) {
    SCOPED_TRACE(h.name);
    WriteGeneration("first", 1.0f);
    fs::remove(backup());
    h.make(backup());
    const fs::path tmp = fs::path(dir()) / PreferenceStore::kTempFileName;
    ASSERT_EQ(::mkfifo(tmp.c_str(), 0600), 0);  // a writer opening it would wait for a reader
    // The main file must be unreadable too, or the hostile backup would never be consulted.
    // Opening then finds nothing usable and starts empty.
    WriteText(file(), "damaged");
    {
      LogCapture log;
      PreferenceStore store;
      ASSERT_TRUE(store.Open(dir()));
      EXPECT_EQ(store.entryCount(), 0);
      EXPECT_EQ(log.lines.size(), 1u);
      store.SetString("name", "fresh");
      // Has to get past the FIFO under the temporary name and the object under the backup name
      // without opening either; a blocking open would hang the test here.
      store.Save();
      EXPECT_TRUE(store.persistent());
    }
    EXPECT_EQ(NameOnDisk(), "fresh");
    EXPECT_TRUE(fs::is_regular_file(file()));
    // The backup name may still hold the hostile object, possibly a folder. The temporary name is
    // normally gone after the rename, and removing an absent file is no error.
    fs::remove_all(backup());
    fs::remove(tmp);
  }
}

TEST(PosixStoreFileSystemTest, ReadsOnlyRegularFilesOfBoundedSize) {
  testsupport::TempDir tmp;
  engine::PosixStoreFileSystem disk;
  const fs::path good = tmp.path() / "good";
  WriteText(good, "text");
  const fs::path link = tmp.path() / "link";
  fs::create_symlink(good, link);
  EXPECT_EQ(disk.ReadFile(link.string()).data, "text") << "a link to a regular file is followed";
  // Missing has its own status, apart from damaged, which is what allows a first run to stay
  // without a warning.
  EXPECT_EQ(disk.ReadFile((tmp.path() / "none").string()).status, engine::ReadStatus::kMissing);
  for (const Hostile& h : HostileFiles()) {
    SCOPED_TRACE(h.name);
    const fs::path p = tmp.path() / "hostile";
    h.make(p);
    const ReadResult r = disk.ReadFile(p.string());
    // The nested file is a regular one of roughly 200000 bytes, so reading it succeeds; its depth
    // matters only when it is parsed.
    if (std::string_view(h.name).starts_with("nested")) {
      EXPECT_EQ(r.status, engine::ReadStatus::kOk) << "depth is the parser's business";
    } else {
      EXPECT_NE(r.status, engine::ReadStatus::kOk);
      EXPECT_TRUE(r.data.empty());
    }
    fs::remove_all(p);
  }
}

TEST_F(PreferenceStoreTest, BothFilesUnreadableStartsEmptyWithOneWarning) {
  WriteGeneration("first", 1.0f);
  WriteGeneration("second", 2.0f);
  // An unfinished object in one file and no bytes in the other: neither parses, yet the two
  // failures share one warning.
  WriteText(file(), "{");
  WriteText(backup(), "");
  {
    LogCapture log;
    PreferenceStore store;
    EXPECT_TRUE(store.Open(dir()));
    EXPECT_EQ(store.entryCount(), 0);
    EXPECT_EQ(log.lines.size(), 1u);
    store.SetString("name", "fresh");  // and it keeps working
  }
  EXPECT_EQ(NameOnDisk(), "fresh");

  // A first run (neither file exists) is not worth a warning.
  fs::remove(file());
  // With both files gone the next Open looks like a first run.
  fs::remove(backup());
  LogCapture log;
  EXPECT_EQ(NameOnDisk(), "<none>");
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(PreferenceStoreTest, ADamagedFileNeverReplacesAGoodBackup) {
  WriteGeneration("first", 1.0f);
  WriteGeneration("second", 2.0f);
  WriteText(file(), "damaged");
  {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir()));
    ASSERT_EQ(store.GetString("name"), "first");
    // This save meets a damaged main file. Moving that file to the backup as usual would destroy
    // the last good generation, so the backup step must be left out.
    store.SetString("name", "third");
    store.Save();
  }
  // The backup is still the good "first", not the damaged bytes.
  const std::string kept = ReadText(backup());
  EXPECT_NE(kept, "damaged");
  EXPECT_NE(kept.find("first"), std::string::npos);
  EXPECT_EQ(NameOnDisk(), "third");
  // Damaging the main file once more proves that the backup still loads, not merely that it
  // contains the word. "third" was never backed up, so "first" comes back.
  WriteText(file(), "damaged again");
  EXPECT_EQ(NameOnDisk(), "first");
}

TEST_F(PreferenceStoreTest, UnusableFolderKeepsWorkingInMemory) {
  WriteText(fs::path(dir()) / "plain-file", "x");
  PreferenceStore store;
  // A path below a regular file cannot be created whatever the user's permissions are, so the test
  // also holds when run as root.
  EXPECT_FALSE(store.Open(dir() + "/plain-file/prefs"));
  EXPECT_FALSE(store.persistent());
  store.SetString("k", "v");
  store.FlushIfChanged();
  store.Save();
  EXPECT_EQ(store.GetString("k"), "v");
}

TEST_F(PreferenceStoreTest, FailingWritesAreLoggedOnceAndRetriedOnSave) {
  auto owned = std::make_unique<DyingFileSystem>();
  DyingFileSystem& disk = *owned;
  PreferenceStore store(std::move(owned));
  ASSERT_TRUE(store.Open(dir()));
  disk.failWrites = true;
  LogCapture log;
  // The five values differ, and the first one adds the key, so every frame is a change and earns
  // one attempt: 5 in total, not 10.
  for (int frame = 0; frame < 5; ++frame) {
    store.SetFloat("playTime", static_cast<float>(frame));
    store.FlushIfChanged();
    store.FlushIfChanged();  // no change since the failed attempt: no retry every frame
  }
  EXPECT_EQ(log.lines.size(), 1u);
  // Counted from `calls`, because refused writes do not raise `writes`.
  EXPECT_EQ(std::count(disk.calls.begin(), disk.calls.end(), "write prefs.json.tmp"), 5);
  EXPECT_FALSE(store.persistent());
  EXPECT_TRUE(store.hasUnsavedChanges());
  EXPECT_EQ(store.GetFloat("playTime"), 4.0f);

  disk.failWrites = false;
  // An explicit Save retries the pending data without a new change, unlike FlushIfChanged.
  store.Save();
  EXPECT_TRUE(store.persistent());
  EXPECT_FALSE(store.hasUnsavedChanges());
  PreferenceStore reread;
  ASSERT_TRUE(reread.Open(dir()));
  EXPECT_EQ(reread.GetFloat("playTime"), 4.0f);
}

// A thread-safe file system whose writes can be held at the start of
// WriteFile (as a slow fsync would hold them) and made to fail.
class GatedFileSystem final : public StoreFileSystem {
 public:
  // Takes effect at the next WriteFile, so it has to be called before the flush that should be
  // held.
  void Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  // Notifies under the lock: once the held write can go on, the store (and
  // this file system with it) may be destroyed, so nothing may touch it after.
  void Release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Read only after the gate opens, so a change made while a write is held still decides how that
  // write ends.
  void SetFailing(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
  }
  // Waits until `n` writes have started.
  void WaitForStarted(int n) {
    // The count runs over the whole life of this object. Tests with earlier writes must add to the
    // value of started().
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_ >= n; });
  }
  int started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }

  bool CreateFolders(const std::string& path) override { return real_.CreateFolders(path); }
  ReadResult ReadFile(const std::string& path) override { return real_.ReadFile(path); }
  // Announces its start, then waits at the gate. The lock is given up before the real write, so
  // the test thread can use the controls while the disk works.
  bool WriteFile(const std::string& path, std::string_view data) override {
    std::unique_lock lock(mutex_);
    ++started_;
    // notify_all, because one condition variable serves two kinds of waiter, for the start and for
    // the release; waking a single one could pick the wrong kind.
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    if (failing_) return false;
    lock.unlock();
    return real_.WriteFile(path, data);
  }
  // The remaining steps are passed through without a gate and touch none of the guarded state.
  bool SyncFile(const std::string& path) override { return real_.SyncFile(path); }
  bool RemoveFile(const std::string& path) override { return real_.RemoveFile(path); }
  bool LinkFile(const std::string& from, const std::string& to) override { return real_.LinkFile(from, to); }
  bool RenameFile(const std::string& from, const std::string& to) override { return real_.RenameFile(from, to); }
  bool SyncFolder(const std::string& path) override { return real_.SyncFolder(path); }

 private:
  // Guards the three fields below it; mutable so that started() can lock in a const method.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool failing_ = false;
  int started_ = 0;
  engine::PosixStoreFileSystem real_;
};

class BackgroundWriteTest : public PreferenceStoreTest {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<GatedFileSystem>();
    // Does not own the object: it dangles as soon as the store is destroyed, until SetUp runs
    // again.
    disk = owned.get();
    store = std::make_unique<PreferenceStore>(std::move(owned));
    store->SetBackgroundWrites(true);
    ASSERT_TRUE(store->Open(dir()));
  }
  // Takes the folder as a parameter because a store can move to another one. -1 stands for a
  // missing key, so tests store non-negative values.
  float OnDisk(const std::string& folder, const std::string& key) {
    PreferenceStore reread;
    EXPECT_TRUE(reread.Open(folder));
    return reread.GetFloat(key, -1.0f);
  }
  GatedFileSystem* disk = nullptr;
  // Members of the derived class are destroyed before those of the base, so the store's last save
  // ends before the temporary folder object goes away.
  std::unique_ptr<PreferenceStore> store;
};

TEST_F(BackgroundWriteTest, FlushReturnsBeforeTheWriteAndLandsAfterWaiting) {
  EXPECT_TRUE(store->backgroundWrites());
  disk->Hold();
  store->SetFloat("score", 1.0f);
  store->FlushIfChanged();  // would never return if it wrote on this thread
  // Makes sure the writer already holds the snapshot with 1, so the 2 set below cannot slip into
  // it.
  disk->WaitForStarted(1);
  EXPECT_TRUE(store->hasUnsavedChanges());
  EXPECT_EQ(store->GetFloat("score"), 1.0f);  // the entries stay usable meanwhile
  store->SetFloat("score", 2.0f);
  disk->Release();
  store->WaitForWrites();
  EXPECT_TRUE(store->hasUnsavedChanges());  // 2 was never flushed
  EXPECT_TRUE(store->persistent());
  EXPECT_EQ(OnDisk(dir(), "score"), 1.0f);

  store->FlushIfChanged();
  store->SetBackgroundWrites(false);  // waits for the queued write
  EXPECT_FALSE(store->hasUnsavedChanges());
  EXPECT_EQ(OnDisk(dir(), "score"), 2.0f);
  // One write for each flush; switching background writing off added none.
  EXPECT_EQ(disk->started(), 2);
}

TEST_F(BackgroundWriteTest, RapidChangesCoalesceIntoTheNewestSnapshot) {
  // Keeps the writer busy with frame 0, so the later flushes have to queue up.
  disk->Hold();
  store->SetFloat("frame", 0.0f);
  store->FlushIfChanged();
  disk->WaitForStarted(1);
  for (int frame = 1; frame <= 50; ++frame) {  // each replaces the queued one
    store->SetFloat("frame", static_cast<float>(frame));
    store->FlushIfChanged();
  }
  disk->Release();
  store->WaitForWrites();
  // The held write of frame 0 and one for frame 50; frames 1 to 49 were replaced in the queue
  // before they started.
  EXPECT_EQ(disk->started(), 2);
  EXPECT_FALSE(store->hasUnsavedChanges());
  EXPECT_EQ(OnDisk(dir(), "frame"), 50.0f);
}

TEST_F(BackgroundWriteTest, FailedWriteIsReportedOnceAndRetriedOnTheNextChangeOrSave) {
  LogCapture log;
  disk->SetFailing(true);
  for (int frame = 0; frame < 3; ++frame) {
    store->SetFloat("playTime", static_cast<float>(frame));
    store->FlushIfChanged();
    // The result of the attempt must be known before the second flush; otherwise that flush would
    // not test the rule against retrying.
    store->WaitForWrites();
    store->FlushIfChanged();  // no change since the failed attempt: no retry
  }
  EXPECT_EQ(disk->started(), 3);
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_FALSE(store->persistent());
  EXPECT_TRUE(store->hasUnsavedChanges());

  disk->SetFailing(false);
  store->FlushIfChanged();
  store->WaitForWrites();
  // The disk recovering does not by itself trigger a retry.
  EXPECT_EQ(disk->started(), 3);  // still waiting for a change
  // Returns only after its write has finished, even in background mode, so the checks below need
  // no wait.
  store->Save();                  // or a Save
  EXPECT_EQ(disk->started(), 4);
  EXPECT_TRUE(store->persistent());
  EXPECT_FALSE(store->hasUnsavedChanges());
  EXPECT_EQ(OnDisk(dir(), "playTime"), 2.0f);

  disk->SetFailing(true);  // and the next change retries in the background
  store->SetFloat("playTime", 9.0f);
  store->FlushIfChanged();
  store->WaitForWrites();
  EXPECT_FALSE(store->persistent());
  // The successful Save reset the once-only reporting, so this failure gets its own line.
  EXPECT_EQ(log.lines.size(), 2u);  // a new failure after a success is news
  disk->SetFailing(false);
  store->SetFloat("playTime", 10.0f);
  store->FlushIfChanged();
  store->WaitForWrites();
  EXPECT_TRUE(store->persistent());
  EXPECT_FALSE(store->hasUnsavedChanges());
  EXPECT_EQ(OnDisk(dir(), "playTime"), 10.0f);
}

// Leaving a folder (destruction, or Open elsewhere) while a write is held
// and a newer one is queued: everything reaches the folder it belongs to.
TEST_F(BackgroundWriteTest, LeavingWithAWriteInFlightLosesNothing) {
  // `leave` receives the owning pointer itself, so that one of the endings can destroy the store.
  struct Ending {
    const char* name;
    std::function<void(std::unique_ptr<PreferenceStore>&, const std::string&)> leave;
  };
  const Ending endings[] = {
      {"destroyed", [](std::unique_ptr<PreferenceStore>& s, const std::string&) { s.reset(); }},
      {"saved", [](std::unique_ptr<PreferenceStore>& s, const std::string&) { s->Save(); }},
      {"opened elsewhere",
       [](std::unique_ptr<PreferenceStore>& s, const std::string& other) { ASSERT_TRUE(s->Open(other)); }},
  };
  int round = 0;
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    // The "destroyed" round leaves no store, so a new one is built, with a new file system whose
    // count starts at zero.
    if (!store) SetUp();
    const std::string other = dir() + "/elsewhere" + std::to_string(round);
    // `round` rises here, after the folder name has used its old value: the first round has
    // elsewhere0 and base 10. Distinct bases keep values left by an earlier round from passing.
    const float base = static_cast<float>(10 * ++round);
    const int before = disk->started();
    disk->Hold();
    store->SetFloat("a", base + 1.0f);
    store->FlushIfChanged();
    disk->WaitForStarted(before + 1);
    store->SetFloat("a", base + 2.0f);
    store->FlushIfChanged();            // queued behind the held write
    store->SetFloat("b", base + 3.0f);  // not even flushed
    // The release must come from another thread, since `leave` blocks this one until the held
    // write is done; releasing after it would deadlock.
    std::thread releaser([this] {
      // The result does not depend on the delay; it only makes it likely that the store is already
      // waiting.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the store start waiting
      disk->Release();
    });
    ending.leave(store, other);
    releaser.join();
    // In the first round 11 is in flight, 12 is queued and b = 13 is only in memory. The original
    // folder must end with a = 12 and b = 13, even when the store has opened another one.
    EXPECT_EQ(OnDisk(dir(), "a"), base + 2.0f);
    EXPECT_EQ(OnDisk(dir(), "b"), base + 3.0f);
    if (store) {
      EXPECT_FALSE(store->hasUnsavedChanges());
    }
  }
}

// Many frames of changes with reads, saves and waits in between, for the
// sanitizers (build with -fsanitize=thread to check the locking).
TEST_F(BackgroundWriteTest, ManyFramesOfChangesEndOnDiskIntact) {
  for (int frame = 0; frame < 400; ++frame) {
    // Seven keys are reused in turn, so frame 9 overwrites what frame 2 stored under k2.
    store->SetFloat("k" + std::to_string(frame % 7), static_cast<float>(frame));
    // Deletes the key that the next frame sets again, so only a deletion in the last frame lasts:
    // frame 399 removes k1.
    if (frame % 3 == 0) store->DeleteKey("k" + std::to_string((frame + 1) % 7));
    store->FlushIfChanged();
    EXPECT_TRUE(store->persistent());
    (void)store->hasUnsavedChanges();
    if (frame % 97 == 0) store->Save();
    if (frame % 131 == 0) store->WaitForWrites();
  }
  // Taken from memory before the store goes. A deleted key reads as -1 here and in OnDisk, so k1
  // is compared as missing on both sides.
  std::vector<std::pair<std::string, float>> expected;
  for (int k = 0; k < 7; ++k) {
    const std::string key = "k" + std::to_string(k);
    expected.emplace_back(key, store->GetFloat(key, -1.0f));
  }
  // Destruction writes whatever is still pending and ends the background work, so the files are
  // final when they are read back.
  store.reset();
  for (const auto& [key, value] : expected) EXPECT_EQ(OnDisk(dir(), key), value) << key;
}

}  // namespace
