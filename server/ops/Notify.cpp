/*
 * Passes state strings to the service manager and admin commands to the journal, keeping no state
 * between calls.
 */
#include "server/ops/Notify.h"

#include <systemd/sd-daemon.h>
#include <systemd/sd-journal.h>
#include <syslog.h>
#include <unistd.h>

#include <string>

namespace server::ops {

// The 0 leaves NOTIFY_SOCKET in the environment; unsetting it would silence the later calls.
void NotifyReady() { sd_notify(0, "READY=1"); }
void NotifyReloading() { sd_notify(0, "RELOADING=1"); }
void NotifyStopping() { sd_notify(0, "STOPPING=1"); }
void NotifyStatus(std::string_view status) { sd_notify(0, ("STATUS=" + std::string(status)).c_str()); }

void JournalAdminAction(const std::vector<std::string>& words, int exitCode) {
  std::string line = "admin";
  for (const std::string& w : words) line += " " + w;
  line += " (uid " + std::to_string(getuid()) + ", exit " + std::to_string(exitCode) + ")";
  // The text goes in through %s, so a percent sign in an admin word is not read as a format.
  sd_journal_send("MESSAGE=%s", line.c_str(), "PRIORITY=%d", LOG_NOTICE, "SYSLOG_IDENTIFIER=lunadrift-server",
                  nullptr);
}

}  // namespace server::ops
