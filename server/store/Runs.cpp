// The replayed runs' part of the Store interface that every store shares.
#include "server/store/Store.h"

namespace server {
namespace {

// Gives an error result of whichever type the caller returns, so an operation that a store leaves
// at this default fails openly instead of passing for an empty success.
template <class T>
StoreResult<T> NotKept() {
  return StoreResult<T>::Error("replayed runs: not kept by this store");
}

}  // namespace

const char* RunStatusName(RunStatus status) {
  // There is no default label, so a compiler can warn when a new status has no name here.
  switch (status) {
    case RunStatus::kPending: return "pending";
    case RunStatus::kVerified: return "verified";
    case RunStatus::kRejected: return "rejected";
    case RunStatus::kUnverifiable: return "unverifiable";
    case RunStatus::kFailed: return "failed";
  }
  // Reached for a value that is none of the enumerators, as can come from casting an integer read
  // out of a database to RunStatus.
  return "unknown";
}

StoreResult<RunOutcome> Store::SubmitRun(const RunSubmission&, const RunLimits&, Millis) { return NotKept<RunOutcome>(); }
StoreResult<std::optional<RunJob>> Store::TakeRunJob(Millis, Millis) { return NotKept<std::optional<RunJob>>(); }
StoreResult<ScoreResult> Store::FinishRun(std::int64_t, const RunVerdict&, Millis, Millis) {
  return NotKept<ScoreResult>();
}
StoreResult<ScoreResult> Store::SubmitCheckedScore(std::string_view, double, Millis, Millis) {
  return NotKept<ScoreResult>();
}
StoreResult<std::vector<FlaggedRun>> Store::ListFlagged() { return NotKept<std::vector<FlaggedRun>>(); }
StoreResult<AdminOutcome> Store::ReviewScore(std::string_view, double, bool, Millis) { return NotKept<AdminOutcome>(); }

}  // namespace server
