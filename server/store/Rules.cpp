/*
 * Turns rows that were already read into outcomes and plans, touching neither a database nor a
 * clock: the time comes in as an argument. Refusals are tested in a fixed order, and the first
 * that applies is the answer. The decisions about kept scores rest on Keep, which sorts and cuts;
 * EntersKept, KeepWith and PlanMerge call it. Imported then moves a merge's change into the
 * answer, so the plan's change is spent afterwards.
 */
#include "server/store/Rules.h"

#include "server/IsoWeek.h"

#include <algorithm>

namespace server {

bool UserScores::Holds(double score) const { return std::find(kept.begin(), kept.end(), score) != kept.end(); }

namespace rules {

bool SameName(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(x) == lower(y);
         });
}

AdminEvent::Kind EventKind(std::int64_t stored) {
  switch (stored) {
    case kEventVersion: return AdminEvent::Kind::kVersion;
    case kEventScoreRemoved: return AdminEvent::Kind::kScoreRemoved;
    case kEventUserDeleted: return AdminEvent::Kind::kUserDeleted;
    // Any number without a case of its own, kEventUser included, reads as a user event.
    default: return AdminEvent::Kind::kUser;
  }
}

NameOutcome CreateOutcome(bool nameHeld) { return nameHeld ? NameOutcome::kTaken : NameOutcome::kCreated; }

NameOutcome RenameOutcome(const UserRow& old, const std::optional<UserRow>& holder, std::string_view name, Millis now,
                          const StoreRules& rules) {
  if (old.banned) return NameOutcome::kBanned;
  // Compares the exact spelling, so a change of letter case alone counts as a rename. The holder
  // test below lets it pass when the holder is the user itself.
  if (old.name == name) return NameOutcome::kUnchanged;
  if (holder && holder->id != old.id) return NameOutcome::kTaken;
  // A rename exactly renameInterval after the last one is allowed; a user never renamed has no
  // wait.
  if (old.renamedMs && now - *old.renamedMs < rules.renameInterval) return NameOutcome::kTooSoon;
  // The scores belong to the user, not the name: they follow the rename.
  return NameOutcome::kRenamed;
}

std::optional<ScoreOutcome> ScoreRefusal(const std::optional<UserRow>& user) {
  if (!user) return ScoreOutcome::kUnknownUser;
  if (user->banned) return ScoreOutcome::kBanned;
  return std::nullopt;
}

bool EntersKept(const std::vector<KeptScore>& kept, double score, const StoreRules& rules) {
  const auto limit = static_cast<std::size_t>(std::max(0, rules.keptPerUser));
  if (kept.size() < limit) return true;
  if (limit == 0) return false;
  // Keep sorts a copy and cuts it to the limit, so back() is the lowest score that counts,
  // whatever the input order. With a limit of 3 and 30, 50, 40 kept, 30 is refused and 31 enters.
  // The limit of 0 was answered above because back() needs an element.
  return score > Keep(kept, rules).kept.back().score;
}

KeptPlan Keep(std::vector<KeptScore> scores, const StoreRules& rules) {
  std::stable_sort(scores.begin(), scores.end(), LeaderboardBefore<KeptScore, KeptScore>);
  KeptPlan plan;
  const auto limit = static_cast<std::size_t>(std::max(0, rules.keptPerUser));
  if (scores.size() > limit) {
    plan.gone.assign(scores.begin() + static_cast<std::ptrdiff_t>(limit), scores.end());
    scores.resize(limit);
  }
  plan.kept = std::move(scores);
  return plan;
}

KeptPlan KeepWith(std::vector<KeptScore> kept, const KeptScore& added, const StoreRules& rules) {
  kept.push_back(added);
  return Keep(std::move(kept), rules);
}

ExportOutcome ExportDecision(const std::optional<UserRow>& user, Millis now, const StoreRules& rules) {
  if (!user) return ExportOutcome::kUnknownUser;
  if (user->banned) return ExportOutcome::kBanned;
  if (user->lastExportMs && now - *user->lastExportMs < rules.exportInterval) return ExportOutcome::kTooSoon;
  return ExportOutcome::kStored;
}

BackupOutcome AutomaticBackupDecision(const std::optional<UserRow>& user) {
  if (!user) return BackupOutcome::kUnknownUser;
  if (user->banned) return BackupOutcome::kBanned;
  return BackupOutcome::kStored;
}

std::optional<ImportOutcome> ImportRefusal(const std::optional<UserRow>& user) {
  if (!user) return ImportOutcome::kInvalidCode;  // an unknown name has no valid code
  if (user->banned) return ImportOutcome::kBanned;
  return std::nullopt;
}

Millis ExportCodeCreatedAfter(Millis now, const StoreRules& rules) { return now - rules.exportCodeLifetime; }

// The id test matters when both names lead to one account: merging it with itself would list its
// scores twice.
bool MergesOld(const UserRow& user, const std::optional<UserRow>& old) {
  return old && old->id != user.id && !old->banned;
}

// With a limit of 3, a user keeping 90 and 50 and an old account keeping 70 and 40, the four sort
// to 90, 70, 50, 40 and 40 falls off. The change then removes 70 and 40 from the old account and
// adds only 70 to the user; gone holds the id of 40.
MergePlan PlanMerge(const UserRow& user, const std::vector<KeptScore>& userKept,
                    const std::vector<KeptScore>& oldKept, std::optional<double> oldBackupHigh,
                    double importedHighScore, const StoreRules& rules) {
  MergePlan plan;
  std::vector<KeptScore> together = userKept;
  for (KeptScore s : oldKept) {
    // Recorded before the owner changes, so the removal carries the old account's id and the
    // addition the user's.
    plan.change.removed.push_back(s);
    s.user = user.id;
    plan.change.added.push_back(s);
    together.push_back(s);
  }
  double oldBest = 0;
  for (const KeptScore& s : oldKept) oldBest = std::max(oldBest, s.score);
  if (oldBackupHigh) oldBest = std::max(oldBest, *oldBackupHigh);
  plan.highScore = std::max(importedHighScore, oldBest);
  KeptPlan kept = Keep(std::move(together), rules);
  // A score that falls off is gone: it leaves what was added instead of
  // being reported as added and removed.
  for (const KeptScore& gone : kept.gone) {
    plan.gone.push_back(gone.id);
    auto it = std::find_if(plan.change.added.begin(), plan.change.added.end(),
                           [&](const KeptScore& s) { return s.id == gone.id; });
    if (it != plan.change.added.end()) {
      plan.change.added.erase(it);
    } else {
      // One of the user's own scores was pushed out, which the change does not list yet.
      plan.change.removed.push_back(gone);
    }
  }
  plan.kept = std::move(kept.kept);
  // A load names only users on the board: the first scores bring the name.
  if (userKept.empty() && !plan.change.added.empty()) plan.change.names.emplace_back(user.id, user.name);
  return plan;
}

ImportResult Imported(const UserRow& user, BackupRecord record, MergePlan* merged) {
  ImportResult result;
  result.outcome = ImportOutcome::kImported;
  result.username = user.name;
  result.record = std::move(record);
  // Without a merge the record keeps the backup's own high score and the change stays empty.
  if (merged) {
    result.record.highScore = merged->highScore;
    result.change = std::move(merged->change);
  }
  return result;
}

// The prefixes keep the two kinds of redeemer apart. A user is identified by id, so a rename does
// not make them a new redeemer.
std::optional<std::string> Redeemer(const std::optional<UserRow>& user, std::string_view clientAddress) {
  if (!user) return "address:" + std::string(clientAddress);
  if (user->banned) return std::nullopt;
  return UserRedeemer(user->id);
}

std::string UserRedeemer(UserId user) { return "user:" + std::to_string(user); }

// Returns the first match, which is the week's best only because kept is in leaderboard order.
std::optional<KeptScore> BestOfWeek(const std::vector<KeptScore>& kept, int week) {
  for (const KeptScore& k : kept) {
    if (WeekOf(k.reachedMs) == week) return k;
  }
  return std::nullopt;
}

bool CodeUsable(long long uses, long long maxUses, Millis expiresMs, Millis now) {
  return uses < maxUses && now < expiresMs;
}

AdminOutcome BanDecision(const std::optional<UserRow>& user, bool banned) {
  if (!user) return AdminOutcome::kUnknownUser;
  if (user->banned == banned) return AdminOutcome::kUnchanged;
  // The scores stay in the table, off the leaderboard while banned, so an
  // unban puts them back.
  return AdminOutcome::kDone;
}

AdminOutcome AdminRenameDecision(const std::optional<UserRow>& user, const std::optional<UserRow>& holder,
                                 std::string_view newName) {
  if (!user) return AdminOutcome::kUnknownUser;
  if (user->name == newName) return AdminOutcome::kUnchanged;
  if (holder && holder->id != user->id) return AdminOutcome::kTaken;
  return AdminOutcome::kDone;
}

// The rate limit comes before the verifiable test, so unverifiable runs count against it too. The
// queue is tested last, as only a verifiable run would wait in it.
std::optional<RunOutcome> RunRefusal(const std::optional<UserRow>& user, bool verifiable, long long queued,
                                     long long recent, const RunLimits& limits) {
  if (!user) return RunOutcome::kUnknownUser;
  if (user->banned) return RunOutcome::kBanned;
  if (recent >= limits.perUserPerMinute) return RunOutcome::kRateLimited;
  if (!verifiable) return RunOutcome::kUnverifiable;
  if (queued >= limits.maxQueued) return RunOutcome::kQueueFull;
  return std::nullopt;
}

RunStatus JudgedStatus(const RunVerdict& verdict, double claimed) {
  if (verdict.status == RunStatus::kFailed) return RunStatus::kFailed;
  // The scores must be exactly equal, without tolerance; a verified verdict that carries no score
  // ends as rejected.
  if (verdict.status == RunStatus::kVerified && verdict.score && *verdict.score == claimed) return RunStatus::kVerified;
  return RunStatus::kRejected;
}

RunStatus ScoreStatusFor(std::optional<RunStatus> matched) {
  if (matched == RunStatus::kVerified) return RunStatus::kVerified;
  if (matched == RunStatus::kRejected) return RunStatus::kRejected;
  // No matching run, or one in any other state such as kFailed, leaves the score pending.
  return RunStatus::kPending;
}

}  // namespace rules
}  // namespace server
