// The PostgreSQL store on a cluster of the test's own: migrations (also by
// several instances starting at once), the ten-best rule when instances
// upload for one user at the same time, and a database that goes away and
// comes back under a store that stays open.
#include <gtest/gtest.h>

#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <thread>

#include "server/store/PostgresMigrations.h"
#include "server/store/PostgresStore.h"
#include "tests/support/PostgresServer.h"

namespace server {
namespace {

using testsupport::PostgresServer;

// Drives PostgresStore directly, without a server in front, on a PostgreSQL cluster that SetUp
// starts afresh for each test. Options builds the settings for that cluster, and Open turns them
// into a store or fails the test and returns null, so callers check the pointer before using it.
// Several instances are imitated by opening more than one store on the same cluster, each with its
// own pool. Some tests also use a plain connection beside the store, to change the database or to
// hold a lock in it.
class PostgresStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(postgres.Start()) << postgres.log(); }

  PostgresStoreOptions Options(int timeoutMs = 5000) const {
    PostgresStoreOptions options;
    options.pool.conninfo = postgres.conninfo();
    options.pool.password = testsupport::ReadText(postgres.passwordFile());
    // Drops the newlines at the end of the file, which are not part of the password. For a file of
    // nothing but newlines, find_last_not_of gives npos, adding 1 wraps to 0, and the whole string
    // is erased.
    options.pool.password.erase(options.pool.password.find_last_not_of('\n') + 1);
    // The upload test runs eight threads on each store, so with four connections some of them have
    // to wait for one to come free.
    options.pool.size = 4;
    options.pool.timeoutMs = timeoutMs;
    options.pool.acquireTimeoutMs = timeoutMs;
    return options;
  }
  std::unique_ptr<PostgresStore> Open() const {
    auto store = PostgresStore::Open(Options());
    EXPECT_TRUE(store) << store.error();
    return store ? std::move(store).value() : nullptr;
  }

  PostgresServer postgres;
};

// Four threads open a store on an empty cluster at once, and each must succeed whichever of them
// does the migrating. Afterwards the schema version is raised by hand to show that Open refuses a
// schema it does not know.
TEST_F(PostgresStoreTest, InstancesStartingTogetherMigrateOnceAndANewerDatabaseIsRefused) {
  std::vector<std::thread> starters;
  // Atomic, because the four threads count their successes without a lock.
  std::atomic<int> opened{0};
  for (int i = 0; i < 4; ++i) {
    starters.emplace_back([&] {
      if (PostgresStore::Open(Options())) ++opened;
    });
  }
  for (auto& t : starters) t.join();
  EXPECT_EQ(opened.load(), 4);

  pqxx::connection conn(postgres.FullConninfo());
  EXPECT_EQ(pg::SchemaVersion(conn), pg::LatestSchemaVersion());
  auto store = Open();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetUserName("tabbycat", "", 1000));
  EXPECT_TRUE(store->FindUserScores("TABBYCAT").value().found) << "names ignore letter case";

  // A nontransaction commits each statement at once, so the next Open already sees version 99.
  pqxx::nontransaction(conn).exec("UPDATE schema_version SET version = 99");
  auto newer = PostgresStore::Open(Options());
  ASSERT_FALSE(newer);
  EXPECT_NE(newer.error().find("newer"), std::string::npos) << newer.error();
}

// Two instances (two pools), eight uploads each at once for the same user:
// the user keeps exactly the ten best, the answers say which, and the
// standing of the last change holds the same ten.
TEST_F(PostgresStoreTest, TheTenBestStayTenWhenInstancesUploadForOneUserAtOnce) {
  auto first = Open();
  auto second = Open();
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->SetUserName("busycat1", "", 0));
  std::vector<std::thread> uploads;
  std::atomic<int> kept{0};
  std::mutex mutex;
  std::vector<UserStanding> standings;
  for (int i = 0; i < 16; ++i) {
    uploads.emplace_back([&, i] {
      // Odd numbers go to the first store and even ones to the second, so neighbouring scores
      // compete across the two pools.
      PostgresStore& store = i % 2 ? *first : *second;
      // The scores run from 100 to 250 in steps of 10. The ten highest start at i = 6, which gives
      // 160.
      auto r = store.SubmitScore("busycat1", 100 + i * 10, 1000 + i);
      ASSERT_TRUE(r) << r.error();
      if (r.value().outcome == ScoreOutcome::kKept) {
        ++kept;
        // The vector is shared by the upload threads, so each push needs the lock.
        std::lock_guard lock(mutex);
        standings.push_back(r.value().change.standings.at(0));
      }
    });
  }
  for (auto& t : uploads) t.join();
  auto scores = first->FindUserScores("busycat1").value().kept;
  std::sort(scores.begin(), scores.end(), std::greater<>());
  ASSERT_EQ(scores.size(), 10u);
  EXPECT_EQ(scores.front(), 250);
  EXPECT_EQ(scores.back(), 160) << "the ten highest of the sixteen";
  // Each of the final ten was kept when it arrived. A lower score that came early was kept too and
  // pushed out later, so the count can be more than 10.
  EXPECT_GE(kept.load(), 10);
  // The threads push in no fixed order, so the last element need not be the newest; the highest
  // version decides.
  const auto newest = std::max_element(standings.begin(), standings.end(),
                                       [](const UserStanding& a, const UserStanding& b) { return a.version < b.version; });
  ASSERT_NE(newest, standings.end());
  std::vector<double> inStanding;
  for (const KeptScore& s : newest->scores) inStanding.push_back(s.score);
  // The vectors are compared in order and scores was sorted downwards, so the standing must list
  // its scores from highest to lowest as well.
  EXPECT_EQ(inStanding, scores) << "the newest standing is the final state";
}

TEST_F(PostgresStoreTest, ADatabaseThatGoesAwayFailsEachCallAndIsUsedAgainWhenBack) {
  // A shorter timeout than the usual 5000 ms keeps the calls made during the outage from holding
  // up the test.
  PostgresStoreOptions options = Options(2000);
  auto opened = PostgresStore::Open(options);
  ASSERT_TRUE(opened) << opened.error();
  auto store = std::move(opened).value();
  ASSERT_TRUE(store->SetUserName("awaycat1", "", 0));

  ASSERT_TRUE(postgres.Stop());
  EXPECT_FALSE(store->SubmitScore("awaycat1", 10, 1)) << "pooled connections are gone, new ones refused";
  EXPECT_FALSE(store->FindUserScores("awaycat1"));
  EXPECT_FALSE(store->SetUserName("awaycat2", "", 2));

  ASSERT_TRUE(postgres.Start()) << postgres.log();
  // This is the same store object as before the outage: it has to replace its dead connections by
  // itself, without being opened again.
  auto back = store->SubmitScore("awaycat1", 10, 3);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back.value().outcome, ScoreOutcome::kKept);
  EXPECT_EQ(store->FindUserScores("awaycat1").value().kept, std::vector<double>{10});
  EXPECT_FALSE(store->FindUserScores("awaycat2").value().found) << "the failed call changed nothing";
}

// The retention job of several instances: while one holds its lock, the
// others skip the run and change nothing.
TEST_F(PostgresStoreTest, OneInstanceAtATimeRunsTheRetentionJob) {
  auto store = Open();
  ASSERT_TRUE(store);
  TreatCode code{"AbCdEfGh2345", 10, 5, 0, 0, 100 * kMillisPerDay};
  ASSERT_TRUE(store->CreateTreatCode(code));
  // Redeemed without a name, so the client address is stored, at time 1000.
  ASSERT_EQ(store->RedeemTreatCode(code.code, "", "127.0.0.1", 1000).value().outcome, TreatOutcome::kGranted);

  pqxx::connection other(postgres.FullConninfo());
  pqxx::work holding(other);
  // The lock number must be the one PurgeExpired takes; with another number the run below would
  // not be skipped. The lock lasts until the transaction ends.
  holding.exec("SELECT pg_advisory_xact_lock(7201909)");
  auto skipped = store->PurgeExpired(2000, 2000);
  ASSERT_TRUE(skipped) << skipped.error();
  // Finding the lock taken is no error: the call succeeds and reports that it did not run.
  EXPECT_FALSE(skipped.value().ran);
  // The commit ends the transaction and so releases the lock.
  holding.commit();

  auto ran = store->PurgeExpired(2000, 2000);
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_TRUE(ran.value().ran);
  // The redemption at 1000 is older than the limit of 2000. That it is cleared only now shows that
  // the skipped run left it alone.
  EXPECT_EQ(ran.value().addressesCleared, 1);
}

}  // namespace
}  // namespace server
