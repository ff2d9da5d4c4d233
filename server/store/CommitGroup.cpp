/*
 * Opens a store group in the constructor, lets code on the same thread find it through a
 * thread-local pointer, and on End commits it and calls the queued callbacks with the outcome.
 */
#include "server/store/CommitGroup.h"

#include <utility>

namespace server {
namespace {

thread_local CommitGroup* tCurrent = nullptr;

}  // namespace

CommitGroup::CommitGroup(Store& store) : store_(store), outer_(tCurrent) {
  store_.BeginGroup();
  tCurrent = this;
}

CommitGroup::~CommitGroup() {
  if (!ended_) (void)End();
}

CommitGroup* CommitGroup::Current() { return tCurrent; }

void CommitGroup::AfterCommit(Then then) { after_.push_back(std::move(then)); }

StoreResult<GroupCommit> CommitGroup::End() {
  ended_ = true;
  tCurrent = outer_;
  StoreResult<GroupCommit> committed = store_.EndGroup();
  // What runs now may post more work, but never into this group.
  std::vector<Then> after = std::move(after_);
  after_.clear();
  // Points into committed, so a callback that needs the text after it returns must copy it.
  const std::string* failure = committed ? nullptr : &committed.error();
  for (Then& then : after) then(failure);
  return committed;
}

void AfterCommit(CommitGroup::Then then) {
  if (CommitGroup* group = CommitGroup::Current()) return group->AfterCommit(std::move(then));
  then(nullptr);
}

}  // namespace server
