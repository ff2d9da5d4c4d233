// Several lunadrift-server instances on one back end (PostgreSQL and Redis,
// or SQLite for the one-process comparison), one clock for all, and what the
// load and fault tests check afterwards: every acknowledged upload still
// kept (or pushed out by ten better ones of its user), the board every
// instance shows equal to the store's, each client's ranks agreeing with it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/server/LiveServer.h"
#include "tests/support/LoadDriver.h"

namespace servertest {

struct BoardRow {
  std::string name;
  double score = 0;
  bool operator==(const BoardRow&) const = default;
};

class Cluster {
 public:
  // `durable`: PostgreSQL with fsync, for figures; otherwise a quick one.
  Cluster(Backend backend, bool durable, std::map<std::string, std::string> settings = {});
  ~Cluster();

  bool ok() const { return services_.ok(); }
  std::string log() const;
  // Starts instances until `count` run.
  bool Grow(int count);
  ServerProcess& instance(std::size_t i) { return *instances_.at(i); }
  std::size_t size() const { return instances_.size(); }
  std::vector<int> Ports() const;  // of the running instances
  BackendServices& services() { return services_; }

  testsupport::LoadOptions Load(double seconds, int clients = 256) const;

  // The store's leaderboard, in leaderboard order, read from the database.
  std::vector<BoardRow> StoreBoard() const;
  // Every page an instance answers, in order ("" on a failed page).
  static std::vector<BoardRow> ServedBoard(ServerProcess& server);
  // The kept scores of each user, from the database.
  std::map<std::string, std::vector<double>> KeptByUser() const;

  // Acknowledged uploads that are neither kept nor pushed out by ten better
  // ones of the same user.
  long long Lost(const testsupport::LoadFigures& figures) const;
  // Waits (bounded) until every running instance serves the store's board;
  // then compares each client's best kept score's rank with the board.
  void ExpectBoardsAgree(const testsupport::LoadFigures& figures);

 private:
  BackendServices services_;
  std::map<std::string, std::string> settings_;
  std::vector<std::unique_ptr<ServerProcess>> instances_;
};

// The checks every load run must pass: no 5xx, no hang.
void ExpectServed(const testsupport::LoadFigures& figures);

}  // namespace servertest
