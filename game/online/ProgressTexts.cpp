/*
 * Builds the result-panel texts that need the support address and writes finished texts to a
 * panel. WithSupportAddress appends the address and a full stop directly, so each text passed to
 * it must end with a space and without a stop of its own.
 */
#include "game/online/ProgressTexts.h"

#include "game/online/PanelText.h"

namespace game::progress {

using online::WithSupportAddress;

std::string UnusualActivityBody() {
  return WithSupportAddress(
      "Unable to connect to server due to unusual activity. If this issue persists and you believe it is an error, "
      "please contact us at ");
}

std::string DatabaseUnreachableBody() {
  return WithSupportAddress("Unable to connect to database. If this issue persists, please contact us at ");
}

std::string DownloadErrorBody() {
  return WithSupportAddress(
      "There was an error downloading your data. Please try again. If error persists, please contact ");
}

std::string ProcessingErrorBody() {
  return WithSupportAddress(
      "There was an error processing the data. Please try again. If error persists, please contact ");
}

Outcome Unreachable(bool internetAnswered) {
  // An answer from the internet probe puts the trouble on the server's side, so only this case
  // names the support address; the other points to the player's own connection.
  if (internetAnswered) {
    return {"Server Error",
            WithSupportAddress("Can't connect to Velmora Games' server. If problem persists, please contact us at ")};
  }
  return {"No Internet Connection", "Please check your internet connection settings and try again."};
}

void ShowResult(engine::Label* header, engine::Label* body, const std::string& headerText,
                const std::string& bodyText) {
  online::Write(header, headerText);
  online::Write(body, bodyText);
}

}  // namespace game::progress
