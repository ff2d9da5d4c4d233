/*
 * Runs a private redis-server as a child process whose config, password, socket and log share one
 * temporary folder. The constructor writes the files but launches nothing. Start launches the
 * child and returns true once it answers a PING; Stop ends it but keeps the folder, so Start can
 * follow again. The destructor stops the child and then deletes the folder.
 */
#include "tests/support/RedisServer.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "server/redis/RedisClient.h"
#include "tests/support/ChildProcess.h"

namespace testsupport {

RedisServer::RedisServer() : dir_(MakeTempDir("lunadrift-redis")) {
  std::random_device device;
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The - 1 leaves out the array's terminating NUL, so the index stays within 0 to 61.
  for (int i = 0; i < 24; ++i) password_ += kAlphabet[device() % (sizeof kAlphabet - 1)];
  std::ofstream(passwordFile()) << password_ << "\n";
  std::filesystem::permissions(passwordFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The password goes in a config file, not on the command line, where any
  // local user could read it.
  std::ofstream conf(dir_ / "redis.conf");
  conf << "port 0\n"
       << "unixsocket " << (dir_ / "redis.sock").string() << "\n"
       << "unixsocketperm 700\n"
       << "dir " << dir_.string() << "\n"
       << "save \"\"\n"
       << "appendonly no\n"
       << "requirepass " << password_ << "\n";
  std::filesystem::permissions(dir_ / "redis.conf",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

RedisServer::~RedisServer() {
  Stop();
  // With an error_code, a failed removal is reported there instead of thrown out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string RedisServer::log() const { return ReadText(dir_ / "redis.log"); }

bool RedisServer::Start() {
  if (running()) return true;
  pid_ = StartChild({"/usr/bin/redis-server", (dir_ / "redis.conf").string()}, dir_ / "redis.log", std::nullopt,
                    SIGTERM);
  if (pid_ <= 0) return false;
  server::redis::Options options;
  options.address = address();
  options.password = password_;
  options.timeoutMs = 2000;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The socket appears only some time after the launch, so failed connections are expected here
  // and tried again after 10 ms.
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto conn = server::redis::Connection::Open(options)) {
      auto pong = conn.value()->Pipeline({{"PING"}});
      if (pong && pong.value()[0].text == "PONG") return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Stop();
  return false;
}

void RedisServer::Stop() {
  // Without this check kill could get pid -1, which signals every process the user may signal.
  if (!running()) return;
  kill(pid_, SIGTERM);
  WaitChild(pid_);
  pid_ = -1;
  std::error_code ec;
  std::filesystem::remove(dir_ / "redis.sock", ec);
}

}  // namespace testsupport
