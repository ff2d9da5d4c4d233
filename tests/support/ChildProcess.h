// Programs the test services run: started with their output in a log file,
// optionally as another (unprivileged) user when the tests run as root,
// waited for or signalled by pid.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RunAs {
  uid_t uid = 0;
  gid_t gid = 0;
};

// The account services that refuse root (PostgreSQL) run as when the tests
// run as root: a system user made once, on first need. nullopt when not root
// (run as the current user) — and when the account cannot be made, with the
// reason in `error`.
std::optional<RunAs> ServiceAccount(std::string& error);

// Whether a user other than the file's owner may run `file`: the file and
// every folder above it open to others. A build tree inside a private folder
// (a clone in a 0700 temporary folder) is not, and then the service account
// cannot start the programs built there.
bool OthersCanRun(const std::filesystem::path& file);

// Starts argv[0] (an absolute path) with stdin from /dev/null and stdout and
// stderr appended to `log`. -1 when it cannot be started. A non-zero
// `deathSignal` is sent to the child when the test process ends, so a
// service never outlives a test process that was killed. The kernel sends
// it when the starting *thread* ends, so it is only asked for when the
// main thread starts the child: start services from the main thread.
// `passFd`, when not -1, is the child's file descriptor 3 (a listening
// socket the test bound to a free port, for a program that cannot pick one).
pid_t StartChild(const std::vector<std::string>& argv, const std::filesystem::path& log,
                 const std::optional<RunAs>& as = std::nullopt, int deathSignal = 0, int passFd = -1);
// Waits for the child: its exit code, or -1 when a signal ended it.
int WaitChild(pid_t pid);
// Runs to the end: the exit code.
int RunChild(const std::vector<std::string>& argv, const std::filesystem::path& log,
             const std::optional<RunAs>& as = std::nullopt);

std::string ReadText(const std::filesystem::path& path);
// A fresh folder under the temporary directory, removed by the caller.
std::filesystem::path MakeTempDir(const std::string& stem);

}  // namespace testsupport
