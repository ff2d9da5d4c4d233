// A store that keeps trying to open: while the database cannot be opened
// (a missing folder, a full or unmounted disk, a database server that is
// down), every operation fails at once and the endpoints answer
// "Connection failed"; at most once per retry interval an operation tries to
// open it again, and the first success runs `onOpen` (loading the rank index)
// before anything else can use the store. Once open it stays open: later
// trouble is the inner store's errors (and its Health, which a restart
// clears).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "server/store/Store.h"

namespace server {

class ReopeningStore final : public Store {
 public:
  using Opener = std::function<engine::Result<std::unique_ptr<Store>>()>;
  // Runs once, on the thread whose call opened the store; false (with the
  // reason logged by it) counts as not opened.
  using OnOpen = std::function<bool(Store&)>;

  ReopeningStore(Opener opener, OnOpen onOpen, std::chrono::milliseconds retryInterval);
  // Tries to open now; false when it did not (and says why in `error`).
  bool TryOpen(std::string* error = nullptr);
  bool IsOpen() const { return open_.load(std::memory_order_acquire) != nullptr; }

  StoreHealth Health() const override {
    if (const Store* store = open_.load(std::memory_order_acquire)) return store->Health();
    return StoreHealth{false, "database unavailable"};
  }

  // A store that opens during a group commits that group's changes one by
  // one: its BeginGroup never ran.
  void BeginGroup() override {
    if (Store* store = open_.load(std::memory_order_acquire)) store->BeginGroup();
  }
  StoreResult<GroupCommit> EndGroup() override {
    if (Store* store = open_.load(std::memory_order_acquire)) return store->EndGroup();
    return StoreResult<GroupCommit>::Ok(GroupCommit{});
  }

  StoreResult<NameResult> SetUserName(std::string_view n, std::string_view o, Millis t) override {
    return Call(&Store::SetUserName, n, o, t);
  }
  StoreResult<ScoreResult> SubmitScore(std::string_view n, double s, Millis t) override {
    return Call(&Store::SubmitScore, n, s, t);
  }
  StoreResult<UserScores> FindUserScores(std::string_view n) override { return Call(&Store::FindUserScores, n); }
  StoreResult<ExportOutcome> StoreExport(std::string_view n, const BackupRecord& r,
                                         const std::function<std::string()>& code, Millis t) override {
    return Call(&Store::StoreExport, n, r, code, t);
  }
  StoreResult<BackupOutcome> StoreAutomaticBackup(std::string_view n, const BackupRecord& r, Millis t) override {
    return Call(&Store::StoreAutomaticBackup, n, r, t);
  }
  StoreResult<ImportResult> ImportBackup(std::string_view n, std::string_view o, std::string_view c,
                                         Millis t) override {
    return Call(&Store::ImportBackup, n, o, c, t);
  }
  StoreResult<TreatResult> RedeemTreatCode(std::string_view c, std::string_view n, std::string_view a,
                                           Millis t) override {
    return Call(&Store::RedeemTreatCode, c, n, a, t);
  }
  StoreResult<std::optional<std::string>> CurrentVersion() override { return Call(&Store::CurrentVersion); }
  StoreResult<std::optional<std::string>> FindAccountKey(std::string_view n) override {
    return Call(&Store::FindAccountKey, n);
  }
  StoreResult<bool> ClaimSignature(std::string_view k, Millis t, Millis e) override {
    return Call(&Store::ClaimSignature, k, t, e);
  }
  StoreResult<AdminOutcome> SetAccountKey(std::string_view n, std::string_view k) override {
    return Call(&Store::SetAccountKey, n, k);
  }
  StoreResult<LeaderboardSnapshot> LoadLeaderboard() override { return Call(&Store::LoadLeaderboard); }
  StoreResult<bool> ReadLeaderboard(LeaderboardSink& s) override { return Call(&Store::ReadLeaderboard, s); }
  StoreResult<UserLeaderboard> LoadUserLeaderboard(UserId u) override { return Call(&Store::LoadUserLeaderboard, u); }
  StoreResult<std::int64_t> LastAdminEvent() override { return Call(&Store::LastAdminEvent); }
  StoreResult<std::vector<AdminEvent>> AdminEventsAfter(std::int64_t s) override {
    return Call(&Store::AdminEventsAfter, s);
  }
  StoreResult<AdminOutcome> SetBanned(std::string_view n, bool b) override { return Call(&Store::SetBanned, n, b); }
  StoreResult<AdminOutcome> AdminRename(std::string_view o, std::string_view n, Millis t) override {
    return Call(&Store::AdminRename, o, n, t);
  }
  StoreResult<bool> CreateTreatCode(const TreatCode& c) override { return Call(&Store::CreateTreatCode, c); }
  StoreResult<std::vector<TreatCode>> ListTreatCodes() override { return Call(&Store::ListTreatCodes); }
  StoreResult<bool> RevokeTreatCode(std::string_view c, Millis t) override { return Call(&Store::RevokeTreatCode, c, t); }
  StoreResult<bool> SetVersion(std::string_view v) override { return Call(&Store::SetVersion, v); }
  StoreResult<StoreStats> Stats(Millis t) override { return Call(&Store::Stats, t); }
  StoreResult<std::vector<std::pair<std::string, double>>> Top(int n) override { return Call(&Store::Top, n); }
  StoreResult<std::vector<std::pair<std::string, double>>> SearchUsers(std::string_view prefix, int limit) override {
    return Call(&Store::SearchUsers, prefix, limit);
  }
  StoreResult<RunOutcome> SubmitRun(const RunSubmission& r, const RunLimits& l, Millis t) override {
    return Call(&Store::SubmitRun, r, l, t);
  }
  StoreResult<std::optional<RunJob>> TakeRunJob(Millis t, Millis lease) override {
    return Call(&Store::TakeRunJob, t, lease);
  }
  StoreResult<ScoreResult> FinishRun(std::int64_t r, const RunVerdict& v, Millis w, Millis t) override {
    return Call(&Store::FinishRun, r, v, w, t);
  }
  StoreResult<ScoreResult> SubmitCheckedScore(std::string_view n, double s, Millis w, Millis t) override {
    return Call(&Store::SubmitCheckedScore, n, s, w, t);
  }
  StoreResult<std::vector<FlaggedRun>> ListFlagged() override { return Call(&Store::ListFlagged); }
  StoreResult<std::vector<bool>> VerifiedScores(const std::vector<std::pair<UserId, double>>& s) override {
    return Call(&Store::VerifiedScores, s);
  }
  StoreResult<AdminOutcome> ReviewScore(std::string_view n, double s, bool a, Millis t) override {
    return Call(&Store::ReviewScore, n, s, a, t);
  }
  StoreResult<PlayerData> LoadPlayer(std::string_view n) override { return Call(&Store::LoadPlayer, n); }
  StoreResult<AdminOutcome> DeleteUser(std::string_view n) override { return Call(&Store::DeleteUser, n); }
  StoreResult<std::optional<int>> DeleteScore(std::string_view n, double s) override {
    return Call(&Store::DeleteScore, n, s);
  }
  StoreResult<RetentionResult> PurgeExpired(Millis before, Millis now) override {
    return Call(&Store::PurgeExpired, before, now);
  }
  StoreResult<std::vector<KeptScore>> LoadWeek(int w) override { return Call(&Store::LoadWeek, w); }
  StoreResult<std::optional<KeptScore>> LoadUserWeekBest(UserId u, int w) override {
    return Call(&Store::LoadUserWeekBest, u, w);
  }
  StoreResult<std::vector<std::pair<int, std::int64_t>>> ListWeeks(int l) override { return Call(&Store::ListWeeks, l); }
  StoreResult<std::vector<std::pair<UserId, std::string>>> UserNames(const std::vector<UserId>& u) override {
    return Call(&Store::UserNames, u);
  }

 private:
  Store* Get();
  bool Open(bool respectInterval, std::string* error);

  template <class R, class... P, class... A>
  R Call(R (Store::*method)(P...), A&&... args) {
    Store* store = Get();
    if (!store) return R::Error("database unavailable");
    return (store->*method)(std::forward<A>(args)...);
  }

  Opener opener_;
  OnOpen onOpen_;
  std::chrono::milliseconds retryInterval_;
  std::mutex openMutex_;
  std::chrono::steady_clock::time_point nextTry_{};
  std::unique_ptr<Store> store_;
  std::atomic<Store*> open_{nullptr};
};

}  // namespace server
