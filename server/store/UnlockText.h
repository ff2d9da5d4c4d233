// The unlock flags of a backup record as both stores keep them: one
// character each, '1' or '0', in the record's order.
#pragma once

#include <string>

#include "server/store/Store.h"

namespace server {

inline std::string UnlockText(const BackupRecord& record) {
  std::string text(record.unlocks.size(), '0');
  for (std::size_t i = 0; i < record.unlocks.size(); ++i) text[i] = record.unlocks[i] ? '1' : '0';
  return text;
}

// A missing or unknown character reads as locked.
inline void ReadUnlocks(const std::string& text, BackupRecord& record) {
  for (std::size_t i = 0; i < record.unlocks.size(); ++i) record.unlocks[i] = i < text.size() && text[i] == '1';
}

}  // namespace server
