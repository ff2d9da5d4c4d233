/*
 * Starts server processes over one set of back-end services and checks a finished load from two
 * sides: what the database holds and what each instance serves. The constructor prepares the
 * settings, Grow launches instances from them, and Load turns the running ones into options for
 * the load driver. Its figures then go to Lost, which compares acknowledged uploads with the
 * database, and to ExpectBoardsAgree, which compares served pages and ranks with it. On SQLite the
 * database file belongs to the first instance, so Grow must come before the methods that read the
 * store.
 */
#include "tests/server/load/Cluster.h"

#include <sqlite3.h>

#include <pqxx/pqxx>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

namespace servertest {
namespace {

// Boards are compared row by row, so ties need a fixed order too: the earlier reached_ms goes
// first, then the lower id. The two forms differ only in how they test banned, a boolean here and
// an integer in SQLite.
constexpr const char* kBoardSqlPostgres =
    "SELECT u.name, s.score FROM scores s JOIN users u ON u.id = s.user_id WHERE NOT u.banned "
    "ORDER BY s.score DESC, s.reached_ms, s.id";
constexpr const char* kBoardSqlSqlite =
    "SELECT u.name, s.score FROM scores s JOIN users u ON u.id = s.user_id WHERE u.banned = 0 "
    "ORDER BY s.score DESC, s.reached_ms, s.id";
// Banned users are included, so their stored scores still count as kept.
constexpr const char* kKeptSql = "SELECT u.name, s.score FROM scores s JOIN users u ON u.id = s.user_id";

std::vector<BoardRow> SqliteRows(const std::filesystem::path& db, const char* sql) {
  std::vector<BoardRow> rows;
  sqlite3* conn = nullptr;
  if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it must be closed; closing
    // null does nothing. The caller gets an empty list.
    sqlite3_close(conn);
    return rows;
  }
  // The server process may hold a lock on the file, so a read waits up to 10 s instead of failing
  // at once as busy.
  sqlite3_busy_timeout(conn, 10'000);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(conn, sql, -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      // The text pointer is valid only until the next step; BoardRow's string copies it in time.
      rows.push_back(BoardRow{reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                              sqlite3_column_double(stmt, 1)});
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(conn);
  return rows;
}

}  // namespace

Cluster::Cluster(Backend backend, bool durable, std::map<std::string, std::string> settings)
    : services_(backend, testsupport::PostgresServer::Options{durable, 300}) {
  // insert leaves an existing key alone, so a limit passed by the caller wins over this default.
  settings.insert({"max_connections", "4096"});
  // Every load client connects from 127.0.0.1.
  settings.insert({"max_connections_per_address", "4096"});
  settings_ = services_.Settings(std::move(settings));
}

Cluster::~Cluster() {
  for (auto& i : instances_) i->Kill();
}

std::string Cluster::log() const {
  std::string text = services_.log();
  for (std::size_t i = 0; i < instances_.size(); ++i) {
    text += "--- instance " + std::to_string(i) + " ---\n" + instances_[i]->log();
  }
  return text;
}

bool Cluster::Grow(int count) {
  // Killed instances keep their place and count here, so Grow adds to the list but does not
  // replace them.
  while (static_cast<int>(instances_.size()) < count) {
    auto settings = settings_;
    // One clock for all: the time rules must not differ between instances.
    if (!instances_.empty()) settings["clock_file"] = (instances_.front()->dir() / "clock").string();
    // Stored before Start, so that log() includes the output of an instance that failed to start.
    instances_.push_back(std::make_unique<ServerProcess>(settings));
    if (!instances_.back()->Start()) return false;
  }
  return true;
}

std::vector<int> Cluster::Ports() const {
  std::vector<int> ports;
  for (const auto& i : instances_) {
    if (i->running()) ports.push_back(i->port());
  }
  return ports;
}

testsupport::LoadOptions Cluster::Load(double seconds, int clients) const {
  testsupport::LoadOptions options;
  options.ports = Ports();
  options.clients = clients;
  options.seconds = seconds;
  options.secretsFile = ServerProcess::SecretsPath();
  options.certificate = ServerProcess::CertificatePath();
  if (!instances_.empty()) options.clockMs = instances_.front()->clock();
  return options;
}

std::vector<BoardRow> Cluster::StoreBoard() const {
  if (services_.backend() == Backend::kSqlite) return SqliteRows(instances_.front()->database(), kBoardSqlSqlite);
  std::vector<BoardRow> rows;
  pqxx::connection conn(const_cast<BackendServices&>(services_).postgres()->FullConninfo());
  pqxx::nontransaction tx(conn);
  for (const auto& r : tx.exec(kBoardSqlPostgres)) rows.push_back(BoardRow{r[0].as<std::string>(), r[1].as<double>()});
  return rows;
}

std::map<std::string, std::vector<double>> Cluster::KeptByUser() const {
  std::map<std::string, std::vector<double>> kept;
  if (services_.backend() == Backend::kSqlite) {
    for (const auto& r : SqliteRows(instances_.front()->database(), kKeptSql)) kept[r.name].push_back(r.score);
    return kept;
  }
  pqxx::connection conn(const_cast<BackendServices&>(services_).postgres()->FullConninfo());
  pqxx::nontransaction tx(conn);
  for (const auto& r : tx.exec(kKeptSql)) kept[r[0].as<std::string>()].push_back(r[1].as<double>());
  return kept;
}

std::vector<BoardRow> Cluster::ServedBoard(ServerProcess& server) {
  testsupport::ServerClient client(server.baseUrl());
  std::vector<BoardRow> rows;
  for (long long offset = 0;; offset += 10) {
    const auto answer = client.Call(Endpoint::kGetLeaderboardScoresByPage, {protocol::FormatInt(offset)});
    // Without a tab the answer holds no rows: either the end of the board or a failure.
    if (!answer.error.empty() || answer.body.find('\t') == std::string::npos) {
      if (answer.error.empty() && answer.body.find("Connection failed") == std::string::npos) return rows;
      // A failure becomes one row holding the error text, so the result differs from the store's
      // board instead of passing for a shorter one.
      return {BoardRow{"<" + answer.error + answer.body + ">", 0}};
    }
    std::stringstream in(answer.body);
    std::string line;
    std::getline(in, line);  // the total
    std::size_t n = 0;
    while (std::getline(in, line)) {
      const std::size_t tab = line.find('\t');
      rows.push_back(BoardRow{line.substr(0, tab), std::stod(line.substr(tab + 1))});
      ++n;
    }
    // A short page is the last. With 23 rows the pages hold 10, 10 and 3; with 20, the third
    // request finds no rows and ends the loop above.
    if (n < 10) return rows;
  }
}

long long Cluster::Lost(const testsupport::LoadFigures& figures) const {
  const auto kept = KeptByUser();
  long long lost = 0;
  for (const auto& client : figures.clients) {
    const auto it = kept.find(client.user);
    const std::vector<double> none;
    const std::vector<double>& k = it == kept.end() ? none : it->second;
    const double lowest = k.empty() ? 0 : *std::min_element(k.begin(), k.end());
    for (double a : client.acknowledged) {
      const bool held = std::find(k.begin(), k.end(), a) != k.end();
      // A missing score is excused only if ten or more are kept and all beat it. With ten kept and
      // a lowest of 50, a missing 40 was pushed out but a missing 60 is lost; with nine kept,
      // either is lost.
      if (!held && !(k.size() >= 10 && lowest > a)) ++lost;
    }
  }
  return lost;
}

void Cluster::ExpectBoardsAgree(const testsupport::LoadFigures& figures) {
  // Read once, so uploads must have ended before this call.
  const std::vector<BoardRow> truth = StoreBoard();
  for (auto& i : instances_) {
    if (!i->running()) continue;
    // Changes a killed instance committed but never put into the shared
    // rank set are repaired by the others after a moment.
    std::vector<BoardRow> served;
    bool same = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(same = (served = ServedBoard(*i)) == truth) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(same) << "instance on port " << i->port() << " serves " << served.size() << " rows, the store holds "
                      << truth.size();
  }
  const auto ports = Ports();
  // Leaves the function when nothing runs, which also keeps the modulo below from dividing by
  // zero.
  ASSERT_FALSE(ports.empty());
  const auto kept = KeptByUser();
  std::size_t next = 0;
  std::vector<std::unique_ptr<Game>> games;
  for (auto& i : instances_) {
    if (i->running()) games.push_back(std::make_unique<Game>(*i));
  }
  long long wrong = 0;
  for (const auto& client : figures.clients) {
    const auto it = kept.find(client.user);
    if (it == kept.end() || it->second.empty()) continue;
    const double best = *std::max_element(it->second.begin(), it->second.end());
    // Only strictly higher scores count, so ties share a rank: on a board of 500, 300, 300, both
    // 300s are rank 2.
    const auto above = std::count_if(truth.begin(), truth.end(), [&](const BoardRow& r) { return r.score > best; });
    const std::string rank = games[next++ % games.size()]->RankOne(best, client.user);
    if (rank != std::to_string(above + 1)) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << "clients whose rank disagrees with the final board";
}

// Transport errors and "Connection failed" answers are not checked here, because some fault tests
// cause them on purpose; each test judges those itself.
void ExpectServed(const testsupport::LoadFigures& figures) {
  EXPECT_GT(figures.answered, 0);
  EXPECT_EQ(figures.serverErrors, 0);
  EXPECT_EQ(figures.hangs, 0);
  EXPECT_EQ(figures.otherStatus, 0);
  EXPECT_EQ(figures.forbidden, 0);
}

}  // namespace servertest
