// getVersion.php: the current version number of the game, unsigned.
#include "server/endpoints/Endpoint.h"

namespace server {

void HandleGetVersion(EndpointServices& services, const EndpointRequest&, Reply reply) {
  std::string version = services.version.Get();
  // Empty until the database could be read.
  reply(version.empty() ? ConnectionFailed() : Text(std::move(version)));
}

}  // namespace server
