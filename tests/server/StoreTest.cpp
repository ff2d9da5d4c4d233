// The SQLite store: migrations, storage trouble as an error with nothing
// changed, and the rank index kept in step by the changes each commit
// reports (checked against a fresh load from the store).
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <map>
#include <random>
#include <thread>

#include "server/rank/MemoryRankIndex.h"
#include "server/store/Migrations.h"
#include "server/store/SqliteStore.h"

namespace server {
namespace {

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() {
    // mkdtemp replaces the six X in place, so it needs a writable string, and it returns a pointer
    // into that string; dir_ keeps its own copy.
    std::string pattern = (std::filesystem::temp_directory_path() / "lunadrift-store-test-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~StoreTest() override { std::filesystem::remove_all(dir_); }

  // A failed open is recorded as a test failure and gives null, so callers assert the result
  // before using it.
  std::unique_ptr<SqliteStore> Open(int busyTimeoutMs = 2000) {
    auto store = SqliteStore::Open({dir_ / "scores.db", busyTimeoutMs, StoreRules{}});
    EXPECT_TRUE(store) << store.error();
    return store ? std::move(store).value() : nullptr;
  }

  std::filesystem::path dir_;
};

std::vector<std::pair<std::string, double>> Board(RankIndex& index) {
  std::vector<std::pair<std::string, double>> rows;
  for (std::int64_t offset = 0;; offset += 10) {
    // Calls value() without a check, since the in-memory indexes used here are expected to answer.
    // Ends at the first page with fewer than ten rows.
    auto page = index.Page(offset, 10).value();
    for (auto& r : page.rows) rows.emplace_back(r.username, r.score);
    if (page.rows.size() < 10) break;
  }
  return rows;
}

TEST_F(StoreTest, AccountKeysAreMadeWithTheNameKeptThroughARenameAndSignaturesClaimedOnce) {
  auto store = Open();
  ASSERT_TRUE(store);
  const auto made = store->SetUserName("tabbycat", "", 1000);
  ASSERT_TRUE(made);
  ASSERT_EQ(made.value().outcome, NameOutcome::kCreated);
  const std::string key = made.value().accountKey;
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(store->FindAccountKey("TABBYCAT").value(), key);
  EXPECT_NE(store->SetUserName("calico77", "", 1000).value().accountKey, key);
  const auto renamed = store->SetUserName("tabbycat2", "tabbycat", 1000);
  ASSERT_EQ(renamed.value().outcome, NameOutcome::kRenamed);
  EXPECT_EQ(renamed.value().accountKey, "") << "only a new account's key is handed out";
  EXPECT_EQ(store->FindAccountKey("tabbycat2").value(), key);
  EXPECT_EQ(store->FindAccountKey("tabbycat").value(), std::nullopt);
  EXPECT_EQ(store->SetAccountKey("tabbycat2", std::string(64, 'd')).value(), AdminOutcome::kDone);
  EXPECT_EQ(store->FindAccountKey("tabbycat2").value(), std::string(64, 'd'));
  EXPECT_EQ(store->SetAccountKey("nobody12", std::string(64, 'd')).value(), AdminOutcome::kUnknownUser);

  // A token is held until it expires, then may be claimed again.
  EXPECT_TRUE(store->ClaimSignature("tabbycat2 5 ab", 0, 100).value());
  EXPECT_FALSE(store->ClaimSignature("tabbycat2 5 ab", 99, 200).value());
  EXPECT_TRUE(store->ClaimSignature("tabbycat2 6 ab", 99, 200).value());
  EXPECT_TRUE(store->ClaimSignature("tabbycat2 5 ab", 100, 300).value());
}

TEST_F(StoreTest, FreshDatabaseIsMigratedAndANewerOneRefused) {
  {
    auto store = Open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->SetUserName("tabbycat", "", 1000));
  }
  // A plain connection beside the store, opened after the block above has closed it, to see what
  // was really written to the file.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "scores.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), sqlite::LatestSchemaVersion());
  sqlite3_finalize(stmt);
  sqlite3_stmt* mode = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  // WAL mode is recorded in the database file itself, so this connection sees the mode the store
  // chose.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  sqlite3_finalize(mode);

  // Reopening keeps the data and applies nothing twice.
  {
    auto store = Open();
    ASSERT_TRUE(store);
    // Found in another case than it was created with.
    EXPECT_TRUE(store->FindUserScores("TABBYCAT").value().found);
  }
  // A database from a newer server is refused, not damaged.
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  auto newer = SqliteStore::Open({dir_ / "scores.db", 100, StoreRules{}});
  ASSERT_FALSE(newer);
  EXPECT_NE(newer.error().find("newer"), std::string::npos) << newer.error();
}

TEST_F(StoreTest, LockedDatabaseFailsTheChangeAndKeepsNothingHalfDone) {
  // Waits 50 ms for a lock instead of the default 2000, so the refused change below fails quickly.
  auto store = Open(50);
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetUserName("tabbycat", "", 1000));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "scores.db").c_str(), &other), SQLITE_OK);
  // Holds the write lock until the rollback. In WAL mode this keeps out writers, not readers.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto locked = store->SubmitScore("tabbycat", 1500, 2000);
  EXPECT_FALSE(locked);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(store->FindUserScores("tabbycat").value().kept.empty());
  // The same score again, now without the lock: it is kept as a first upload would be, so the
  // failed try left no trace.
  auto after = store->SubmitScore("tabbycat", 1500, 3000);
  ASSERT_TRUE(after);
  EXPECT_EQ(after.value().outcome, ScoreOutcome::kKept);
}

TEST_F(StoreTest, UnopenableDatabaseIsAnError) {
  // SQLite creates a missing file but not a missing folder.
  auto store = SqliteStore::Open({dir_ / "no-such-folder" / "scores.db", 100, StoreRules{}});
  EXPECT_FALSE(store);
}

// A load lists the kept scores of users not banned, in leaderboard order
// (equal scores and times by entry), and the names of those users only.
TEST_F(StoreTest, ALoadListsTheBoardOfUsersNotBannedInOrder) {
  auto store = Open();
  ASSERT_TRUE(store);
  for (const char* n : {"tabbycat", "calico77", "gingerpaws", "noscores1"}) ASSERT_TRUE(store->SetUserName(n, "", 0));
  ASSERT_TRUE(store->SubmitScore("calico77", 50, 2000));
  ASSERT_TRUE(store->SubmitScore("tabbycat", 50, 2000));
  ASSERT_TRUE(store->SubmitScore("tabbycat", 70, 3000));
  ASSERT_TRUE(store->SubmitScore("calico77", 50, 1000));
  ASSERT_TRUE(store->SubmitScore("gingerpaws", 90, 1000));
  ASSERT_EQ(store->SetBanned("gingerpaws", true).value(), AdminOutcome::kDone);
  const LeaderboardSnapshot snapshot = store->LoadLeaderboard().value();
  std::vector<std::string> rows;
  std::map<UserId, std::string> names(snapshot.names.begin(), snapshot.names.end());
  for (const KeptScore& s : snapshot.scores) {
    rows.push_back(names[s.user] + " " + std::to_string(static_cast<int>(s.score)) + " " + std::to_string(s.reachedMs));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"tabbycat 70 3000", "calico77 50 1000", "calico77 50 2000",
                                            "tabbycat 50 2000"}));
  EXPECT_EQ(snapshot.names.size(), 2u) << "no banned user, no user without scores";
  EXPECT_LT(snapshot.scores[2].id, snapshot.scores[3].id);

  // A user id far beyond the number of users (a database edited by hand)
  // is found all the same.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "scores.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO users(id, name, created_ms) VALUES (4000000000, 'farcat99', 0)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  ASSERT_TRUE(store->SubmitScore("farcat99", 60, 500));
  const LeaderboardSnapshot far = store->LoadLeaderboard().value();
  ASSERT_EQ(far.scores.size(), 5u);
  EXPECT_EQ(far.scores[1].user, 4000000000);
  EXPECT_EQ(far.names.size(), 3u);
}

// Random scores, renames, exports and merging imports: after each, the index
// that followed the reported changes shows what a fresh load shows.
TEST_F(StoreTest, ReportedChangesKeepTheRankIndexInStep) {
  auto store = Open();
  ASSERT_TRUE(store);
  MemoryRankIndex followed;
  ASSERT_TRUE(followed.Load({}));
  std::mt19937 rng(7);
  const std::vector<std::string> names = {"tabbycat", "calico77", "gingerpaws", "mainecoon", "siamese01"};
  for (const auto& n : names) ASSERT_TRUE(followed.Apply(store->SetUserName(n, "", 0).value().change));
  std::vector<std::string> current = names;
  Millis now = 1000;
  for (int step = 0; step < 400; ++step) {
    // One hour a step, so 400 steps span more than 16 days: some renames fall within the 7 days
    // and are refused, others go through.
    now += 3'600'000;
    const std::string& who = current[rng() % current.size()];
    switch (rng() % 8) {
      case 0: {  // rename (allowed every 7 days)
        const std::string fresh = "renamed" + std::to_string(step);
        auto r = store->SetUserName(fresh, who, now).value();
        // Applied whatever the outcome, so the change reported by a refused rename must leave the
        // index right as well.
        ASSERT_TRUE(followed.Apply(r.change));
        // The list has to follow the rename, or later steps would use a name that is gone. `who`
        // refers into this list and reads as the new name from here on.
        if (r.outcome == NameOutcome::kRenamed) *std::find(current.begin(), current.end(), who) = fresh;
        break;
      }
      case 1: {  // export, then import it from another account (a merge)
        const std::string& other = current[rng() % current.size()];
        std::string code;
        // The callback hands the code to the store and keeps it for the import below. The step
        // makes it unique: step 12 gives C100012xxxxx.
        auto e = store->StoreExport(who, BackupRecord{"1.0"}, [&] { return code = "C" + std::to_string(100000 + step) + "xxxxx"; },
                                    now);
        // Leaves the switch only; the comparison below still runs for this step.
        if (e.value() != ExportOutcome::kStored) break;
        auto imported = store->ImportBackup(who, other, code, now).value();
        EXPECT_EQ(imported.outcome, ImportOutcome::kImported);
        ASSERT_TRUE(followed.Apply(imported.change));
        break;
      }
      default:
        // Fifty possible scores, 0 to 490, so equal scores are common and their order gets tested.
        ASSERT_TRUE(followed.Apply(store->SubmitScore(who, static_cast<double>(rng() % 50) * 10, now).value().change));
    }
    // Compares at steps 0, 25 and so on to 375, and after the last step. A wrong change shows up
    // within 25 steps of its cause if the board still differs by then.
    if (step % 25 == 0 || step == 399) {
      MemoryRankIndex loaded;
      ASSERT_TRUE(loaded.Load(store->LoadLeaderboard().value()));
      ASSERT_EQ(Board(followed), Board(loaded)) << "step " << step;
    }
  }
  // Merging two accounts must not leave a user with more than ten kept scores.
  for (const auto& n : current) EXPECT_LE(store->FindUserScores(n).value().kept.size(), 10u);
}

// A load that runs beside the writer (held just after its read began):
// reads answer "rank index loading", and every change shows once afterwards,
// whether its commit came before the read (the load saw it; its apply comes
// during the load) or after. Users without a score when the read began get
// their names from their first score, uploaded or merged in.
TEST_F(StoreTest, ChangesDuringALoadAreInTheIndexOnce) {
  auto store = Open();
  ASSERT_TRUE(store);
  std::vector<std::string> names;
  for (int u = 0; u < 30; ++u) {
    names.push_back("cat" + std::to_string(1000 + u));
    ASSERT_TRUE(store->SetUserName(names.back(), "", 0));
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(store->SubmitScore(names.back(), (u * 7 + k * 13) % 50 * 10, 1000 + k));
  }
  for (const char* n : {"newcomer1", "newcomer2", "merged01"}) ASSERT_TRUE(store->SetUserName(n, "", 0));
  ASSERT_TRUE(store->SubmitScore("merged01", 420, 2000));
  std::string code;
  ASSERT_EQ(store->StoreExport("newcomer2", BackupRecord{"1.0"}, [&] { return code = "C100001xxxxx"; }, 3000).value(),
            ExportOutcome::kStored);
  // Committed before the load; applied only while it runs.
  std::vector<LeaderboardChange> early;
  for (int i = 0; i < 12; ++i) early.push_back(store->SubmitScore(names[i], 600 + i, 4000).value().change);
  early.push_back(store->SetUserName("renamed1", names[0], 4000).value().change);

  MemoryRankIndex index;
  std::promise<void> reading;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  MemoryRankIndex::LoadHooks hooks;
  hooks.progress = [&](std::int64_t read) {
    if (read == 1) {
      reading.set_value();
      released.wait();
    }
    return true;
  };
  engine::Result<std::int64_t> loaded = engine::Result<std::int64_t>::Error("not run");
  std::thread loader([&] { loaded = index.LoadFrom(*store, hooks); });
  reading.get_future().wait();
  EXPECT_EQ(index.Count().error(), MemoryRankIndex::kLoading);
  EXPECT_FALSE(index.Page(0, 10));
  EXPECT_FALSE(index.Loaded());
  for (const LeaderboardChange& c : early) ASSERT_TRUE(index.Apply(c));
  // Committed after the read began.
  for (int i = 8; i < 20; ++i) ASSERT_TRUE(index.Apply(store->SubmitScore(names[i], 700 + i, 5000).value().change));
  ASSERT_TRUE(index.Apply(store->SubmitScore("newcomer1", 480, 5000).value().change));
  ASSERT_TRUE(index.Apply(store->SetUserName("renamed2", names[5], 5000).value().change));
  ASSERT_TRUE(index.Apply(store->ImportBackup("newcomer2", "merged01", code, 5000).value().change));
  release.set_value();
  loader.join();
  ASSERT_TRUE(loaded) << loaded.error();

  MemoryRankIndex fresh;
  ASSERT_TRUE(fresh.Load(store->LoadLeaderboard().value()));
  EXPECT_EQ(index.Count().value(), fresh.Count().value());
  const auto board = Board(index);
  EXPECT_EQ(board, Board(fresh));
  for (const char* n : {"renamed1", "renamed2", "newcomer1", "newcomer2"}) {
    EXPECT_TRUE(std::any_of(board.begin(), board.end(), [&](const auto& row) { return row.first == n; })) << n;
  }
}

}  // namespace
}  // namespace server
