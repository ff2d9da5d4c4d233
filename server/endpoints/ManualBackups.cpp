// manualbackups.php: stores an export of the player's record and answers
// its 12-character download code. "-1" when the user's last export is less
// than 24 hours old, "-2" banned, "error" for an unknown user or a record
// that does not read.
#include "server/endpoints/Endpoint.h"
#include "server/endpoints/Forms.h"

namespace server {

void HandleManualBackups(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  const std::string& name = request.Value("username");
  auto record = ParseBackupRecord(request);
  if (!IsValidUsername(name) || !record) return reply(Text("error"));
  OnWriter(services, std::move(reply), [&services, name, record = std::move(*record)] {
    std::string code;
    auto newCode = [&code] {
      code = RandomCode(protocol::kExportCodeAlphabet, protocol::kCodeLength);
      return code;
    };
    auto result = services.store.StoreExport(name, record, newCode, services.clock.NowMs());
    if (!result) return StorageTrouble(result.error());
    switch (result.value()) {
      case ExportOutcome::kStored:
        if (code.size() != protocol::kCodeLength) return StorageTrouble("no random source for the export code");
        return Text(code);
      case ExportOutcome::kTooSoon: return Text("-1");
      case ExportOutcome::kBanned: return Text("-2");
      case ExportOutcome::kUnknownUser: break;
    }
    return Text("error");
  });
}

}  // namespace server
