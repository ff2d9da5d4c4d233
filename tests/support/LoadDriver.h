// A bounded load of game clients against one or more score server instances
// on loopback: keep-alive HTTPS clients (one thread each) that sign their
// requests like the game and mix uploads, ranks, pages, usernames and
// backups. A client starts on instance (its number mod the number of
// instances) and moves to the next one when a connection fails, as behind
// a load balancer. Every answer is sorted into a class; each client keeps
// the scores whose upload was acknowledged, so a test can count them back.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol/Endpoints.h"
#include "tests/support/AccountKeys.h"

namespace testsupport {

struct LoadOptions {
  std::vector<int> ports;
  int clients = 256;
  double seconds = 10;
  std::filesystem::path secretsFile;
  std::filesystem::path certificate;  // the servers' certificate, trusted as is
  std::string userPrefix = "loadcat";
  // "mixed" (uploads, ranks, pages, usernames and backups); or one endpoint
  // only: "ranks" (getLeaderboardRanks of the client's own score, uploaded
  // at registration), "page" (pages anywhere on the board), "top" (the
  // first ten pages, where the leaderboard opens), "getVersion" or
  // "updateScore" (ever higher scores); "webBoard", "webWeek", "webApi"
  // (GETs of the first four pages of the public all-time board, of this
  // week's board, or of the all-time board's JSON); or "setup": the registration alone
  // (a user and a score each), no timed run.
  std::string mode = "mixed";
  // A request without an answer after this long counts as a hang.
  int hangMs = 30'000;
  // The servers' clock (Unix milliseconds) the account signatures are timed
  // by; 0: the system clock.
  std::int64_t clockMs = 0;
  // Where the users' account keys are kept between runs of separate
  // processes ("name key" lines; read at the start, written after the
  // registration); empty: only within this process (AccountKeys::Shared).
  std::filesystem::path keysFile;
};

struct LoadClient {
  std::string user;
  std::string accountKey;  // the user's, from its registration ("" if none came)
  std::vector<double> acknowledged;  // uploads answered "1", in order
  // Steady-clock time of each acknowledged upload (for "resumed after").
  std::vector<std::chrono::steady_clock::time_point> acknowledgedAt;
};

struct LoadFigures {
  long long requests = 0;
  long long answered = 0;          // 200 with an answer of the endpoint's own
  long long connectionFailed = 0;  // 200 with "Connection failed" in the body
  long long forbidden = 0;         // 403
  long long serverErrors = 0;      // 5xx
  long long otherStatus = 0;       // any other status
  long long transportErrors = 0;   // connection refused, reset, closed
  long long hangs = 0;             // no answer within hangMs
  double seconds = 0;
  double p50Us = 0;
  double p99Us = 0;
  std::vector<LoadClient> clients;

  double rps() const { return seconds > 0 ? static_cast<double>(requests) / seconds : 0; }
  // One line: "name: requests=... rps=... p50_us=... p99_us=... 5xx=... ...".
  std::string Line(const std::string& name) const;
};

// One game client's keep-alive HTTPS connection, signing like the game,
// for a test that needs requests from several threads at once (the game's
// own client is for the main thread only). Each object on one thread.
class GameConnection {
 public:
  GameConnection(const std::filesystem::path& certificate, const std::filesystem::path& secretsFile);
  ~GameConnection();
  GameConnection(const GameConnection&) = delete;
  GameConnection& operator=(const GameConnection&) = delete;
  // The body, or the status or transport error in angle brackets. Signed
  // with the keys of keys(), which learn from the answers as the game does.
  std::string Call(int port, protocol::Endpoint endpoint, const std::vector<std::string>& values);
  // Other keys than AccountKeys::Shared(), and the servers' clock (Unix
  // milliseconds) the signatures are timed by (default: the system's).
  void UseKeys(std::shared_ptr<AccountKeys> keys);
  AccountKeys& keys();
  void SetClock(std::function<std::int64_t()> unixMs);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Registers every client's user (on the instance it starts on), then runs
// the mix for `seconds`; returns when every client has stopped. Nothing when
// the secrets file cannot be read, no port is given or the mode is unknown.
LoadFigures RunLoad(const LoadOptions& options);

// The modes RunLoad knows.
bool KnownLoadMode(const std::string& mode);

// The name of client `i`.
std::string LoadUser(const std::string& prefix, int i);

// Records a figures line: printed, and appended to the file named by
// LUNADRIFT_LOAD_FIGURES when that is set (`make loadtest` collects them).
void RecordFigures(const std::string& line);

// "full" when the environment asks for the long form of the load tests
// (LUNADRIFT_LOAD_FORM=full); the short form otherwise.
bool FullLoadForm();

}  // namespace testsupport
