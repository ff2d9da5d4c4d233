// lunadrift-verify: plays recorded runs again and says what they score.
//
//   lunadrift-verify [--cpu-limit S] [--max-frames N] FILE...
//       one JSON verdict line per file on stdout
//   lunadrift-verify --jobs [--cpu-limit S] [--max-frames N]
//       job mode, for the score server: on stdin, each job is a line with the
//       replay's length in bytes, then that many bytes; on stdout, one JSON
//       verdict line per job, in order. Ends at the end of stdin.
//   lunadrift-verify --build-id
//       prints the build id whose replays this verifier plays
//
// Exit codes: 0 every file verified (job mode: stdin ended); 1 a file plays
// to something other than it claims; 2 usage, or a job's framing is broken;
// 3 a file was refused (not a replay, damaged, truncated, too large, another
// format version or build); 4 a job ran out of its CPU time (the verdict line
// says so); 5 the simulation could not start (its assets are missing).
// Several files: the highest code of them.
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/run/RunReplay.h"
#include "protocol/Replay.h"
#include "verify/Verifier.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitMismatch = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRefused = 3;
constexpr int kExitCpuLimit = 4;
constexpr int kExitNoSimulation = 5;
// A job's announced length beyond this is broken framing, not a big replay.
constexpr std::size_t kMaxFramedBytes = 64u * 1024u * 1024u;

const char kCpuLimitLine[] = "{\"verdict\":\"failed\",\"reason\":\"cpu-limit: the job used up its CPU time\"}\n";

extern "C" void OnCpuLimit(int /*signal*/) {
  // Only async-signal-safe calls here.
  ssize_t ignored = write(STDOUT_FILENO, kCpuLimitLine, sizeof(kCpuLimitLine) - 1);
  (void)ignored;
  _exit(kExitCpuLimit);
}

// Lets the coming job use `seconds` of CPU time: a profiling timer (process
// CPU time, to the millisecond) raises SIGPROF when it is used up, and
// RLIMIT_CPU, a second later in whole seconds, is the backstop (SIGXCPU, and
// the kernel's SIGKILL after it) should the first be missed.
void LimitCpu(double seconds) {
  if (seconds <= 0.0) return;
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(seconds);
  timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(timer.it_value.tv_sec)) * 1e6);
  if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
  setitimer(ITIMER_PROF, &timer, nullptr);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const double used = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                      static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  rlimit limit{};
  getrlimit(RLIMIT_CPU, &limit);
  const auto want = static_cast<rlim_t>(used + seconds + 2.0);
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? want : std::min(want, limit.rlim_max);
  setrlimit(RLIMIT_CPU, &limit);
}

// The job is done: its time limit goes.
void ClearCpuLimit() {
  itimerval off{};
  setitimer(ITIMER_PROF, &off, nullptr);
}

int CodeOf(const verify::Verdict& v) {
  switch (v.kind) {
    case verify::VerdictKind::kOk: return kExitOk;
    case verify::VerdictKind::kMismatch: return kExitMismatch;
    case verify::VerdictKind::kRefused: return kExitRefused;
  }
  return kExitRefused;
}

bool ReadFile(const std::string& path, std::string& out, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  // One byte past the limit is enough to know the file is too large.
  out.resize(protocol::kMaxReplayBytes + 1);
  in.read(out.data(), static_cast<std::streamsize>(out.size()));
  out.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    why = "cannot be read";
    return false;
  }
  return true;
}

void Usage(std::FILE* to) {
  std::fputs(
      "usage: lunadrift-verify [--cpu-limit S] [--max-frames N] FILE...\n"
      "       lunadrift-verify --jobs [--cpu-limit S] [--max-frames N]\n"
      "       lunadrift-verify --build-id\n"
      "Plays recorded runs again headless and prints one JSON verdict line each.\n"
      "  --cpu-limit S   CPU seconds a file or job may take (default 30, to the ms; 0: none)\n"
      "  --max-frames N  frames a run may take (default: the format's limit)\n"
      "  --jobs          job mode: stdin has \"<length>\\n<bytes>\" per job\n"
      "exit codes: 0 verified, 1 mismatch, 2 usage, 3 refused, 4 CPU limit, 5 no simulation\n",
      to);
}

bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && out >= 0.0 && out <= 86400.0;
}

int RunJobs(verify::Verifier& verifier, double cpuLimit, std::uint32_t maxFrames) {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::size_t length = 0;
    const auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), length);
    if (ec != std::errc() || p != line.data() + line.size() || length > kMaxFramedBytes) {
      std::fprintf(stderr, "lunadrift-verify: a job must start with its length in bytes on a line of its own\n");
      return kExitUsage;
    }
    // An oversized job is read to its end but kept only up to one byte past
    // the limit: enough for the reader to refuse it as too large.
    std::string file(std::min(length, protocol::kMaxReplayBytes + 1), '\0');
    std::cin.read(file.data(), static_cast<std::streamsize>(file.size()));
    bool complete = static_cast<bool>(std::cin);
    if (complete && length > file.size()) {
      const auto rest = static_cast<std::streamsize>(length - file.size());
      std::cin.ignore(rest);
      complete = std::cin.gcount() == rest;
    }
    if (!complete) {
      std::fprintf(stderr, "lunadrift-verify: stdin ended inside a job\n");
      return kExitUsage;
    }
    LimitCpu(cpuLimit);
    const verify::Verdict v = verifier.Verify(file, maxFrames);
    ClearCpuLimit();
    std::cout << verify::VerdictJson(v) << '\n' << std::flush;
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  engine::SetLogPrefix("lunadrift-verify");
  double cpuLimit = 30.0;
  std::uint32_t maxFrames = protocol::kMaxReplayFrames;
  bool jobs = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return kExitOk;
    } else if (arg == "--build-id") {
      std::printf("%s\n", game::BuildId());
      return kExitOk;
    } else if (arg == "--jobs") {
      jobs = true;
    } else if (arg == "--cpu-limit" && i + 1 < argc) {
      if (!ParseNumber(argv[++i], cpuLimit)) {
        std::fprintf(stderr, "lunadrift-verify: --cpu-limit takes seconds, 0 to 86400\n");
        return kExitUsage;
      }
    } else if (arg == "--max-frames" && i + 1 < argc) {
      double n = 0.0;
      if (!ParseNumber(argv[++i], n) || n < 1.0 || n > protocol::kMaxReplayFrames) {
        std::fprintf(stderr, "lunadrift-verify: --max-frames takes 1 to %u\n", protocol::kMaxReplayFrames);
        return kExitUsage;
      }
      maxFrames = static_cast<std::uint32_t>(n);
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "lunadrift-verify: unknown flag %s\n", arg.c_str());
      Usage(stderr);
      return kExitUsage;
    } else {
      files.push_back(arg);
    }
  }
  if (jobs == !files.empty()) {
    Usage(stderr);
    return kExitUsage;
  }
  std::signal(SIGXCPU, OnCpuLimit);
  std::signal(SIGPROF, OnCpuLimit);

  verify::Verifier verifier;
  if (!verifier.Init()) {
    std::fprintf(stderr, "lunadrift-verify: the simulation cannot start: %s\n", verifier.error().c_str());
    return kExitNoSimulation;
  }
  if (jobs) return RunJobs(verifier, cpuLimit, maxFrames);

  int code = kExitOk;
  for (const std::string& path : files) {
    std::string file;
    std::string why;
    verify::Verdict v;
    if (!ReadFile(path, file, why)) {
      v.kind = verify::VerdictKind::kRefused;
      v.reason = path + " " + why;
    } else {
      LimitCpu(cpuLimit);
      v = verifier.Verify(file, maxFrames);
      ClearCpuLimit();
    }
    std::cout << verify::VerdictJson(v) << '\n' << std::flush;
    code = std::max(code, CodeOf(v));
  }
  return code;
}
