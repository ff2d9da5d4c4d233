/*
 * Forks and execs the programs the test services need, sends their output to a log file and reaps
 * them. RunChild is StartChild followed by WaitChild, and ServiceAccount uses that pair itself to
 * run useradd. The uid and gid it returns can go back into StartChild as `as`, so that a child
 * started by root gives up root before exec.
 */
#include "tests/support/ChildProcess.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace testsupport {
namespace {

constexpr const char* kServiceUser = "lunadrift-pg";

std::optional<RunAs> Lookup() {
  const passwd* pw = getpwnam(kServiceUser);
  if (pw == nullptr) return std::nullopt;
  return RunAs{pw->pw_uid, pw->pw_gid};
}

}  // namespace

bool OthersCanRun(const std::filesystem::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  // Made absolute first, so that the walk up through the parents ends at the root folder.
  for (auto dir = std::filesystem::absolute(file).parent_path();; dir = dir.parent_path()) {
    if (stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    if (dir == dir.root_path()) return true;
  }
}

std::optional<RunAs> ServiceAccount(std::string& error) {
  error.clear();
  if (geteuid() != 0) return std::nullopt;
  static std::mutex mutex;
  // Holds off other threads only, and getpwnam's shared result needs that; the second Lookup deals
  // with other processes.
  std::lock_guard lock(mutex);
  if (auto found = Lookup()) return found;
  // Several test processes may get here at once: whoever loses the race
  // finds the account the winner made.
  const int code = RunChild({"/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                             kServiceUser},
                            "/dev/null");
  if (auto found = Lookup()) return found;
  error = "cannot create the system user " + std::string(kServiceUser) + " (useradd exited " +
          std::to_string(code) + ")";
  return std::nullopt;
}

pid_t StartChild(const std::vector<std::string>& argv, const std::filesystem::path& log,
                 const std::optional<RunAs>& as, int deathSignal, int passFd) {
  const pid_t parent = getpid();
  // A helper thread's child would get the signal when that thread ends.
  if (gettid() != parent) deathSignal = 0;
  // Built before the fork, because allocating memory in the child is not async-signal-safe. The
  // pointers lead into argv's own strings.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int in = open("/dev/null", O_RDONLY);
    // dup2 leaves close-on-exec off on the copies, so 0, 1 and 2 survive the exec while `out`
    // itself is closed by it.
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (passFd >= 0 && dup2(passFd, 3) != 3) _exit(124);
    if (as) {
      // Groups go first: after setuid the child no longer has the right to change them.
      if (setgroups(0, nullptr) != 0 || setgid(as->gid) != 0 || setuid(as->uid) != 0) _exit(126);
    }
    // After the change of user, which would clear it.
    if (deathSignal != 0) {
      // If the parent died before prctl took effect no signal would come, so a changed parent pid
      // ends the child here.
      if (prctl(PR_SET_PDEATHSIG, deathSignal) != 0 || getppid() != parent) _exit(125);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  close(out);
  return pid;
}

int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunChild(const std::vector<std::string>& argv, const std::filesystem::path& log, const std::optional<RunAs>& as) {
  const pid_t pid = StartChild(argv, log, as);
  return pid > 0 ? WaitChild(pid) : -1;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::filesystem::path MakeTempDir(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  // mkdtemp writes the name it chose over the X's in `pattern`, which is then the result.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

}  // namespace testsupport
