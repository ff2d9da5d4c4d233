#include "game/online/DataBackup_Automatic.h"

#include "engine/core/EngineContext.h"
#include "game/data/DataController.h"
#include "game/online/BackupRecord.h"
#include "game/online/CheckInternetConnection.h"
#include "game/online/HighScoreDownloader.h"
#include "game/online/ServerAnswer.h"
#include "game/online/ServerRequest.h"
#include "protocol/TextForms.h"

namespace game {

DataBackup_Automatic::DataBackup_Automatic() : secretKey(BuildSecret(protocol::Endpoint::kAutomaticBackups)) {}

void DataBackup_Automatic::Awake() {
  internetCheck = Get<CheckInternetConnection>();
  dataControllerScript = Get<DataController>();
  highScoreDownloaderScript = Get<HighScoreDownloader>();
}

void DataBackup_Automatic::RequiredFields(engine::FieldCheck& check) const {
  check.Require(internetCheck, "internetCheck");
  check.Require(dataControllerScript, "dataControllerScript");
}

void DataBackup_Automatic::Start() { StartTask(RunBackup()); }

std::string DataBackup_Automatic::BoolToString(bool boolToConvert) { return protocol::FlagText(boolToConvert); }

engine::Task DataBackup_Automatic::RunBackup() {
  DataController& data = *dataControllerScript;
  // Nothing of the player's leaves the device before the terms are agreed.
  if (data.GetUserName().empty() || !data.HasAgreedToTerms()) co_return;

  co_await internetCheck->PingInternet();
  if (!internetCheck->GetVelmoraSuccess()) co_return;

  // The day part of the time since the last backup, counted toward zero: a
  // date in the future gives a negative count, the never-set year-1 date a
  // very large one.
  const std::int64_t sinceTicks = Engine().clock().Now().Ticks() - data.GetAutomaticBackupPerformed().Ticks();
  if (sinceTicks / engine::DateTime::kTicksPerDay < kBackupIntervalDays) co_return;

  const std::vector<std::string> values = BackupRecordValues(data, data.GetUserName(), BackupKind::kAutomatic);
  const std::string url = BuildRequestUrl(data, data.automaticBackupURL, protocol::Endpoint::kAutomaticBackups, values,
                                          secretKey);
  const ServerAnswer answer(co_await SendRequest(*this, url), ServerAnswer::Trim::kNone);
  // Only a plain "1" without a transport error is a stored backup.
  if (!answer.isTransportFailure() && answer.Is("1")) data.SetAutomaticBackupPerformedNow();
}

}  // namespace game
