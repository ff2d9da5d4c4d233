// The rank endpoints' cache of users' kept scores: a commit that lands while
// a read is on its way to the store must not leave the old scores cached.
#include <gtest/gtest.h>

#include <functional>

#include "server/store/UserScoreCache.h"

namespace server {
namespace {

// A store whose only working operation is FindUserScores, with a hook that
// runs in the middle of it (where a concurrent commit could land).
class ScoresOnlyStore final : public Store {
 public:
  // What the store holds at this moment. The test assigns it directly, so the cache hears of a
  // change only through Invalidate.
  UserScores current;
  // Calls that got as far as the store. A Find answered from the cache leaves it unchanged, which
  // is how the test tells a hit from a miss.
  int reads = 0;
  std::function<void()> duringRead;

  // The name is ignored: whoever is asked for, the answer is `current`. Matching names regardless
  // of case is therefore up to the cache.
  StoreResult<UserScores> FindUserScores(std::string_view) override {
    ++reads;
    // Copied before the hook runs, so a change the hook makes to `current` is missing from this
    // answer, as with a real read that began before the commit.
    UserScores seen = current;
    // The exchange empties the member before the call, so the hook runs for one read only and a
    // later read is an ordinary one.
    if (duringRead) std::exchange(duringRead, nullptr)();
    return StoreResult<UserScores>::Ok(seen);
  }

  // T appears only in the return type and can't be deduced, so each caller names it.
  template <class T>
  static StoreResult<T> No() {
    return StoreResult<T>::Error("not in this test");
  }
  // From here on every operation answers with the error from No and leaves `current` and `reads`
  // alone, so the counts checked below come from FindUserScores only.
  StoreResult<NameResult> SetUserName(std::string_view, std::string_view, Millis) override { return No<NameResult>(); }
  StoreResult<ScoreResult> SubmitScore(std::string_view, double, Millis) override { return No<ScoreResult>(); }
  StoreResult<ExportOutcome> StoreExport(std::string_view, const BackupRecord&, const std::function<std::string()>&,
                                         Millis) override {
    return No<ExportOutcome>();
  }
  StoreResult<BackupOutcome> StoreAutomaticBackup(std::string_view, const BackupRecord&, Millis) override {
    return No<BackupOutcome>();
  }
  StoreResult<ImportResult> ImportBackup(std::string_view, std::string_view, std::string_view, Millis) override {
    return No<ImportResult>();
  }
  StoreResult<TreatResult> RedeemTreatCode(std::string_view, std::string_view, std::string_view, Millis) override {
    return No<TreatResult>();
  }
  StoreResult<std::optional<std::string>> CurrentVersion() override { return No<std::optional<std::string>>(); }
  StoreResult<LeaderboardSnapshot> LoadLeaderboard() override { return No<LeaderboardSnapshot>(); }
  StoreResult<UserLeaderboard> LoadUserLeaderboard(UserId) override { return No<UserLeaderboard>(); }
  StoreResult<std::int64_t> LastAdminEvent() override { return No<std::int64_t>(); }
  StoreResult<std::vector<AdminEvent>> AdminEventsAfter(std::int64_t) override { return No<std::vector<AdminEvent>>(); }
  StoreResult<AdminOutcome> SetBanned(std::string_view, bool) override { return No<AdminOutcome>(); }
  StoreResult<AdminOutcome> AdminRename(std::string_view, std::string_view, Millis) override {
    return No<AdminOutcome>();
  }
  StoreResult<bool> CreateTreatCode(const TreatCode&) override { return No<bool>(); }
  StoreResult<bool> RevokeTreatCode(std::string_view, Millis) override { return No<bool>(); }
  StoreResult<std::vector<TreatCode>> ListTreatCodes() override { return No<std::vector<TreatCode>>(); }
  StoreResult<bool> SetVersion(std::string_view) override { return No<bool>(); }
  StoreResult<StoreStats> Stats(Millis) override { return No<StoreStats>(); }
  StoreResult<std::vector<std::pair<std::string, double>>> SearchUsers(std::string_view, int) override {
    return No<std::vector<std::pair<std::string, double>>>();
  }
  StoreResult<std::vector<std::pair<std::string, double>>> Top(int) override {
    return No<std::vector<std::pair<std::string, double>>>();
  }
  StoreResult<PlayerData> LoadPlayer(std::string_view) override { return No<PlayerData>(); }
  StoreResult<AdminOutcome> DeleteUser(std::string_view) override { return No<AdminOutcome>(); }
  StoreResult<std::optional<int>> DeleteScore(std::string_view, double) override { return No<std::optional<int>>(); }
  StoreResult<RetentionResult> PurgeExpired(Millis, Millis) override { return No<RetentionResult>(); }
  StoreResult<std::vector<KeptScore>> LoadWeek(int) override { return No<std::vector<KeptScore>>(); }
  StoreResult<std::optional<KeptScore>> LoadUserWeekBest(UserId, int) override {
    return No<std::optional<KeptScore>>();
  }
  StoreResult<std::vector<std::pair<int, std::int64_t>>> ListWeeks(int) override {
    return No<std::vector<std::pair<int, std::int64_t>>>();
  }
  StoreResult<std::vector<std::pair<UserId, std::string>>> UserNames(const std::vector<UserId>&) override {
    return No<std::vector<std::pair<UserId, std::string>>>();
  }
};

// One store and one cache serve all the stages, so the read counts add up and each stage starts
// from what the last one left cached.
TEST(UserScoreCacheTest, HitsUntilACommitTouchesTheUserAndNeverKeepsARacedRead) {
  ScoresOnlyStore store;
  store.current = UserScores{true, false, 7, {100}};
  UserScoreCache cache;

  EXPECT_EQ(cache.Find(store, "TabbyCat").value().kept, std::vector<double>{100});
  EXPECT_EQ(cache.Find(store, "tabbycat").value().kept, std::vector<double>{100}) << "names ignore case";
  // Two lookups, one read: the second spelling was answered from the entry the first one made.
  EXPECT_EQ(store.reads, 1);

  // A commit for user 7: the next read goes to the store.
  store.current.kept = {100, 200};
  // The change carries no name, only a score entry for user 7, so the cached scores have to be
  // found by user id.
  cache.Invalidate(LeaderboardChange{{}, {{1, 7, 200, 5}}, {}});
  EXPECT_EQ(cache.Find(store, "tabbycat").value().kept, (std::vector<double>{100, 200}));
  EXPECT_EQ(store.reads, 2);

  // A commit lands while a read that saw the old scores is on its way back.
  cache.Invalidate(LeaderboardChange{{}, {}, {{7, "tabbycat"}}});
  // The change just reported holds only a name for user 7, yet it must drop the entry too: on a
  // hit the next Find would not reach the store, and the hook would not run.
  store.current.kept = {100, 200};
  store.duringRead = [&] {
    store.current.kept = {100, 200, 300};
    // User 7 has no cached entry at this point, so dropping entries is not enough: the read under
    // way must also be kept from storing its result.
    cache.Invalidate(LeaderboardChange{{}, {{2, 7, 300, 6}}, {}});
  };
  EXPECT_EQ(cache.Find(store, "tabbycat").value().kept, (std::vector<double>{100, 200})) << "what that read saw";
  EXPECT_EQ(cache.Find(store, "tabbycat").value().kept, (std::vector<double>{100, 200, 300}))
      << "but it was not cached";
  // Two before this stage, then the raced read and the one after it. A count of 3 would mean the
  // raced answer had been cached.
  EXPECT_EQ(store.reads, 4);

  // Unknown users are not cached: a new name is seen at once.
  store.current = UserScores{};
  EXPECT_FALSE(cache.Find(store, "newcat1").value().found);
  store.current = UserScores{true, false, 8, {}};
  // No Invalidate came between the two lookups, so a remembered "not found" would still be
  // returned here. User 8 has no kept scores but is found, which is not the same as unknown.
  EXPECT_TRUE(cache.Find(store, "newcat1").value().found);
}

}  // namespace
}  // namespace server
