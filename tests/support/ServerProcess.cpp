/*
 * Runs the server executable as a child process inside a temporary folder that holds its config,
 * clock, database and output files. The constructor writes the clock and config, Start spawns the
 * child and polls its stdout file for the port lines, and Stop or Kill ends and reaps it. A
 * positive pid_ is the one mark of a running child, so each path that reaps the child resets it to
 * -1. Settings, environment and folder outlast a stop, so a test can start the server again on the
 * same data.
 */
#include "tests/support/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

// A file that cannot be opened reads as an empty string, so callers need no separate check for it.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// 2026-01-01 00:00:00 UTC, the clock every test starts from.
constexpr std::int64_t kStartClockMs = 1'767'225'600'000;

// Starts args[0] with the given output files and returns its pid, or -1 when the spawn fails.
// posix_spawn does not search PATH, so args[0] has to be a path to the executable. Entries in
// environment replace inherited ones of the same name.
pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& out, const std::filesystem::path& err,
            const std::map<std::string, std::string>& environment = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Stdout starts empty on each spawn, while stderr is appended to, so server.log keeps the
  // messages of earlier starts.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The name is the text before the first "=": "ASAN_OPTIONS=a=1" is looked up as
    // "ASAN_OPTIONS". Overridden entries are left out here, so the child does not see two values
    // for one name.
    if (!environment.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
  }
  for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken once envText is complete, because a growing vector may move its strings and
  // leave earlier pointers dangling.
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The build's server, or the one LUNADRIFT_SERVER_EXE names (a benchmark of
// an older build).
std::string ServerExecutable() {
  const char* other = std::getenv("LUNADRIFT_SERVER_EXE");
  return other && *other ? other : LUNADRIFT_SERVER_EXE;
}

int WaitExit(pid_t pid) {
  int status = 0;
  // A signal handled by the test process can interrupt the wait; the child is not reaped yet then,
  // so the wait is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::filesystem::path ServerProcess::CertificatePath() { return LUNADRIFT_TLS_CERT_PATH; }
std::filesystem::path ServerProcess::SecretsPath() { return LUNADRIFT_SECRETS_PATH; }
std::filesystem::path ServerProcess::KeyPath() { return LUNADRIFT_TLS_KEY_PATH; }
std::filesystem::path ServerProcess::Executable() { return ServerExecutable(); }

ServerProcess::ServerProcess(std::map<std::string, std::string> settings) : settings_(std::move(settings)) {
  // mkdtemp replaces the X characters in place, so the pattern has to be a writable string and
  // holds the real folder name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "lunadrift-server-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  dir_ = pattern;
  SetClock(kStartClockMs);
  WriteConfig();
}

ServerProcess::~ServerProcess() {
  if (running()) Kill();
  // With an error code remove_all reports failure without throwing, as a destructor needs.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void ServerProcess::WriteConfig() const {
  std::map<std::string, std::string> config = {
      {"listen_address", "127.0.0.1"},
      {"port", "0"},
      {"threads", "2"},
      {"database", database().string()},
      {"tls_cert", LUNADRIFT_TLS_CERT_PATH},
      {"tls_key", LUNADRIFT_TLS_KEY_PATH},
      {"secrets_file", LUNADRIFT_SECRETS_PATH},
      {"rate_limit_per_second", "0"},
      {"web_rate_limit_per_second", "0"},
      {"clock_file", (dir_ / "clock").string()},
      {"admin_poll_ms", "20"},
      {"log_level", "info"},
      {"default_version", "1.0"},
      // Scores are kept as they come unless a test turns verification on.
      {"verify_scores_above", "1000000000000000"},
      {"verify_workers", "0"},
  };
  // Test settings win over the defaults. An empty value drops the key from the file, so
  // {"threads", ""} leaves the server without a threads line.
  for (const auto& [k, v] : settings_) config[k] = v;
  // Whole, then renamed: a reload never reads half a file.
  {
    // The inner scope closes the stream, and so flushes it, before the rename puts the file in
    // place.
    std::ofstream out(dir_ / "server.conf.tmp");
    for (const auto& [k, v] : config) {
      if (!v.empty()) out << k << " = " << v << "\n";
    }
  }
  std::filesystem::rename(dir_ / "server.conf.tmp", dir_ / "server.conf");
}

void ServerProcess::Configure(const std::map<std::string, std::string>& changes) {
  // Changes add to the earlier settings and stay for later starts. This only rewrites the file; a
  // running server gets no signal from here.
  for (const auto& [k, v] : changes) settings_[k] = v;
  WriteConfig();
}

void ServerProcess::Signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

void ServerProcess::SetClock(std::int64_t unixMs) {
  clockMs_ = unixMs;
  // Written whole, then renamed: the server never reads half a number.
  const auto tmp = dir_ / "clock.tmp";
  {
    std::ofstream out(tmp);
    out << unixMs << "\n";
  }
  std::filesystem::rename(tmp, dir_ / "clock");
}

bool ServerProcess::Start() {
  if (running()) return true;
  // Each start has its own stdout file, so the port line of an earlier start cannot be taken for
  // this one's.
  const auto out = dir_ / ("stdout." + std::to_string(++starts_));
  pid_ = Spawn({Executable(), "--config", (dir_ / "server.conf").string()}, out, dir_ / "server.log",
               environment_);
  if (pid_ <= 0) return false;
  // Up to a minute for a loaded machine: the line comes once it listens.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadFile(out);
    // The main listener's line, not the admin listener's before it.
    std::size_t at = text.find("listening on 127.0.0.1:");
    while (at != std::string::npos && at > 0 && text[at - 1] != '\n') at = text.find("listening on 127.0.0.1:", at + 1);
    // The newline after the match shows that the port is written in full; without this check a
    // half-written "4312" of "43127" could be read as the port.
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      port_ = std::atoi(text.c_str() + at + 23);
      const std::size_t admin = text.find("admin listening on 127.0.0.1:");
      adminPort_ = admin == std::string::npos ? 0 : std::atoi(text.c_str() + admin + 29);
      return port_ > 0;
    }
    int status = 0;
    // A child that exits early is reaped here, so pid_ must be reset: the number no longer belongs
    // to it and running() would stay true.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Kill();
  return false;
}

int ServerProcess::Stop() {
  if (!running()) return -1;
  kill(pid_, SIGTERM);
  const int code = WaitExit(pid_);
  pid_ = -1;
  return code;
}

void ServerProcess::Kill() {
  if (!running()) return;
  kill(pid_, SIGKILL);
  // SIGKILL still leaves a zombie until it is waited for; after the wait the process no longer
  // writes to the folder.
  WaitExit(pid_);
  pid_ = -1;
}

void ServerProcess::FailSyncsWhile(const std::filesystem::path& trigger) {
  SetEnvironment("LD_PRELOAD", LUNADRIFT_FAILING_SYNC_LIB);
  SetEnvironment("LUNADRIFT_FAIL_SYNC_WHEN", trigger.string());
  // Under ASan the preloaded library comes before the sanitizer's runtime,
  // which it would refuse; the library intercepts nothing ASan needs.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Existing options are kept and joined with a colon: "a=1" becomes
  // "a=1:verify_asan_link_order=0", while an unset or empty variable gives the new option alone.
  SetEnvironment("ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0");
}

std::string ServerProcess::log() const { return ReadFile(dir_ / "server.log"); }

ServerProcess::AdminResult ServerProcess::Admin(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {Executable(), "--config", (dir_ / "server.conf").string(), "admin"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto out = dir_ / "admin.out";
  const auto err = dir_ / "admin.err";
  // Spawn appends to stderr files, so the text of an earlier admin call has to go first.
  std::filesystem::remove(err);
  AdminResult result;
  // environment_ is not passed, so variables from SetEnvironment, such as the failing sync
  // library, do not reach the admin command.
  const pid_t pid = Spawn(argv, out, err);
  if (pid <= 0) return result;
  result.exitCode = WaitExit(pid);
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  return result;
}

}  // namespace testsupport
