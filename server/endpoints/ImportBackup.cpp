// importBackup.php: redeems an export code for its username and answers "1"
// and the exported record, one value a line. "-1" for a wrong, used or
// expired code, "-2" banned. When `oldusername` is another registered user,
// its kept scores join the imported user's (the request then carries that
// user's account signature, checked before this runs). The record's 26
// lines are followed by the imported account's key, when it has one, so
// the importing device acts for that account from then on.
#include "server/endpoints/Endpoint.h"
#include "server/endpoints/Forms.h"
#include "protocol/TextForms.h"

namespace server {

void HandleImportBackup(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  const std::string& name = request.Value("username");
  const std::string& code = request.Value("code");
  if (!IsValidUsername(name) || !IsValidCode(code)) return reply(Text("-1"));
  const std::string old = IsValidUsername(request.Value("oldusername")) ? request.Value("oldusername") : "";
  OnWriter(services, std::move(reply), [&services, name, old, code] {
    // Read first: a failed read must not use up the code.
    auto key = services.store.FindAccountKey(name);
    if (!key) return StorageTrouble(key.error());
    auto result = services.store.ImportBackup(name, old, code, services.clock.NowMs());
    if (!result) return StorageTrouble(result.error());
    FollowCommit(services, result.value().change);
    const ImportResult& imported = result.value();
    if (imported.outcome == ImportOutcome::kBanned) return Text("-2");
    if (imported.outcome != ImportOutcome::kImported) return Text("-1");
    const BackupRecord& r = imported.record;
    std::string body = "1\n" + imported.username + "\n" + protocol::FormatInt(r.termsAgree) + "\n" +
                       protocol::FormatDouble(r.highScore) + "\n" + protocol::FormatDouble(r.totalCollectibles) +
                       "\n" + protocol::FlagText(r.aboutReward);
    for (bool unlocked : r.unlocks) body += "\n" + protocol::FlagText(unlocked);
    if (key.value()) body += "\n" + *key.value();
    return Text(std::move(body));
  });
}

}  // namespace server
