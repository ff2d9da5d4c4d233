// Tells systemd (Type=notify) where the server stands: ready once it
// accepts connections, reloading during a SIGHUP, stopping once it drains.
// Without NOTIFY_SOCKET (not started by systemd) each call does nothing.
#pragma once

#include <string_view>

namespace server::ops {

void NotifyReady();
void NotifyReloading();
void NotifyStopping();
void NotifyStatus(std::string_view status);

}  // namespace server::ops
