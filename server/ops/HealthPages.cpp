/*
 * Maps a path to its answer, where nullopt leaves the path to the caller; Admin handles its one
 * extra page itself and passes any other path on to Public.
 */
#include "server/ops/HealthPages.h"

#include "server/telemetry/Metrics.h"
#include "server/ops/Readiness.h"

namespace server::ops {

std::optional<Answer> HealthPages::Public(std::string_view path) const {
  if (path == "/healthz") return Answer{200, "ok\n"};
  if (path == "/readyz") {
    std::string why;
    if (readiness_.Ready(&why)) return Answer{200, "ready\n"};
    return Answer{503, "not ready: " + why + "\n"};
  }
  return std::nullopt;
}

std::optional<Answer> HealthPages::Admin(std::string_view path) const {
  if (path == "/metrics") return Answer{200, Metrics::Get().Render()};
  return Public(path);
}

}  // namespace server::ops
