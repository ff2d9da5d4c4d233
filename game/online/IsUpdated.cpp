/*
 * Finds out whether the game is older than the version the server names, and stores the result
 * through DataController. CheckUpdated waits for IsAppUpdated to finish, then reads the stored
 * flag back to decide about the notifier window. ParseVersion and IsOlder do the comparison and
 * touch no state of the component.
 */
#include "game/online/IsUpdated.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/EngineContext.h"
#include "engine/core/Platform.h"
#include "game/Config.h"
#include "game/data/DataController.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/PanelText.h"
#include "game/online/ServerAnswer.h"
#include "game/online/ServerRequest.h"

namespace game {

IsUpdated::IsUpdated() : gameVersion(config::kAppVersion) {}

void IsUpdated::Awake() {
  internetCheck = Get<CheckInternetConnection>();
  dataControllerScript = Get<DataController>();
}

// Builds in `number` the plain form std::from_chars accepts, which allows neither a leading plus
// nor commas: "+1,234.5" becomes "1234.5".
float IsUpdated::ParseVersion(std::string_view text) {
  text = ServerAnswer::TrimWhiteSpace(text);
  std::string number;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    if (text.front() == '-') number += '-';
    text.remove_prefix(1);
  }
  // Group separators may sit among the digits before the decimal point; they
  // carry no value.
  std::size_t i = 0;
  bool digits = false;
  for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ','); ++i) {
    if (text[i] != ',') {
      number += text[i];
      digits = true;
    }
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      number += text[i];
      digits = true;
    }
  }
  // One digit on either side of the point is enough: ".5" and "5." pass, while "." and "-" end
  // here.
  if (!digits) return 0.0f;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    number += text[i++];
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    const std::size_t exponentStart = i;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) number += text[i];
    if (i == exponentStart) return 0.0f;
  }
  if (i != text.size()) return 0.0f;  // "1.2.3", "1.5beta": not one number
  float value = 0.0f;
  const char* last = number.data() + number.size();
  const auto [end, ec] = std::from_chars(number.data(), last, value);
  // A number outside float's range, such as "1e99", also counts as 0.
  if (ec != std::errc() || end != last || !std::isfinite(value)) return 0.0f;
  return value;
}

bool IsUpdated::IsOlder(std::string_view gameVersionText, std::string_view serverVersionText) {
  const float game = ParseVersion(gameVersionText);
  const float server = ParseVersion(serverVersionText);
  // The comparison is strict, so equal versions are up to date. A float holds about seven
  // significant digits; versions that differ only beyond those can compare equal.
  return game != 0.0f && server != 0.0f && game < server;
}

engine::Task IsUpdated::IsAppUpdated() {
  isUpdated = true;
  serverReply = ServerReply::kPending;
  // Without either component nothing is saved, so the stored flag keeps its earlier value.
  if (!internetCheck || !dataControllerScript) {
    serverReply = ServerReply::kNotSent;
    co_return;
  }
  co_await internetCheck->RunCreateUserNamePing();
  if (!internetCheck->GetVelmoraSuccess()) {
    serverReply = ServerReply::kNotSent;
  } else {
    // The version endpoint takes no query and no hash: its URL as it is.
    engine::net::HttpResponse response = co_await SendRequest(*this, dataControllerScript->versionURL);
    // Status 0 stands for no HTTP answer. It is read before the response is moved into `answer` on
    // the next line.
    serverReply = response.status == 0 ? ServerReply::kNoAnswer : ServerReply::kAnswered;
    const ServerAnswer answer(std::move(response));
    const std::string_view body = answer.trimmedBody();
    if (!answer.isTransportFailure() && body != "error" && body != "-1" && !answer.isDatabaseFailure() &&
        IsOlder(gameVersion, body)) {
      isUpdated = false;
    }
  }
  // Also reached when the ping failed, which replaces an earlier false flag with true.
  dataControllerScript->SaveIsUpdated(isUpdated);
}

engine::Task IsUpdated::CheckUpdated() {
  co_await IsAppUpdated();
  if (!dataControllerScript || dataControllerScript->GetIsUpdated()) co_return;
  // Whole days, counted toward zero: 2 days 23 hours is 2.
  const long long days = (Engine().clock().Now().Ticks() - dataControllerScript->GetUpdateWindowLastDisplay().Ticks()) /
                         engine::DateTime::kTicksPerDay;
  if (days >= kDaysBetweenNotices) {
    online::Show(updateNotifierWindow, true);
    // Restarts the count of days; without it the window would come back at the next check.
    dataControllerScript->SetUpdateWindowLastDisplayNow();
  }
}

void IsUpdated::OpenGamePlayStore() {
  if (Engine().platform && dataControllerScript) Engine().platform->OpenURL(dataControllerScript->playStoreURL);
}

}  // namespace game
