// Group commit on a writer thread: the changes that queued up while the
// previous commit was syncing run one after another in one transaction of
// the store, each its own savepoint, and one sync commits them all. Only
// then does anything learn of them: what a change's job wants done after
// its commit (its answer, its rank-index update) is handed to the group and
// runs once the group's commit is durable, in the order it was handed over;
// when that commit fails, every one of them learns of the failure instead,
// and no change of the group is acknowledged.
//
// One group at a time on a thread. Code that runs outside a group (tests,
// admin commands, a job posted to run alone) commits each change by itself
// and acts at once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "server/store/Store.h"

namespace server {

class CommitGroup {
 public:
  // `failure` is null when the group committed, else why it did not.
  using Then = std::function<void(const std::string* failure)>;

  explicit CommitGroup(Store& store);
  ~CommitGroup();  // ends the group if End did not
  CommitGroup(const CommitGroup&) = delete;
  CommitGroup& operator=(const CommitGroup&) = delete;

  // The group open on this thread, or null.
  static CommitGroup* Current();

  // Runs `then` after the group's commit.
  void AfterCommit(Then then);
  // Commits the group, then runs what was handed over, in order. The
  // error when the commit failed.
  StoreResult<GroupCommit> End();

 private:
  Store& store_;
  CommitGroup* outer_;
  bool ended_ = false;
  std::vector<Then> after_;
};

// Runs `then` after the commit of the group open on this thread, or at once
// (as committed) outside a group.
void AfterCommit(CommitGroup::Then then);

}  // namespace server
