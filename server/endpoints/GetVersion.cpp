// getVersion.php: the current version number of the game, unsigned.
#include "server/endpoints/Endpoint.h"

namespace server {

void HandleGetVersion(EndpointServices& services, const EndpointRequest&, Reply reply) {
  reply(Text(services.version.Get()));
}

}  // namespace server
