// automaticBackups.php: keeps the user's latest automatic backup. "1" stored,
// "-2" banned, "error" for an unknown user or a record that does not read.
#include "server/endpoints/Endpoint.h"
#include "server/endpoints/Forms.h"

namespace server {

void HandleAutomaticBackups(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  const std::string& name = request.Value("username");
  auto record = ParseBackupRecord(request);
  if (!IsValidUsername(name) || !record) return reply(Text("error"));
  OnWriter(services, std::move(reply), [&services, name, record = std::move(*record)] {
    auto result = services.store.StoreAutomaticBackup(name, record, services.clock.NowMs());
    if (!result) return StorageTrouble(result.error());
    switch (result.value()) {
      case BackupOutcome::kStored: return Text("1");
      case BackupOutcome::kBanned: return Text("-2");
      case BackupOutcome::kUnknownUser: break;
    }
    return Text("error");
  });
}

}  // namespace server
