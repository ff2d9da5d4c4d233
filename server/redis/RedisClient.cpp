/*
 * Turns address text into hiredis connections, sends batches of commands over them and copies the
 * answers into plain Reply values. Pool::Pipeline takes a connection, runs the batch on it and
 * gives it back, or gives back null so that only its slot is freed. The pool's mutex guards the
 * idle list, the count of open connections and the state of an outage, but is not held while
 * connecting or talking to Redis. Script builds on Pool::Run.
 */
#include "server/redis/RedisClient.h"

#include <hiredis/hiredis.h>
#include <openssl/evp.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <charconv>

#include "server/ServerLog.h"
#include "server/telemetry/Metrics.h"

namespace server::redis {
namespace {

// The remainder keeps tv_usec under a million: 1500 ms becomes 1 s and 500000 us.
timeval ToTimeval(int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return tv;
}

// Copies the whole reply tree, so the hiredis reply can be freed right after. Text is taken by
// length, since Redis strings may hold zero bytes, and a type without a case here becomes kNil.
Reply Convert(const redisReply* r) {
  Reply out;
  switch (r->type) {
    case REDIS_REPLY_STRING:
      out.type = Reply::Type::kString;
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_STATUS:
      out.type = Reply::Type::kStatus;
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_ERROR:
      out.type = Reply::Type::kError;
      out.text.assign(r->str, r->len);
      break;
    case REDIS_REPLY_INTEGER:
      out.type = Reply::Type::kInteger;
      out.integer = r->integer;
      break;
    case REDIS_REPLY_ARRAY:
      out.type = Reply::Type::kArray;
      out.elements.reserve(r->elements);
      for (std::size_t i = 0; i < r->elements; ++i) out.elements.push_back(Convert(r->element[i]));
      break;
    default:
      out.type = Reply::Type::kNil;
  }
  return out;
}

// hiredis writes with write(2): a connection Redis has closed would raise
// SIGPIPE and end the process. Blocked for the call on this thread, and a
// SIGPIPE it raised is taken back before unblocking (as libpq does).
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    sigset_t pending;
    sigpending(&pending);
    // Remembered so that the destructor leaves alone a SIGPIPE that was already pending before
    // this block.
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{0, 0};
      sigtimedwait(&pipe_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool wasPending_ = false;
};

std::string ContextError(const redisContext* c) {
  if (c == nullptr) return "out of memory";
  return c->errstr[0] != '\0' ? std::string(c->errstr) : std::string("connection lost");
}

}  // namespace

// Resets out first, so a rejected address leaves no earlier values in it. "[::1]:6379" gives host
// ::1 and port 6379; the brackets keep the host's colons apart from the one before the port.
bool ParseAddress(std::string_view text, Address& out) {
  out = Address{};
  if (text.rfind("unix:", 0) == 0) {
    out.socketPath = std::string(text.substr(5));
    return !out.socketPath.empty();
  }
  std::string_view host;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  int n = 0;
  // The number has to fill the rest of the text: "6379x" stops short of the end and is refused, as
  // are an empty port, 0 and 65536.
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
  if (host.empty() || ec != std::errc() || end != port.data() + port.size() || n <= 0 || n > 65535) return false;
  out.host = std::string(host);
  out.port = n;
  return true;
}

engine::Result<std::unique_ptr<Connection>> Connection::Open(const Options& options) {
  using R = engine::Result<std::unique_ptr<Connection>>;
  Address address;
  if (!ParseAddress(options.address, address)) return R::Error("bad Redis address");
  const timeval tv = ToTimeval(options.timeoutMs);
  redisContext* c = address.socketPath.empty() ? redisConnectWithTimeout(address.host.c_str(), address.port, tv)
                                               : redisConnectUnixWithTimeout(address.socketPath.c_str(), tv);
  if (c == nullptr || c->err) {
    const std::string why = ContextError(c);
    if (c) redisFree(c);
    return R::Error("cannot connect to Redis: " + why);
  }
  // From here conn owns the context, so the returns below free it through the destructor; the
  // failure above has to free it by hand.
  std::unique_ptr<Connection> conn(new Connection(c));
  if (redisSetTimeout(c, tv) != REDIS_OK) return R::Error("cannot set the Redis timeout");
  if (!options.password.empty()) {
    auto auth = conn->Pipeline({{"AUTH", options.password}});
    if (!auth) return R::Error(auth.error());
    // Redis's own words ("invalid password"), never the password.
    if (auth.value()[0].IsError()) return R::Error("Redis refused the password: " + auth.value()[0].text);
  }
  return R::Ok(std::move(conn));
}

Connection::~Connection() { redisFree(context_); }

engine::Result<std::vector<Reply>> Connection::Pipeline(const std::vector<Command>& commands) {
  using R = engine::Result<std::vector<Reply>>;
  const SigpipeBlock noSigpipe;
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const Command& command : commands) {
    argv.clear();
    lengths.clear();
    for (const std::string& arg : command) {
      argv.push_back(arg.data());
      lengths.push_back(arg.size());
    }
    // Only copies the command into hiredis's output buffer, so argv and lengths can be reused for
    // the next one. The first redisGetReply below sends the buffer.
    if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK) {
      return R::Error("Redis: " + ContextError(context_));
    }
  }
  std::vector<Reply> replies;
  replies.reserve(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    void* raw = nullptr;
    // Replies come in the order of the commands. Returning early can leave later replies unread,
    // which a next batch would take for its own, so the caller must drop the connection after a
    // failure.
    if (redisGetReply(context_, &raw) != REDIS_OK || raw == nullptr) {
      return R::Error("Redis: " + ContextError(context_));
    }
    replies.push_back(Convert(static_cast<redisReply*>(raw)));
    freeReplyObject(raw);
  }
  return R::Ok(std::move(replies));
}

Pool::Pool(Options options) : options_(std::move(options)) { options_.poolSize = std::max(1, options_.poolSize); }

Pool::~Pool() = default;

// open_ counts idle and lent connections and those being opened. A normal call reuses an idle one,
// or waits up to timeoutMs for one or for a free slot; a fresh one skips both the wait and the
// idle list.
engine::Result<std::unique_ptr<Connection>> Pool::Take(bool fresh) {
  using R = engine::Result<std::unique_ptr<Connection>>;
  {
    std::unique_lock lock(mutex_);
    if (!fresh) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.timeoutMs);
      while (idle_.empty() && open_ >= options_.poolSize) {
        if (available_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
            open_ >= options_.poolSize) {
          return R::Error("no free Redis connection");
        }
      }
      if (!idle_.empty()) {
        auto conn = std::move(idle_.back());
        idle_.pop_back();
        return R::Ok(std::move(conn));
      }
    }
    // Tested after the idle list, so connections that are already open stay usable during the
    // pause after a failed connect.
    if (std::chrono::steady_clock::now() < downUntil_) return R::Error(downReason_);
    // The slot is taken before the lock is released, so other threads count this connection while
    // it is still being opened.
    ++open_;
  }
  auto conn = Connection::Open(options_);
  bool logDown = false;
  bool logUp = false;
  {
    std::lock_guard lock(mutex_);
    if (!conn) {
      --open_;
      downUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.retryAfterMs);
      downReason_ = conn.error();
      // exchange returns the old flag, so only the first failure of an outage is logged, and only
      // the first success after it.
      logDown = !std::exchange(downLogged_, true);
    } else {
      logUp = std::exchange(downLogged_, false);
    }
  }
  if (!conn) available_.notify_one();
  if (logDown) LogWarning(conn.error());
  if (logUp) LogInfo("Redis: connected again");
  return conn;
}

// Null stands for a broken connection: only its slot comes back, and the woken thread may open a
// new one.
void Pool::Give(std::unique_ptr<Connection> conn) {
  {
    std::lock_guard lock(mutex_);
    if (conn) {
      idle_.push_back(std::move(conn));
    } else {
      --open_;
    }
  }
  available_.notify_one();
}

engine::Result<std::vector<Reply>> Pool::Pipeline(const std::vector<Command>& commands) {
  using R = engine::Result<std::vector<Reply>>;
  auto conn = Take(false);
  if (!conn) {
    ops::Metrics::Get().Count(ops::Metrics::Counter::kRedisErrors);
    return R::Error(conn.error());
  }
  auto replies = conn.value()->Pipeline(commands);
  if (replies) {
    Give(std::move(conn).value());
    return replies;
  }
  Give(nullptr);
  // The pooled connection may have died with a Redis restart: one fresh try.
  auto again = Take(true);
  if (!again) {
    ops::Metrics::Get().Count(ops::Metrics::Counter::kRedisErrors);
    return R::Error(again.error());
  }
  // The whole batch goes out again, so commands that Redis ran before the connection broke run
  // twice.
  replies = again.value()->Pipeline(commands);
  if (!replies) ops::Metrics::Get().Count(ops::Metrics::Counter::kRedisErrors);
  Give(replies ? std::move(again).value() : nullptr);
  return replies;
}

engine::Result<Reply> Pool::Run(const Command& command) {
  auto replies = Pipeline({command});
  if (!replies) return engine::Result<Reply>::Error(replies.error());
  return engine::Result<Reply>::Ok(std::move(std::move(replies).value().front()));
}

Script::Script(std::string source) : source_(std::move(source)) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(source_.data(), source_.size(), digest, &length, EVP_sha1(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  // Two lowercase digits a byte, high half first: 0xa3 adds "a3". Redis names a cached script by
  // its SHA-1 in this form.
  for (unsigned int i = 0; i < length; ++i) {
    sha1_ += kHex[digest[i] >> 4];
    sha1_ += kHex[digest[i] & 15];
  }
}

engine::Result<Reply> Script::Run(Pool& pool, const std::vector<std::string>& keys,
                                  const std::vector<std::string>& args) const {
  Command command = {"EVALSHA", sha1_, std::to_string(keys.size())};
  command.insert(command.end(), keys.begin(), keys.end());
  command.insert(command.end(), args.begin(), args.end());
  auto reply = pool.Run(command);
  // Only NOSCRIPT, which means nothing ran, leads to EVAL; other errors go to the caller. EVAL
  // takes the same key count, keys and arguments, so just two entries change, and it makes Redis
  // keep the script for the next EVALSHA.
  if (reply && reply.value().IsError() && reply.value().text.rfind("NOSCRIPT", 0) == 0) {
    command[0] = "EVAL";
    command[1] = source_;
    reply = pool.Run(command);
  }
  return reply;
}

}  // namespace server::redis
