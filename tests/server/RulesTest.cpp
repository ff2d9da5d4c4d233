// The store's rules on plain rows, without a database: names, the ten best,
// exports and backups, the import merge, treat-code redeemers and the admin
// refusals; and the one leaderboard order as the Redis members encode it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "server/rank/RedisRankIndex.h"
#include "server/store/Rules.h"

namespace server {
namespace {

using rules::UserRow;

// A hundred days in, so that times a day or a week before it are still positive; every interval
// below is counted back from this one instant.
constexpr Millis kNow = 100 * kMillisPerDay;
// The default rules. The expectations below rest on their values: ten kept scores, 7 days between
// renames and one day between exports, so a changed default shows up here as failed cases.
const StoreRules kRules{};

// Leaves the last two members empty, which the rules take as no earlier rename or export; a test
// that needs renamedMs or lastExportMs sets it on the returned row.
UserRow User(UserId id, std::string name, bool banned = false) { return UserRow{id, std::move(name), banned, {}, {}}; }

// Ids and reached times count up in the order the scores are given, before the sort: the eighth
// score of a default call has id 8 and time 1007. Among equal scores the one listed first is
// therefore the earlier. Pass another firstId when two users' rows meet in one test, or their ids
// collide.
std::vector<KeptScore> Scores(UserId user, std::vector<double> scores, EntryId firstId = 1, Millis at = 1000) {
  std::vector<KeptScore> kept;
  for (double s : scores) kept.push_back(KeptScore{firstId++, user, s, at++});
  std::sort(kept.begin(), kept.end(), rules::LeaderboardBefore<KeptScore, KeptScore>);
  return kept;
}

TEST(RulesTest, RenamesAndCreates) {
  UserRow fresh = User(1, "TabbyCat");
  UserRow recent = User(1, "TabbyCat");
  // One millisecond short of the wait, against exactly the wait in weekOld: the pair pins the
  // boundary, where a full 7 days is already enough.
  recent.renamedMs = kNow - 7 * kMillisPerDay + 1;
  UserRow weekOld = User(1, "TabbyCat");
  weekOld.renamedMs = kNow - 7 * kMillisPerDay;
  struct Case {
    const char* what;
    UserRow old;
    std::optional<UserRow> holder;
    std::string_view name;
    NameOutcome outcome;
  };
  // The holder is the row that has the wanted name now, if there is one. When it is the user's own
  // row the name is not taken: the identical spelling changes nothing, while another letter case
  // counts as a rename.
  const Case cases[] = {
      {"a free name", fresh, std::nullopt, "GardenCat", NameOutcome::kRenamed},
      {"the same name", fresh, fresh, "TabbyCat", NameOutcome::kUnchanged},
      {"another letter case of its own name", fresh, fresh, "tabbycat", NameOutcome::kRenamed},
      {"a name another user holds", fresh, User(2, "GardenCat"), "GardenCat", NameOutcome::kTaken},
      {"banned, whatever the name", User(1, "TabbyCat", true), std::nullopt, "GardenCat", NameOutcome::kBanned},
      {"renamed less than 7 days ago", recent, std::nullopt, "GardenCat", NameOutcome::kTooSoon},
      {"renamed exactly 7 days ago", weekOld, std::nullopt, "GardenCat", NameOutcome::kRenamed},
      {"taken is said before too soon", recent, User(2, "GardenCat"), "GardenCat", NameOutcome::kTaken},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rules::RenameOutcome(c.old, c.holder, c.name, kNow, kRules), c.outcome) << c.what;
  }
  EXPECT_EQ(rules::CreateOutcome(false), NameOutcome::kCreated);
  EXPECT_EQ(rules::CreateOutcome(true), NameOutcome::kTaken);
  EXPECT_TRUE(rules::SameName("TabbyCat7", "tABBYcAT7"));
  EXPECT_FALSE(rules::SameName("TabbyCat7", "TabbyCat8"));
  EXPECT_FALSE(rules::SameName("TabbyCat", "TabbyCat7"));
}

TEST(RulesTest, TheTenBestKeepTheEarlierOfEqualScores) {
  EXPECT_EQ(rules::ScoreRefusal(std::nullopt), ScoreOutcome::kUnknownUser);
  EXPECT_EQ(rules::ScoreRefusal(User(1, "TabbyCat", true)), ScoreOutcome::kBanned);
  // An empty result means no refusal, so the score may go on to EntersKept.
  EXPECT_EQ(rules::ScoreRefusal(User(1, "TabbyCat")), std::nullopt);

  const std::vector<KeptScore> nine = Scores(1, {90, 80, 70, 60, 50, 40, 30, 20, 10});
  EXPECT_TRUE(rules::EntersKept(nine, 0, kRules)) << "with a place free, any score enters";
  const std::vector<KeptScore> ten = Scores(1, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10});
  EXPECT_FALSE(rules::EntersKept(ten, 10, kRules)) << "equal to the lowest: it came later, so it ranks below";
  EXPECT_FALSE(rules::EntersKept(ten, 5, kRules));
  EXPECT_TRUE(rules::EntersKept(ten, 10.5, kRules));
  // Lowest score first. Code that took the last row for the lowest would compare 10.5 with 100 and
  // refuse it.
  const std::vector<KeptScore> unordered(ten.rbegin(), ten.rend());
  EXPECT_FALSE(rules::EntersKept(unordered, 10, kRules)) << "the rows may come in any order";
  EXPECT_TRUE(rules::EntersKept(unordered, 10.5, kRules));

  // Five of the ten scores (100 to 60) are above 55, so it lands at index 5. That makes eleven
  // rows for ten places, and the 10 drops out.
  const KeptScore added{99, 1, 55, 5000};
  const rules::KeptPlan plan = rules::KeepWith(ten, added, kRules);
  ASSERT_EQ(plan.kept.size(), 10u);
  ASSERT_EQ(plan.gone.size(), 1u);
  EXPECT_EQ(plan.gone[0].score, 10);
  EXPECT_EQ(plan.kept[5], added) << "placed by its score";
  EXPECT_TRUE(std::is_sorted(plan.kept.begin(), plan.kept.end(), rules::LeaderboardBefore<KeptScore, KeptScore>));

  // Ties: the earlier reached comes first, then the lower id.
  const KeptScore early{7, 1, 50, 100};
  // Has a lower id than the early row but a later time, so the comparison shows that time is
  // decided before id. Only with equal times, as in the next row, does the id count.
  const KeptScore late{3, 1, 50, 200};
  const KeptScore lateHigherId{4, 1, 50, 200};
  EXPECT_TRUE(rules::LeaderboardBefore(early, late));
  EXPECT_FALSE(rules::LeaderboardBefore(late, early));
  EXPECT_TRUE(rules::LeaderboardBefore(late, lateHigherId));
  // A row is not before itself: std::sort and std::upper_bound need a strict order.
  EXPECT_FALSE(rules::LeaderboardBefore(late, late));
  // The SQL text has to name the same keys in the same directions as LeaderboardBefore, or rows
  // read from a database would come in another order than the rules assume. The argument is put
  // before each column.
  EXPECT_STREQ(LUNADRIFT_SQL_LEADERBOARD_ORDER("s."), "s.score DESC, s.reached_ms, s.id") << "the stores' SQL";
}

TEST(RulesTest, ExportsAndBackupsRefuseUnknownBannedAndTooSoon) {
  UserRow exported = User(1, "TabbyCat");
  // One millisecond less than a day ago, still too soon; dayOld at exactly a day may export again.
  exported.lastExportMs = kNow - kMillisPerDay + 1;
  UserRow dayOld = User(1, "TabbyCat");
  dayOld.lastExportMs = kNow - kMillisPerDay;
  struct Case {
    std::optional<UserRow> user;
    ExportOutcome exportOutcome;
    BackupOutcome backupOutcome;
  };
  // Each row goes through both decisions, which differ only for the recent export.
  const Case cases[] = {
      {std::nullopt, ExportOutcome::kUnknownUser, BackupOutcome::kUnknownUser},
      {User(1, "TabbyCat", true), ExportOutcome::kBanned, BackupOutcome::kBanned},
      {User(1, "TabbyCat"), ExportOutcome::kStored, BackupOutcome::kStored},
      {exported, ExportOutcome::kTooSoon, BackupOutcome::kStored},  // the automatic backup has no interval
      {dayOld, ExportOutcome::kStored, BackupOutcome::kStored},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rules::ExportDecision(c.user, kNow, kRules), c.exportOutcome);
    EXPECT_EQ(rules::AutomaticBackupDecision(c.user), c.backupOutcome);
  }
  // The cutoff lies one export interval before now, the same instant as dayOld's last export.
  EXPECT_EQ(rules::ExportCodeCreatedAfter(kNow, kRules), kNow - kMillisPerDay);
}

TEST(RulesTest, AnImportMergesTheOldAccountsBestScores) {
  const UserRow user = User(1, "TabbyCat");
  // An import with no user is answered as an invalid code, not with an outcome of its own.
  EXPECT_EQ(rules::ImportRefusal(std::nullopt), ImportOutcome::kInvalidCode);
  EXPECT_EQ(rules::ImportRefusal(User(1, "TabbyCat", true)), ImportOutcome::kBanned);
  EXPECT_EQ(rules::ImportRefusal(user), std::nullopt);
  EXPECT_FALSE(rules::MergesOld(user, std::nullopt));
  EXPECT_FALSE(rules::MergesOld(user, user)) << "the same account";
  EXPECT_FALSE(rules::MergesOld(user, User(2, "OldCat", true))) << "a banned old account keeps its scores";
  EXPECT_TRUE(rules::MergesOld(user, User(2, "OldCat")));

  // Eight of its own and four of the old account's: the best ten stay.
  const std::vector<KeptScore> own = Scores(1, {80, 70, 60, 50, 40, 30, 20, 10}, 1);
  // Ids 101 to 104, so the old account's 5 is id 104. Merged with the eight above, the order is
  // 80, 75, 70, 60, 50, 45, 40, 30, 20, 15, and then 10 and 5 fall outside the ten.
  const std::vector<KeptScore> old = Scores(2, {75, 45, 15, 5}, 101);
  rules::MergePlan plan = rules::PlanMerge(user, own, old, 90, 65, kRules);
  EXPECT_EQ(plan.highScore, 90) << "the old account's automatic backup had the best high score";
  ASSERT_EQ(plan.kept.size(), 10u);
  // Moved scores are rewritten to the importing user; none may stay under user 2.
  EXPECT_TRUE(std::all_of(plan.kept.begin(), plan.kept.end(), [](const KeptScore& s) { return s.user == 1; }));
  EXPECT_EQ(plan.kept.back().score, 15);
  // Off the board: the old account's 5 (moved, then gone) and its own 10.
  std::vector<EntryId> gone = plan.gone;
  // Sorted here so that the check does not depend on the order in which the plan lists the ids.
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(gone, (std::vector<EntryId>{8, 104}));
  // Reported: every moved score removed under the old user, the moved ones
  // that stay added under the new one, and its own 10 removed; the moved 5
  // is not added at all.
  ASSERT_EQ(plan.change.removed.size(), 5u);
  EXPECT_EQ(std::count_if(plan.change.removed.begin(), plan.change.removed.end(),
                          [](const KeptScore& s) { return s.user == 2; }),
            4);
  // The user's own loss is listed after the moved ones. It is the eighth row of Scores, hence id 8
  // and time 1000 + 7.
  EXPECT_EQ(plan.change.removed.back(), (KeptScore{8, 1, 10, 1007}));
  // The old account's 75, 45 and 15.
  ASSERT_EQ(plan.change.added.size(), 3u);
  for (const KeptScore& s : plan.change.added) {
    EXPECT_EQ(s.user, 1);
    EXPECT_NE(s.id, 104);
  }

  // The user's own kept 80 does not raise the result: with no old scores and no old backup, the 65
  // passed in stands.
  EXPECT_EQ(rules::PlanMerge(user, own, {}, std::nullopt, 65, kRules).highScore, 65);
  EXPECT_EQ(rules::PlanMerge(user, own, old, std::nullopt, 65, kRules).highScore, 75) << "the old best kept score";
  // Starts with the 5, so taking the first row as the old account's best would give 65 instead of
  // 75.
  const std::vector<KeptScore> oldUnordered(old.rbegin(), old.rend());
  const rules::MergePlan same = rules::PlanMerge(user, own, oldUnordered, std::nullopt, 65, kRules);
  EXPECT_EQ(same.highScore, 75);
  EXPECT_EQ(same.kept, rules::PlanMerge(user, own, old, std::nullopt, 65, kRules).kept);
  // The record comes in with 65 and leaves with the plan's 90, and the plan's board changes travel
  // along in the result.
  const ImportResult done = rules::Imported(user, BackupRecord{"1.0", 1, 65, 10, false, {}}, &plan);
  EXPECT_EQ(done.outcome, ImportOutcome::kImported);
  EXPECT_EQ(done.username, "TabbyCat");
  EXPECT_EQ(done.record.highScore, 90);
  EXPECT_EQ(done.change.removed.size(), 5u);
}

TEST(RulesTest, TreatCodesGoToTheUserOrTheAddress) {
  // The prefix keeps the two kinds of redeemer apart. A banned user gets no redeemer at all and
  // does not fall back to the address.
  EXPECT_EQ(rules::Redeemer(std::nullopt, "127.0.0.9"), "address:127.0.0.9");
  EXPECT_EQ(rules::Redeemer(User(42, "TabbyCat"), "127.0.0.9"), "user:42");
  EXPECT_EQ(rules::Redeemer(User(42, "TabbyCat", true), "127.0.0.9"), std::nullopt);
  // One use allowed and none made, with the end one millisecond ahead: usable. Reaching either
  // limit exactly ends it.
  EXPECT_TRUE(rules::CodeUsable(0, 1, kNow + 1, kNow));
  EXPECT_FALSE(rules::CodeUsable(1, 1, kNow + 1, kNow)) << "used up";
  EXPECT_FALSE(rules::CodeUsable(0, 1, kNow, kNow)) << "expired at its end date";
}

TEST(RulesTest, AdminBansAndRenames) {
  const UserRow user = User(1, "TabbyCat");
  // The flag is the state wanted, so asking for the state the user already has is kUnchanged, for
  // a ban and for its lifting alike.
  EXPECT_EQ(rules::BanDecision(std::nullopt, true), AdminOutcome::kUnknownUser);
  EXPECT_EQ(rules::BanDecision(user, false), AdminOutcome::kUnchanged);
  EXPECT_EQ(rules::BanDecision(user, true), AdminOutcome::kDone);
  EXPECT_EQ(rules::BanDecision(User(1, "TabbyCat", true), false), AdminOutcome::kDone);

  UserRow renamedToday = user;
  // Renamed at this very instant, which RenameOutcome would refuse as kTooSoon.
  renamedToday.renamedMs = kNow;
  EXPECT_EQ(rules::AdminRenameDecision(std::nullopt, std::nullopt, "GardenCat"), AdminOutcome::kUnknownUser);
  EXPECT_EQ(rules::AdminRenameDecision(user, user, "TabbyCat"), AdminOutcome::kUnchanged);
  EXPECT_EQ(rules::AdminRenameDecision(user, User(2, "GardenCat"), "GardenCat"), AdminOutcome::kTaken);
  EXPECT_EQ(rules::AdminRenameDecision(renamedToday, std::nullopt, "GardenCat"), AdminOutcome::kDone)
      << "no waiting time for an admin";
  EXPECT_EQ(rules::AdminRenameDecision(user, user, "TABBYCAT"), AdminOutcome::kDone);
}

TEST(RulesTest, RunsAreRefusedInOrderAndJudgedOnlyOnTheExactScore) {
  const UserRow user{1, "runner1", false, {}, {}};
  const UserRow banned{2, "runner2", true, {}, {}};
  // At most 3 queued runs and 2 recent ones. Reaching a limit already refuses: 2 recent or 3
  // queued is too many, while 2 queued with 1 recent passes.
  const RunLimits limits{3, 2};
  struct Case {
    std::optional<UserRow> user;
    bool verifiable;
    long long queued, recent;
    std::optional<RunOutcome> expected;
  };
  for (const Case& c : std::vector<Case>{
           {std::nullopt, true, 0, 0, RunOutcome::kUnknownUser},
           {banned, true, 0, 0, RunOutcome::kBanned},
           {user, true, 0, 2, RunOutcome::kRateLimited},
           {user, false, 3, 0, RunOutcome::kUnverifiable},  // stored even with the queue full
           {user, true, 3, 0, RunOutcome::kQueueFull},
           {user, true, 2, 1, std::nullopt},
       }) {
    EXPECT_EQ(rules::RunRefusal(c.user, c.verifiable, c.queued, c.recent, limits), c.expected)
        << c.queued << " queued, " << c.recent << " recent";
  }
  // The claimed score is fixed at 500; the arguments are the verifier's verdict and the score it
  // played to.
  auto judged = [](RunStatus said, std::optional<double> played) {
    return rules::JudgedStatus(RunVerdict{said, played, ""}, 500);
  };
  EXPECT_EQ(judged(RunStatus::kVerified, 500), RunStatus::kVerified);
  EXPECT_EQ(judged(RunStatus::kVerified, 499.5), RunStatus::kRejected) << "the claim is the run's own: exactly it";
  EXPECT_EQ(judged(RunStatus::kVerified, std::nullopt), RunStatus::kRejected);
  // A matching score never lifts a rejection; the comparison can only turn a verified verdict into
  // a rejected one.
  EXPECT_EQ(judged(RunStatus::kRejected, 500), RunStatus::kRejected) << "same score, other treats or end";
  EXPECT_EQ(judged(RunStatus::kFailed, std::nullopt), RunStatus::kFailed);
  EXPECT_EQ(rules::ScoreStatusFor(RunStatus::kVerified), RunStatus::kVerified);
  EXPECT_EQ(rules::ScoreStatusFor(RunStatus::kRejected), RunStatus::kRejected);
  // No run at all, or one without a final judgement, leaves the score pending.
  for (auto none : {std::optional<RunStatus>(), std::optional<RunStatus>(RunStatus::kPending),
                    std::optional<RunStatus>(RunStatus::kFailed), std::optional<RunStatus>(RunStatus::kUnverifiable)}) {
    EXPECT_EQ(rules::ScoreStatusFor(none), RunStatus::kPending) << "held until an admin or a verified run decides";
  }
}

TEST(RulesTest, TheSharedIndexMembersSortAsTheLeaderboardOrder) {
  // Redis orders equal scores by member bytes and the leaderboard walks them
  // backwards: a member above another is before it.
  const std::vector<KeptScore> tied = {
      {1, 5, 50, 100}, {2, 5, 50, 100}, {9, 3, 50, 99}, {3, 4, 50, 2000}, {0, 1, 50, 0}};
  // Goes through the pairs in both directions, so a member must sort above exactly when its row is
  // before. Times 100 and 2000 catch plain decimal text: "2000" is above "100" in bytes, yet the
  // row reached at 100 comes first. Ids 1 and 2 share a score and a time, so there the id alone
  // decides.
  for (const KeptScore& a : tied) {
    for (const KeptScore& b : tied) {
      if (a.id == b.id) continue;
      EXPECT_EQ(RedisRankIndex::Member(a) > RedisRankIndex::Member(b), rules::LeaderboardBefore(a, b))
          << a.id << " against " << b.id;
    }
  }
}

}  // namespace
}  // namespace server
