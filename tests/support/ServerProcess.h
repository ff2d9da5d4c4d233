// The real lunadrift-server for end-to-end tests: started from the build
// tree with its own config, database and clock file in a fresh temporary
// folder, on a free loopback port it reports, and stopped (or killed) by the
// test. The server's clock is the clock file, so days pass at once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

class ServerProcess {
 public:
  // Config keys over the test defaults (loopback, port 0, rate limit off,
  // the build tree's development key, certificate and secrets).
  explicit ServerProcess(std::map<std::string, std::string> settings = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // An environment variable of the server's next starts, over this process's.
  void SetEnvironment(const std::string& name, const std::string& value) { environment_[name] = value; }
  // Makes the server's fsync and fdatasync fail with EIO whenever the file
  // `trigger` exists (a preloaded test library).
  void FailSyncsWhile(const std::filesystem::path& trigger);

  // Starts the server and waits until it listens. False (with the log in
  // `log()`) when it exits or does not come up.
  bool Start();
  // SIGTERM and wait: the exit status (-1 when it died of a signal).
  int Stop();
  // SIGKILL and wait.
  void Kill();
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  int port() const { return port_; }
  std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path database() const { return dir_ / "scores.db"; }
  std::string log() const;

  // The server's clock, in Unix milliseconds.
  std::int64_t clock() const { return clockMs_; }
  void SetClock(std::int64_t unixMs);
  void AdvanceClock(std::int64_t ms) { SetClock(clockMs_ + ms); }

  struct AdminResult {
    int exitCode = -1;
    std::string out;
    std::string err;
  };
  // `lunadrift-server --config <this config> admin args...`
  AdminResult Admin(const std::vector<std::string>& args) const;

  static std::filesystem::path CertificatePath();
  static std::filesystem::path SecretsPath();

 private:
  void WriteConfig() const;

  std::filesystem::path dir_;
  std::map<std::string, std::string> settings_;
  std::map<std::string, std::string> environment_;
  pid_t pid_ = -1;
  int port_ = 0;
  int starts_ = 0;
  std::int64_t clockMs_ = 0;
};

}  // namespace testsupport
