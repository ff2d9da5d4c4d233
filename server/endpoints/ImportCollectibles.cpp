// importCollectibles.php: redeems a treat code once per username (or, for a
// player without one, per client address): "1" and the amount on the next
// line; "-1" for an unknown, used-up, expired or already redeemed code;
// "-2" banned.
#include "server/endpoints/Endpoint.h"
#include "server/endpoints/Forms.h"
#include "protocol/TextForms.h"

namespace server {

void HandleImportCollectibles(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  const std::string& code = request.Value("code");
  if (!IsValidCode(code)) return reply(Text("-1"));
  const std::string name = IsValidUsername(request.Value("username")) ? request.Value("username") : "";
  OnWriter(services, std::move(reply), [&services, name, code, address = request.clientAddress] {
    auto result = services.store.RedeemTreatCode(code, name, address, services.clock.NowMs());
    if (!result) return StorageTrouble(result.error());
    switch (result.value().outcome) {
      case TreatOutcome::kGranted: return Text("1\n" + protocol::FormatDouble(result.value().amount));
      case TreatOutcome::kBanned: return Text("-2");
      case TreatOutcome::kInvalid: break;
    }
    return Text("-1");
  });
}

}  // namespace server
