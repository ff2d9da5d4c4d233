// Tells systemd (Type=notify) where the server stands: ready once it
// accepts connections, reloading during a SIGHUP, stopping once it drains.
// Without NOTIFY_SOCKET (not started by systemd) each call does nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace server::ops {

void NotifyReady();
void NotifyReloading();
void NotifyStopping();
void NotifyStatus(std::string_view status);

// An admin command that ran, with its words and exit code and the user who
// ran it, as one journal entry of priority notice (nothing when there is no
// journal). Admin words are names, codes and numbers, never a secret.
void JournalAdminAction(const std::vector<std::string>& words, int exitCode);

}  // namespace server::ops
