// What the endpoints need of run verification: the policy (which scores
// wait for a replay, how runs match them, how many runs are taken) and the
// pool's two calls. Null in EndpointServices: scores are kept as they come
// and submitRun refuses every run.
#pragma once

#include <functional>
#include <string_view>

#include "server/Types.h"
#include "server/store/Store.h"

namespace server {

struct RunChecks {
  // Scores above this are held until a replay of their run plays to them.
  double scoresAbove = 10'000;
  Millis matchWindowMs = 600'000;
  RunLimits limits;
  // Whether a verifier plays replays of this build.
  std::function<bool(std::string_view buildId)> plays;
  // A run was queued: an idle worker takes it now rather than at its next poll.
  std::function<void()> wake;
};

}  // namespace server
