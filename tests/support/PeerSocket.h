// Reads a TCP option of a connection as the process holding it sees it: the
// test's own sockets, or a child's (the real lunadrift-server), whose
// descriptor is borrowed with pidfd_getfd (a child may be read by its parent
// under every ptrace policy).
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace testsupport {

// The value of the IPPROTO_TCP option `option` on the socket of process `pid`
// whose far end is 127.0.0.1:peerPort. nullopt when the process holds no such
// socket or cannot be read; `why` then says which.
inline std::optional<int> TcpOptionOfConnection(pid_t pid, std::uint16_t peerPort, int option, std::string* why) {
  const bool self = pid == getpid();
  const int pidfd = self ? -1 : static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (!self && pidfd < 0) {
    if (why) *why = std::string("pidfd_open: ") + std::strerror(errno);
    return std::nullopt;
  }
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    if (why) *why = folder + ": " + std::strerror(errno);
    if (pidfd >= 0) close(pidfd);
    return std::nullopt;
  }
  std::optional<int> value;
  std::string problem = "no socket connected to port " + std::to_string(peerPort);
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char target[64] = {};
    const std::string link = folder + "/" + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) <= 0 || std::strncmp(target, "socket:", 7) != 0) continue;
    const int theirs = std::atoi(entry->d_name);
    const int fd = self ? theirs : static_cast<int>(syscall(SYS_pidfd_getfd, pidfd, theirs, 0));
    if (fd < 0) {
      problem = std::string("pidfd_getfd: ") + std::strerror(errno);
      continue;
    }
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
        ntohs(peer.sin_port) == peerPort && peer.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
      int on = 0;
      socklen_t size = sizeof on;
      if (getsockopt(fd, IPPROTO_TCP, option, &on, &size) == 0) value = on;
    }
    if (!self) close(fd);
    if (value) break;
  }
  closedir(dir);
  if (pidfd >= 0) close(pidfd);
  if (!value && why) *why = problem;
  return value;
}

}  // namespace testsupport
