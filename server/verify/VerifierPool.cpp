/*
 * Runs queued replays through external verifier processes and turns their one-line JSON answers
 * into verdicts. Each thread loops in Work: it takes a job from the store, finds the executable
 * for the job's build, has its own Worker play the replay, and posts the verdict to the writer
 * thread, where the store records it and the follow callback gets the result. Processes stay alive
 * between jobs and are started on first need or after End has reset them. The threads share a wake
 * counter under the mutex and an atomic stop flag, which Stop sets before it wakes and joins them.
 */
#include "server/verify/VerifierPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "protocol/TextForms.h"
#include "server/ServerLog.h"
#include "server/telemetry/Metrics.h"

extern char** environ;

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

// The value of "key": in a verdict line: a string's raw text (escapes
// kept, enough for a reason), a number's or literal's text, or nullopt.
std::optional<std::string> JsonField(std::string_view line, std::string_view key) {
  // The quotes and colon are part of the search, so "score" does not match inside a longer key;
  // the colon must follow the key directly.
  const std::string needle = "\"" + std::string(key) + "\":";
  const std::size_t at = line.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t i = at + needle.size();
  if (i < line.size() && line[i] == '"') {
    std::string text;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      // The backslash is dropped and the next character taken as it is, so an escaped quote does
      // not end the text.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      text.push_back(line[i]);
    }
    return text;
  }
  // Anything unquoted runs to the next comma or brace: {"score":12.5} gives 12.5. Without either,
  // the rest of the line is taken.
  const std::size_t end = line.find_first_of(",}", i);
  return std::string(line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
}

}  // namespace

RunVerdict ParseVerdictLine(std::string_view line) {
  RunVerdict verdict;
  const std::optional<std::string> kind = JsonField(line, "verdict");
  const std::optional<std::string> score = JsonField(line, "score");
  if (score && *score != "null") {
    char* end = nullptr;
    const double value = std::strtod(score->c_str(), &end);
    // The whole text must be a number: "12x" leaves the score unset, and so does an empty string.
    if (end != score->c_str() && *end == '\0') verdict.score = value;
  }
  const std::optional<std::string> reason = JsonField(line, "reason");
  if (reason && *reason != "null") verdict.detail = *reason;
  // An "ok" without a usable score falls through to a failure, since there would be nothing to
  // compare with the claimed score.
  if (kind == "ok" && verdict.score) {
    verdict.status = RunStatus::kVerified;
  } else if (kind == "mismatch") {
    verdict.status = RunStatus::kRejected;
  } else {
    verdict.status = RunStatus::kFailed;
    if (!kind) verdict.detail = "the verifier's answer is not a verdict";
    if (verdict.detail.empty()) verdict.detail = "refused by the verifier";
  }
  return verdict;
}

// One worker's verifier processes, one for each build id it has played.
class VerifierPool::Worker {
 public:
  // A pid of -1 means no process is running; Play then spawns one into the same entry.
  struct Process {
    pid_t pid = -1;
    int in = -1;   // its stdin
    int out = -1;  // its stdout
    std::string pending;  // read past the last line
  };

  ~Worker() {
    for (auto& [path, p] : processes_) End(p);
  }

  // Plays one run; the verdict, or a failure that says what went wrong.
  RunVerdict Play(const std::filesystem::path& path, const std::string& replay, double cpuLimitS,
                  const std::atomic<bool>& stopping) {
    // The first play of a path creates an empty entry. The key is the executable's path, so builds
    // that share a path share a process.
    Process& p = processes_[path.string()];
    if (p.pid < 0) {
      if (std::string why = Spawn(path, cpuLimitS, p); !why.empty()) return Failed(why);
    }
    // The byte count tells the verifier where the replay ends, as its stdin stays open for further
    // jobs: "abc" is sent as "3\nabc".
    const std::string job = std::to_string(replay.size()) + "\n" + replay;
    // With a CPU limit of 10 s this is 10 * 3000 + 10000 = 40000 ms, or 40 s of wall time.
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long long>(cpuLimitS * 3000.0) + 10'000);
    std::size_t sent = 0;
    std::string line;
    while (true) {
      if (stopping.load()) {
        End(p);
        return Failed("the server stopped during the run");
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        End(p);
        return Failed("the verifier did not answer within " + protocol::FormatDouble(cpuLimitS * 3 + 10) + " s");
      }
      if (const std::size_t nl = p.pending.find('\n'); nl != std::string::npos) {
        line = p.pending.substr(0, nl);
        p.pending.erase(0, nl + 1);
        break;
      }
      // Both pipes are polled together, so a large replay cannot block the reading of output. Once
      // the job is sent the descriptor is -1, which poll ignores; a writable pipe would otherwise
      // wake the loop at once each time.
      pollfd fds[2] = {{p.out, POLLIN, 0}, {sent < job.size() ? p.in : -1, POLLOUT, 0}};
      // Waits at most 200 ms, so that a stop is noticed soon even while the verifier is silent.
      const int n = poll(fds, 2, static_cast<int>(std::min<long long>(left, 200)));
      if (n < 0 && errno != EINTR) return Ended(p, "poll failed");
      if (n <= 0) continue;
      if (fds[1].revents & (POLLERR | POLLHUP)) return Ended(p, "the verifier ended");
      if (fds[1].revents & POLLOUT) {
        // The pipe does not block and may take just part of the job; `sent` remembers where to go
        // on.
        const ssize_t w = write(p.in, job.data() + sent, job.size() - sent);
        if (w < 0 && errno != EAGAIN && errno != EINTR) return Ended(p, "the verifier ended");
        if (w > 0) sent += static_cast<std::size_t>(w);
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[4096];
        const ssize_t r = read(p.out, buffer, sizeof buffer);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) {
          // A last line may have come before the end (the CPU limit's).
          if (const std::size_t nl = p.pending.find('\n'); nl != std::string::npos) continue;
          return Ended(p, "the verifier ended");
        }
        if (r > 0) p.pending.append(buffer, static_cast<std::size_t>(r));
        // Bounds the memory that output without a line end can take.
        if (p.pending.size() > 64 * 1024 && p.pending.find('\n') == std::string::npos) {
          End(p);
          return Failed("the verifier's answer is not a verdict");
        }
      }
    }
    RunVerdict verdict = ParseVerdictLine(line);
    // After a failed verdict (its CPU limit) the process is gone or going.
    if (verdict.status == RunStatus::kFailed) End(p, 2'000);
    return verdict;
  }

 private:
  static RunVerdict Failed(std::string why) {
    RunVerdict v;
    v.status = RunStatus::kFailed;
    v.detail = std::move(why);
    return v;
  }

  // The process ended (or broke its pipes) in the middle of a run.
  static RunVerdict Ended(Process& p, std::string why) {
    // The process is reaped first because its wait status completes the message, as in "the
    // verifier ended (exit 3)".
    const int status = End(p, 2'000);
    if (status >= 0 && WIFSIGNALED(status)) {
      why += std::string(" (signal ") + std::to_string(WTERMSIG(status)) + ")";
    } else if (status >= 0 && WIFEXITED(status)) {
      why += " (exit " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    return Failed(why);
  }

  // Stops the process (killed unless it ends within `graceMs`) and gives
  // its wait status.
  static int End(Process& p, int graceMs = 0) {
    // Closing its stdin gives the verifier an end of file, so it can leave by itself within the
    // grace time.
    if (p.in >= 0) close(p.in);
    if (p.out >= 0) close(p.out);
    p.in = p.out = -1;
    p.pending.clear();
    int status = -1;
    if (p.pid > 0) {
      // Looks without blocking, then every 5 ms: a grace of 2000 ms allows 400 more looks, a grace
      // of 0 none.
      pid_t done = waitpid(p.pid, &status, WNOHANG);
      // A process that closed its pipes may not have ended yet.
      for (int waited = 0; done == 0 && waited < graceMs; waited += 5) {
        usleep(5'000);
        done = waitpid(p.pid, &status, WNOHANG);
      }
      // Zero means it still runs. After the kill a blocking wait reaps it, so no zombie is left.
      if (done == 0) {
        kill(p.pid, SIGKILL);
        while (waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
        }
      }
    }
    p.pid = -1;
    return status;
  }

  // Starts a verifier with its stdin and stdout on two pipes. Returns an empty string on success,
  // otherwise the reason, with `p` left untouched.
  static std::string Spawn(const std::filesystem::path& path, double cpuLimitS, Process& p) {
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps these ends out of verifiers that other workers start at the same time;
    // an inherited copy would hold a pipe open and hide its end of file. The dup2 copies on stdin
    // and stdout do not carry the flag.
    if (pipe2(toChild, O_CLOEXEC) != 0) return std::string("no pipe: ") + std::strerror(errno);
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
      close(toChild[0]);
      close(toChild[1]);
      return std::string("no pipe: ") + std::strerror(errno);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    const std::string program = path.string();
    const std::string limit = protocol::FormatDouble(cpuLimitS);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--jobs"),
                               const_cast<char*>("--cpu-limit"), const_cast<char*>(limit.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here, or reading would not report the end of file when the
    // verifier exits.
    close(toChild[0]);
    close(fromChild[1]);
    // posix_spawn returns the error number itself rather than setting errno.
    if (rc != 0) {
      close(toChild[1]);
      close(fromChild[0]);
      return "cannot start the verifier " + program + ": " + std::strerror(rc);
    }
    // Affects the server's ends alone; the verifier still sees ordinary blocking pipes.
    fcntl(toChild[1], F_SETFL, O_NONBLOCK);
    fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
    p = Process{pid, toChild[1], fromChild[0], {}};
    return {};
  }

  std::map<std::string, Process> processes_;
};

// Starts no thread. The store and clock are held by reference and must outlive the pool.
VerifierPool::VerifierPool(Store& store, const ServerClock& clock, VerifierPoolSettings settings,
                           std::function<void(std::function<void()>)> postWrite,
                           std::function<void(const ScoreResult&)> follow)
    : store_(store), clock_(clock), settings_(std::move(settings)), postWrite_(std::move(postWrite)),
      follow_(std::move(follow)) {}

VerifierPool::~VerifierPool() { Stop(); }

void VerifierPool::Start() {
  // A verifier that ends while a job is written to it must not end the
  // server with SIGPIPE: the write fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);
  // The Worker lives on its thread's stack, so its processes need no lock and are ended when Work
  // returns. Two workers and three verifier paths can mean six processes.
  for (int i = 0; i < settings_.workers; ++i) {
    threads_.emplace_back([this] {
      Worker worker;
      Work(worker);
    });
  }
}

// May be called again, as the destructor does after an explicit Stop: the thread list is empty by
// then.
void VerifierPool::Stop() {
  stopping_ = true;
  Wake();
  for (auto& t : threads_) t.join();
  threads_.clear();
}

// Counting under the lock keeps a wake that arrives between a worker's empty look at the queue and
// its wait from being lost.
void VerifierPool::Wake() {
  {
    std::lock_guard lock(mutex_);
    ++wakes_;
  }
  wake_.notify_one();
}

// The pointer leads into settings_ and stays valid as long as the pool. The first entry wins if a
// build is listed twice.
const std::filesystem::path* VerifierPool::VerifierFor(std::string_view buildId) const {
  for (const auto& v : settings_.verifiers) {
    if (v.buildId == buildId) return &v.path;
  }
  return nullptr;
}

bool VerifierPool::Plays(std::string_view buildId) const { return VerifierFor(buildId) != nullptr; }

void VerifierPool::Work(Worker& worker) {
  std::uint64_t seen = 0;
  while (!stopping_.load()) {
    auto taken = store_.TakeRunJob(clock_.NowMs(), settings_.leaseMs);
    if (!taken) LogDebug("verifier pool: " + taken.error());
    // A store error and an empty queue are handled alike: wait, then ask again.
    if (!taken || !taken.value()) {
      std::unique_lock lock(mutex_);
      // If `seen` is 4 and a wake makes the count 5 while the store is being asked, the condition
      // already holds and the worker looks again without sleeping.
      wake_.wait_for(lock, settings_.poll, [&] { return stopping_.load() || wakes_ != seen; });
      seen = wakes_;
      continue;
    }
    const RunJob job = std::move(*taken.value());
    RunVerdict verdict;
    if (const std::filesystem::path* path = VerifierFor(job.buildId)) {
      verdict = worker.Play(*path, job.replay, settings_.cpuLimitS, stopping_);
      if (stopping_.load()) return;  // its lease ends and another takes it
    } else {
      verdict.status = RunStatus::kFailed;
      verdict.detail = "no verifier for build " + job.buildId;
    }
    if (verdict.status == RunStatus::kFailed) {
      LogWarning("verifier pool: run " + std::to_string(job.id) + " failed: " + verdict.detail);
    }
    // Counted when the verdict is reached, so before the store has recorded it, and before
    // `verdict` is moved away below.
    ops::Metrics::Get().Count(verdict.status == RunStatus::kVerified   ? ops::Metrics::Counter::kRunsVerified
                              : verdict.status == RunStatus::kRejected ? ops::Metrics::Counter::kRunsRejected
                                                                       : ops::Metrics::Counter::kRunsFailed);
    // The job captures `this`, so the pool must still exist when the writer runs it. If recording
    // fails, the error is logged and follow_ is not called.
    postWrite_([this, id = job.id, verdict = std::move(verdict)] {
      auto finished = store_.FinishRun(id, verdict, settings_.matchWindowMs, clock_.NowMs());
      if (!finished) return LogError("verifier pool: the verdict of run " + std::to_string(id) + ": " + finished.error());
      follow_(finished.value());
    });
  }
}

}  // namespace server
