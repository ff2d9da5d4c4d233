#include "game/online/BackupRecord.h"

#include "game/Config.h"
#include "game/data/DataController.h"
#include "game/data/ItemTable.h"
#include "protocol/TextForms.h"

namespace game {

// The record's unlock flags and the query's unlock fields must stand in the
// same order: the flag of item i travels in field i.
static_assert([] {
  for (std::size_t i = 0; i < kUnlockOrder.size(); ++i) {
    if (kUnlockOrder[i]->id != protocol::kUnlockFields[i].item) return false;
  }
  return kUnlockOrder.size() == protocol::kUnlockFields.size();
}());

std::vector<std::string> BackupRecordValues(const DataController& data, std::string_view userName, BackupKind kind) {
  std::vector<std::string> values = {
      std::string(userName),
      config::kAppVersion,
      protocol::FormatInt(data.GetTermsAgree()),
      protocol::FormatDouble(data.GetHighScore()),
      protocol::FormatDouble(data.GetTotalCollectibles()),
      protocol::FlagText(data.GetAboutReward()),
  };
  if (kind == BackupKind::kAutomatic) values.emplace_back(protocol::kOperatingSysValue);
  for (const ItemInfo* item : kUnlockOrder) values.push_back(protocol::FlagText(data.playerSettings.*(item->unlocked)));
  return values;
}

}  // namespace game
