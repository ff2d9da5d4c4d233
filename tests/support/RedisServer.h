// A redis-server of a test's own: a Unix socket in a fresh temporary folder
// (no TCP port), a random password, no persistence; stopped and removed at
// the end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testsupport {

class RedisServer {
 public:
  RedisServer();
  ~RedisServer();
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  // Starts it (again, empty, after Stop) and waits until it answers.
  bool Start();
  void Stop();
  bool running() const { return pid_ > 0; }
  std::string log() const;

  // For lunadrift-server's config.
  std::string address() const { return "unix:" + (dir_ / "redis.sock").string(); }
  std::filesystem::path passwordFile() const { return dir_ / "password"; }
  const std::string& password() const { return password_; }

 private:
  std::filesystem::path dir_;
  std::string password_;
  pid_t pid_ = -1;
};

}  // namespace testsupport
