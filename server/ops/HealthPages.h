// /healthz, /readyz and /metrics. Liveness answers whenever the process can
// answer at all; readiness is the Readiness verdict (503 with its reason,
// which names a part, never a secret); the metrics page is served on the
// admin listener only, since it tells a stranger more than they need.
// None of them is rate-limited or counted among the players' requests.
#pragma once

#include <optional>
#include <string_view>

#include "server/endpoints/Endpoint.h"

namespace server::ops {

class Readiness;

class HealthPages {
 public:
  explicit HealthPages(const Readiness& readiness) : readiness_(readiness) {}
  // The main listener: /healthz and /readyz; nullopt for any other path.
  std::optional<Answer> Public(std::string_view path) const;
  // The admin listener: those and /metrics.
  std::optional<Answer> Admin(std::string_view path) const;

 private:
  const Readiness& readiness_;
};

}  // namespace server::ops
