// Whether this instance should be given players (/readyz): its storage can
// take a change and, with several instances, PostgreSQL and Redis answer,
// and it is not draining for a stop. Probing runs on a thread of its own
// every `period`, so /readyz answers at once from the last verdict and a
// balancer's checks never wait on a sick database. The verdict's changes are
// logged: once when the instance stops being ready, at most once a minute
// while it stays so, and once at recovery.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace server::ops {

class Readiness {
 public:
  // "" when everything it checks can serve, otherwise what cannot ("the
  // database is locked"). Runs on the probing thread only.
  using Probe = std::function<std::string()>;

  Readiness(Probe probe, std::chrono::milliseconds period);
  ~Readiness();
  Readiness(const Readiness&) = delete;
  Readiness& operator=(const Readiness&) = delete;

  // Probes once on the caller's thread, then keeps probing on its own.
  void Start();
  void Stop();
  // From the stop on: not ready, whatever the store says.
  void SetDraining();

  // Any thread. `why` gets the reason when not ready.
  bool Ready(std::string* why = nullptr) const;

 private:
  void ProbeOnce();
  void Run();

  Probe probe_;
  std::chrono::milliseconds period_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::string reason_ = "starting";
  bool draining_ = false;
  bool stop_ = false;
  bool started_ = false;
  std::chrono::steady_clock::time_point downSince_{};
  std::chrono::steady_clock::time_point lastLogged_{};
  std::thread thread_;
};

}  // namespace server::ops
