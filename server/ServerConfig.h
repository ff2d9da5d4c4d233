// The server's configuration file: one "key = value" a line, a line that
// starts with "#" is a comment (a "#" after a value is an error, not a
// comment, so a value is never cut short unnoticed), and each key appears at
// most once. Relative paths, the default database's included, are taken
// from the file's folder. Every key has a
// default; a deployment sets at least the database, TLS key, certificate and
// secrets file (README: "Deploying the score server").
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.h"

namespace server {

struct ServerConfig {
  std::string listenAddress = "127.0.0.1";
  int port = 8443;  // 0: any free port (printed at start)
  int threads = 0;  // 0: one per core
  // "sqlite": one process, the file below and the in-memory rank index.
  // "postgresql": any number of instances on one PostgreSQL database, with
  // the rank index, rate limits and bans they share in Redis and PostgreSQL.
  std::string store = "sqlite";
  std::filesystem::path database = "lunadrift-scores.db";
  // PostgreSQL: libpq keywords ("host=... port=... dbname=... user=..."),
  // the password, if any, in a file of its own (never in this file).
  std::string postgresConninfo;
  std::filesystem::path postgresPasswordFile;
  int postgresPoolSize = 16;
  int postgresTimeoutMs = 5'000;
  // Redis: "HOST:PORT" or "unix:/path/to/redis.sock".
  std::string redisAddress;
  std::filesystem::path redisPasswordFile;
  std::string redisPrefix = "lunadrift";
  int redisPoolSize = 16;
  int redisTimeoutMs = 1'000;
  int rankCheckMs = 500;         // how often an instance checks the shared rank set
  int rankRepairAfterMs = 2'000;  // an unconfirmed rank change this old is put in by any instance
  std::filesystem::path tlsKey;
  std::filesystem::path tlsCert;
  std::filesystem::path secretsFile;
  std::size_t maxConnections = 1024;
  std::size_t maxConnectionsPerAddress = 32;  // per client address (the PROXY header's behind a load balancer)
  int tlsHandshakeTimeoutMs = 5'000;          // a new connection's TLS handshake (and PROXY header)
  int requestTimeoutMs = 10'000;  // a whole request, from the first byte (slowloris)
  int idleTimeoutMs = 30'000;     // keep-alive connection without a request
  std::size_t maxHeaderBytes = 8 * 1024;
  // The load balancers whose connections start with a PROXY protocol
  // header (HAProxy send-proxy-v2, nginx stream proxy_protocol); when set,
  // no other address may connect.
  std::vector<std::string> proxyProtocolFrom;
  double rateLimitPerSecond = 20;  // per client address; 0 turns the limit off
  double rateLimitBurst = 40;
  // The public pages' own limit per client address (the game's endpoints
  // keep theirs); 0 turns it off. Styles, the font and the icon are not
  // counted.
  double webRateLimitPerSecond = 10;
  double webRateLimitBurst = 60;
  // The font the pages are set in: the game's own, from Debian's
  // fonts-comfortaa. Missing, the pages fall back to the browser's sans.
  std::filesystem::path webFont = LUNADRIFT_SERVER_WEB_FONT;
  std::string logLevel = "info";
  std::string defaultVersion;  // getVersion until an admin sets one
  std::filesystem::path clockFile;  // tests only: Unix milliseconds in a file
  int busyTimeoutMs = 5'000;
  int dbRetryMs = 1'000;  // how often a database that would not open is tried again
  int adminPollMs = 500;  // how often admin commands' changes are picked up
  int shutdownGraceMs = 10'000;
  // The admin listener (plain HTTP: /healthz, /readyz, /metrics); off while
  // adminPort is -1, any free port at 0 (printed at start).
  std::string adminListenAddress = "127.0.0.1";
  int adminPort = -1;
  int readyCheckMs = 250;  // how often readiness probes the store (and Redis)
  std::filesystem::path accessLog;  // one line a request; empty: none
  // After SIGTERM, /readyz answers 503 while the server goes on serving for
  // this long, so a balancer's checks take it out before it stops accepting.
  int drainMs = 0;
  // The highest score updateScore keeps; above it the answer is "-1" and
  // the attempt is logged. The default is the protocol's own bound (no
  // ceiling of its own); the packaged configs set ten million, hours of play
  // at the game's fastest scoring (25 an obstacle, 15 and 50 a treat).
  double maxScore = 1e15;
  // Words a username may not contain, one a line; empty: the game's own list.
  std::filesystem::path bannedWordsFile;
  // Client addresses of treat-code redemptions are kept this many days; a
  // daily job clears older ones and purges used or expired export codes.
  int addressRetentionDays = 30;

  // Scores above this reach the public board only once a replay of their
  // run played to them (0: every score). The default is about what a good
  // first week of play reaches.
  double verifyScoresAbove = 10'000;
  // A run matches a score uploaded within this many seconds of it.
  int verifyMatchWindowS = 600;
  // The verifier of each build id whose replays are played ("verifier =
  // BUILDID PATH", one line each); none set: this build's own id and the
  // installed lunadrift-verify. A replay of any other build is unverifiable.
  struct Verifier {
    std::string buildId;
    std::filesystem::path path;
  };
  std::vector<Verifier> verifiers;
  int verifyWorkers = 2;           // verifier processes of this instance
  double verifyCpuLimitS = 10;     // CPU seconds one run may take to replay
  int verifyQueueLimit = 1000;     // runs waiting, over every instance; beyond it submitRun answers "-1"
  int verifyRunsPerMinute = 10;    // runs one user may send a minute
  int verifyLeaseS = 120;          // a worker's hold on a run; a run of a dead worker is taken again after it

  // Where the settings came from: the file (empty when parsed from text),
  // and the file's own values of what the command line may override, so a
  // reload can tell a changed file from an override.
  std::filesystem::path configFile;
  std::string fileListenAddress;
  int filePort = 0;
  std::filesystem::path fileDatabase;
  // Command line only: stop when this process ends (0: never), so a server
  // started for one game session is not left behind.
  int stopWithPid = 0;
};

// `baseDir` resolves relative paths. Unknown keys and bad values are errors
// naming the line.
engine::Result<ServerConfig> ParseConfig(std::string_view text, const std::filesystem::path& baseDir);
engine::Result<ServerConfig> LoadConfig(const std::filesystem::path& path);

// A password kept in a file of its own (postgres_password_file,
// redis_password_file): its first line; "" for no file.
engine::Result<std::string> ReadPasswordFile(const std::filesystem::path& path);

}  // namespace server
