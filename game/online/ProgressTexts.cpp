#include "game/online/ProgressTexts.h"

#include "engine/ui/Label.h"
#include "game/Config.h"

namespace game::progress {
namespace {
std::string WithAddress(const char* text) { return std::string(text) + config::kSupportEmail + "."; }
}  // namespace

std::string UnusualActivityBody() {
  return WithAddress(
      "Unable to connect to server due to unusual activity. If this issue persists and you believe it is an error, "
      "please contact us at ");
}

std::string DatabaseUnreachableBody() {
  return WithAddress("Unable to connect to database. If this issue persists, please contact us at ");
}

std::string DownloadErrorBody() {
  return WithAddress("There was an error downloading your data. Please try again. If error persists, please contact ");
}

std::string ProcessingErrorBody() {
  return WithAddress("There was an error processing the data. Please try again. If error persists, please contact ");
}

Outcome Unreachable(bool internetAnswered) {
  if (internetAnswered) {
    return {"Server Error",
            WithAddress("Can't connect to Velmora Games' server. If problem persists, please contact us at ")};
  }
  return {"No Internet Connection", "Please check your internet connection settings and try again."};
}

void ShowResult(engine::Label* header, engine::Label* body, const std::string& headerText,
                const std::string& bodyText) {
  if (header) header->SetText(headerText);
  if (body) body->SetText(bodyText);
}

}  // namespace game::progress
