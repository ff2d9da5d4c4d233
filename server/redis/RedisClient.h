// A small synchronous Redis client over hiredis for the shared rank index and
// rate limits: commands are argument vectors (never text put together from
// values), sent pipelined, each connection used by one thread at a time from
// a pool. A connection that fails is dropped; while Redis cannot be reached,
// calls fail at once for a short while instead of each waiting for a
// connect, and the pool connects again by itself afterwards.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.h"

struct redisContext;

namespace server::redis {

struct Reply {
  enum class Type { kNil, kString, kInteger, kArray, kStatus, kError };
  Type type = Type::kNil;
  std::string text;  // kString, kStatus, kError
  long long integer = 0;
  std::vector<Reply> elements;

  bool IsNil() const { return type == Type::kNil; }
  bool IsError() const { return type == Type::kError; }
};

using Command = std::vector<std::string>;

struct Options {
  // "HOST:PORT", "[IPv6]:PORT" or "unix:/path/to/redis.sock".
  std::string address = "127.0.0.1:6379";
  std::string password;  // AUTH when not empty; never logged
  int timeoutMs = 1000;  // connect and every reply
  int poolSize = 8;
  // After a failed connect, calls fail at once for this long.
  int retryAfterMs = 200;
};

// Where `address` points; false when it is none of the forms above.
struct Address {
  std::string host;  // empty for a Unix socket
  int port = 0;
  std::string socketPath;
};
bool ParseAddress(std::string_view text, Address& out);

class Connection {
 public:
  static engine::Result<std::unique_ptr<Connection>> Open(const Options& options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends all commands, then reads all replies (one round trip). An error
  // reply is a Reply of kError, not a failure; a failure means the
  // connection is unusable.
  engine::Result<std::vector<Reply>> Pipeline(const std::vector<Command>& commands);

 private:
  explicit Connection(redisContext* context) : context_(context) {}
  redisContext* context_;
};

class Pool {
 public:
  explicit Pool(Options options);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Pipeline() on a pooled connection; once more on a fresh connection when
  // a pooled one turns out broken (Redis restarted since it was last used).
  engine::Result<std::vector<Reply>> Pipeline(const std::vector<Command>& commands);
  engine::Result<Reply> Run(const Command& command);

 private:
  engine::Result<std::unique_ptr<Connection>> Take(bool fresh);
  void Give(std::unique_ptr<Connection> conn);

  Options options_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;
  std::chrono::steady_clock::time_point downUntil_{};
  std::string downReason_;
  bool downLogged_ = false;
};

// A Lua script run by EVALSHA, loaded with EVAL when Redis does not know it
// yet (after a restart or a flush).
class Script {
 public:
  explicit Script(std::string source);
  // keys and arguments after the script's hash and key count.
  engine::Result<Reply> Run(Pool& pool, const std::vector<std::string>& keys,
                            const std::vector<std::string>& args) const;
  const std::string& sha1() const { return sha1_; }

 private:
  std::string source_;
  std::string sha1_;
};

}  // namespace server::redis
