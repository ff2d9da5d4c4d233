// Group commit: the changes queued on the writer share one transaction and
// one sync. A change that fails or is refused leaves the others of its group
// in; nothing of a group is seen or answered before its commit; a failed
// commit answers every change of the group as failed and keeps none.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <pqxx/pqxx>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <map>
#include <mutex>

#include "protocol/AccountSig.h"
#include "protocol/Endpoints.h"
#include "protocol/TextForms.h"
#include "server/Writers.h"
#include "server/endpoints/Endpoint.h"
#include "server/rank/MemoryRankIndex.h"
#include "server/store/CommitGroup.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"
#include "server/telemetry/Metrics.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PostgresServer.h"

namespace server {
namespace {

using protocol::Endpoint;

enum class Kind { kSqlite, kPostgres };

// Statements a test adds to the schema to make one change fail: a score of
// "victim" is refused when inserted; an export of "victim" fails on its
// second statement (the first, its row in exports, must be undone with it);
// a score of 666 leaves a reference to no user that the commit itself
// refuses (a deferred foreign key).
constexpr const char* kSqliteFaults = R"sql(
CREATE TRIGGER refuse_victim_score BEFORE INSERT ON scores
  WHEN NEW.user_id = (SELECT id FROM users WHERE name = 'victim')
  BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;
CREATE TRIGGER refuse_victim_export BEFORE UPDATE OF last_export_ms ON users WHEN NEW.name = 'victim'
  BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;
CREATE TABLE doom(user_id INTEGER REFERENCES users(id) DEFERRABLE INITIALLY DEFERRED);
CREATE TRIGGER doom_at_commit AFTER INSERT ON scores WHEN NEW.score = 666
  BEGIN INSERT INTO doom VALUES (-1); END;
)sql";
constexpr const char* kPostgresFaults = R"sql(
CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$ LANGUAGE plpgsql;
CREATE TRIGGER refuse_victim_score BEFORE INSERT ON scores FOR EACH ROW
  WHEN (NEW.user_id = 4) EXECUTE FUNCTION refuse();
CREATE TRIGGER refuse_victim_export BEFORE UPDATE OF last_export_ms ON users FOR EACH ROW
  WHEN (NEW.name = 'victim') EXECUTE FUNCTION refuse();
CREATE TABLE doom(user_id BIGINT REFERENCES users(id) DEFERRABLE INITIALLY DEFERRED);
CREATE FUNCTION doom() RETURNS trigger AS $$ BEGIN INSERT INTO doom VALUES (-1); RETURN NEW; END $$ LANGUAGE plpgsql;
CREATE TRIGGER doom_at_commit AFTER INSERT ON scores FOR EACH ROW WHEN (NEW.score = 666) EXECUTE FUNCTION doom();
)sql";

class GroupCommitTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "lunadrift-group-test-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    if (GetParam() == Kind::kSqlite) {
      auto opened = SqliteStore::Open({dir_ / "scores.db", 2000, StoreRules{}});
      ASSERT_TRUE(opened) << opened.error();
      store_ = std::move(opened).value();
    } else {
      postgres_ = std::make_unique<testsupport::PostgresServer>(testsupport::PostgresServer::Options{});
      ASSERT_TRUE(postgres_->Start()) << postgres_->log();
      PostgresStoreOptions options;
      options.pool.conninfo = postgres_->conninfo();
      options.pool.password = testsupport::ReadText(postgres_->passwordFile());
      options.pool.password.erase(options.pool.password.find_last_not_of('\n') + 1);
      options.pool.size = 4;
      auto opened = PostgresStore::Open(options);
      ASSERT_TRUE(opened) << opened.error();
      store_ = std::move(opened).value();
    }
    // The victim is the fourth user (its id in the PostgreSQL trigger).
    for (const char* name : {"alicecat", "bobcat", "carolcat", "victim"}) {
      const auto made = store_->SetUserName(name, "", 0);
      ASSERT_EQ(made.value().outcome, NameOutcome::kCreated);
      keys_[name] = made.value().accountKey;
    }
    if (GetParam() == Kind::kSqlite) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((dir_ / "scores.db").c_str(), &db), SQLITE_OK);
      char* error = nullptr;
      EXPECT_EQ(sqlite3_exec(db, kSqliteFaults, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
      sqlite3_free(error);
      sqlite3_close(db);
    } else {
      pqxx::connection conn(postgres_->FullConninfo());
      pqxx::nontransaction(conn).exec(kPostgresFaults);
    }
  }
  std::map<std::string, std::string> keys_;  // each user's account key
  std::int64_t signedCount_ = 0;

  void TearDown() override {
    store_.reset();
    postgres_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::vector<double> Kept(const std::string& name) { return store_->FindUserScores(name).value().kept; }

  std::filesystem::path dir_;
  std::unique_ptr<testsupport::PostgresServer> postgres_;
  std::unique_ptr<Store> store_;
};

INSTANTIATE_TEST_SUITE_P(Stores, GroupCommitTest, ::testing::Values(Kind::kSqlite, Kind::kPostgres),
                         [](const auto& p) { return p.param == Kind::kSqlite ? "Sqlite" : "Postgres"; });

TEST_P(GroupCommitTest, AChangeThatFailsOrIsRefusedLeavesTheOthersOfItsGroup) {
  const auto exportCode = [] { return std::string("ABCDEFGHJKLM"); };
  const int before = static_cast<int>(ops::Metrics::Get().GroupSizes().Sum());
  store_->BeginGroup();
  EXPECT_EQ(store_->SubmitScore("alicecat", 100, 1).value().outcome, ScoreOutcome::kKept);
  EXPECT_EQ(store_->SetUserName("alicecat", "bobcat", 2).value().outcome, NameOutcome::kTaken);
  const auto failed = store_->StoreExport("victim", BackupRecord{"1.0"}, exportCode, 3);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("refused by the test"), std::string::npos) << failed.error();
  EXPECT_EQ(store_->SubmitScore("carolcat", 50, 4).value().outcome, ScoreOutcome::kKept);
  // Another connection sees none of it before the commit.
  EXPECT_TRUE(Kept("alicecat").empty());
  const auto committed = store_->EndGroup();
  ASSERT_TRUE(committed) << committed.error();
  EXPECT_EQ(committed.value().changes, 3);
  EXPECT_EQ(static_cast<int>(ops::Metrics::Get().GroupSizes().Sum()) - before, 3);

  EXPECT_EQ(Kept("alicecat"), std::vector<double>{100});
  EXPECT_EQ(Kept("carolcat"), std::vector<double>{50});
  EXPECT_TRUE(store_->FindUserScores("bobcat").value().found);
  // The failed export's first statement went with it: the code is free.
  const auto again = store_->StoreExport("alicecat", BackupRecord{"1.0"}, exportCode, 5);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again.value(), ExportOutcome::kStored);
}

TEST_P(GroupCommitTest, AFailedCommitKeepsNoneOfItsGroupAndTheNextGroupCommits) {
  store_->BeginGroup();
  EXPECT_TRUE(store_->SubmitScore("alicecat", 100, 1));
  EXPECT_TRUE(store_->SubmitScore("bobcat", 666, 2));  // refused only by the commit
  EXPECT_TRUE(store_->SetUserName("davecat", "", 3));
  const auto committed = store_->EndGroup();
  ASSERT_FALSE(committed);
  EXPECT_NE(committed.error().find("commit"), std::string::npos) << committed.error();
  EXPECT_TRUE(Kept("alicecat").empty());
  EXPECT_TRUE(Kept("bobcat").empty());
  EXPECT_FALSE(store_->FindUserScores("davecat").value().found);

  store_->BeginGroup();
  EXPECT_TRUE(store_->SubmitScore("alicecat", 101, 4));
  ASSERT_TRUE(store_->EndGroup());
  EXPECT_EQ(Kept("alicecat"), std::vector<double>{101});
  EXPECT_TRUE(store_->Health().writable);
}

// The endpoints on the writer threads: jobs queued while the writer is busy
// run as one group; each is answered once, after its commit, and the rank
// index follows only what was committed.
class GroupedEndpointsTest : public GroupCommitTest {
 protected:
  GroupedEndpointsTest() = default;
  void SetUp() override { GroupCommitTest::SetUp(); }

 protected:
  struct Sent {
    Endpoint endpoint;
    std::map<std::string, std::string> fields;
  };
  struct Outcome {
    int answers = 0;
    std::string body;
    bool durable = false;  // the user's kept scores, read on another connection, already held the score
  };

  // Sends every request while the writer waits, then lets it go.
  std::vector<Outcome> RunGrouped(const std::vector<Sent>& requests) {
    EXPECT_TRUE(ranks_.Load(store_->LoadLeaderboard().value()));
    Writers writers;
    std::promise<void> go;
    writers.Post([held = go.get_future().share()] { held.wait(); });
    writers.Start(1, *store_);
    EndpointServices services{*store_, ranks_, clock_, version_, cache_,
                              [&writers](std::function<void()> job) { writers.Post(std::move(job)); }};
    services.postGroupedWrite = [&writers](std::function<void()> job) { writers.PostGrouped(std::move(job)); };
    std::vector<Outcome> outcomes(requests.size());
    std::mutex mutex;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const protocol::EndpointInfo& info = protocol::Info(requests[i].endpoint);
      EndpointRequest request{&info, std::vector<std::string>(info.fields.size()), "127.0.0.1"};
      for (const auto& [field, value] : requests[i].fields) {
        request.values[static_cast<std::size_t>(protocol::FieldIndex(info, field))] = value;
      }
      // Signed as the owner's game signs (the check runs in the group too).
      const std::int64_t ts = clock_.NowMs() + signedCount_++;  // a retry signs anew, as the game's does
      request.ts = std::to_string(ts);
      request.sig = protocol::AccountSignature(keys_[request.Value(info.actsFor)], info, request.values, ts);
      // A rename to a free name takes the account's key there.
      std::string& renamedKey = keys_[request.Value("username")];
      if (requests[i].endpoint == Endpoint::kUsersList && renamedKey.empty()) {
        renamedKey = keys_[request.Value("oldusername")];
      }
      const auto score = requests[i].fields.find("score");
      HandleEndpoint(services, request, [&, i, score = score == requests[i].fields.end() ? "" : score->second,
                                         name = requests[i].fields.at("username")](Answer answer) {
        bool durable = false;
        if (!score.empty()) {
          for (double kept : Kept(name)) {
            durable |= protocol::FormatDouble(kept) == score;
          }
        }
        std::lock_guard lock(mutex);
        outcomes[i].answers++;
        outcomes[i].body = answer.body;
        outcomes[i].durable = durable;
      });
    }
    go.set_value();
    writers.Stop();
    return outcomes;
  }

  static Sent Upload(const std::string& name, double score) {
    return {Endpoint::kUpdateScore, {{"username", name}, {"score", protocol::FormatDouble(score)}}};
  }
  static Sent Rename(const std::string& from, const std::string& to) {
    return {Endpoint::kUsersList, {{"username", to}, {"oldusername", from}}};
  }

  MemoryRankIndex ranks_;
  SystemServerClock clock_;
  VersionText version_;
  UserScoreCache cache_{16};
};

TEST_P(GroupedEndpointsTest, EachChangeIsAnsweredOnceAfterItsCommit) {
  const std::uint64_t groups = ops::Metrics::Get().GroupSizes().Count();
  const std::vector<Outcome> outcomes = RunGrouped({Upload("alicecat", 100), Rename("bobcat", "alicecat"),
                                                    Upload("victim", 70), Upload("carolcat", 50), Upload("alicecat", 90)});
  ASSERT_EQ(outcomes.size(), 5u);
  const std::vector<std::string> bodies = {"1", "-2", "Connection failed", "1", "1"};
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_EQ(outcomes[i].answers, 1) << i;
    EXPECT_EQ(outcomes[i].body, bodies[i]) << i;
  }
  EXPECT_TRUE(outcomes[0].durable && outcomes[3].durable && outcomes[4].durable);
  EXPECT_EQ(ops::Metrics::Get().GroupSizes().Count(), groups + 1) << "all five in one group";
  auto page = ranks_.Page(0, 10).value();
  ASSERT_EQ(page.rows.size(), 3u);
  EXPECT_EQ(page.rows[0].score, 100);
  EXPECT_EQ(page.rows[1].score, 90);
  EXPECT_EQ(page.rows[2].score, 50);
}

TEST_P(GroupedEndpointsTest, AFailedCommitAnswersTheWholeGroupAsFailed) {
  const std::vector<Outcome> outcomes =
      RunGrouped({Upload("alicecat", 100), Rename("bobcat", "robertcat"), Upload("carolcat", 666),
                  Upload("robertcat", 50)});
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_EQ(outcomes[i].answers, 1) << i;
    EXPECT_EQ(outcomes[i].body, "Connection failed") << i;
  }
  EXPECT_EQ(ranks_.Count().value(), 0);
  EXPECT_TRUE(Kept("alicecat").empty());
  EXPECT_FALSE(store_->FindUserScores("robertcat").value().found);
  // Sent again, they go in.
  const std::vector<Outcome> retried = RunGrouped({Upload("alicecat", 100), Rename("bobcat", "robertcat")});
  EXPECT_EQ(retried[0].body, "1");
  EXPECT_EQ(retried[1].body, "1");
  EXPECT_EQ(ranks_.Count().value(), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, GroupedEndpointsTest, ::testing::Values(Kind::kSqlite, Kind::kPostgres),
                         [](const auto& p) { return p.param == Kind::kSqlite ? "Sqlite" : "Postgres"; });

}  // namespace
}  // namespace server
