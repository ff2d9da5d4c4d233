#include "server/ops/Notify.h"

#include <systemd/sd-daemon.h>

#include <string>

namespace server::ops {

void NotifyReady() { sd_notify(0, "READY=1"); }
void NotifyReloading() { sd_notify(0, "RELOADING=1"); }
void NotifyStopping() { sd_notify(0, "STOPPING=1"); }
void NotifyStatus(std::string_view status) { sd_notify(0, ("STATUS=" + std::string(status)).c_str()); }

}  // namespace server::ops
