// usersList.php: creates a username, or renames `oldusername` when that one
// is registered. "1" done, "-2" taken (ignoring letter case), "-3" renamed
// less than 7 days ago, "-4" banned, "error" for a name of the wrong form
// or one that holds a word of the filter (the game checks it before it
// sends a name; a client that does not still gets no such name). A new
// name's "1" is followed by the account's key on a second line.
#include "server/endpoints/Endpoint.h"
#include "server/endpoints/Forms.h"

namespace server {

void HandleUsersList(EndpointServices& services, const EndpointRequest& request, Reply reply) {
  const std::string& name = request.Value("username");
  const std::string& oldName = request.Value("oldusername");
  if (!IsValidUsername(name)) return reply(Text("error"));
  if (services.bannedWords && services.bannedWords->Refuses(name)) return reply(Text("error"));
  // An old name that cannot be registered is no registered user: the
  // request creates the new name.
  const std::string old = IsValidUsername(oldName) ? oldName : std::string();
  OnWriter(services, std::move(reply), [&services, name, old] {
    auto result = services.store.SetUserName(name, old, services.clock.NowMs());
    if (!result) return StorageTrouble(result.error());
    FollowCommit(services, result.value().change);
    switch (result.value().outcome) {
      // The new account's key on the second line: the one time it is sent.
      case NameOutcome::kCreated: return Text("1\n" + result.value().accountKey);
      case NameOutcome::kRenamed:
      case NameOutcome::kUnchanged: return Text("1");
      case NameOutcome::kTaken: return Text("-2");
      case NameOutcome::kTooSoon: return Text("-3");
      case NameOutcome::kBanned: return Text("-4");
    }
    return Text("error");
  });
}

}  // namespace server
