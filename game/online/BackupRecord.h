// The backup record: the values of the player record that an export and an
// automatic backup send, in their query order and text forms (the request
// hash takes the same texts in the same order).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace game {

class DataController;

enum class BackupKind { kManual, kAutomatic };

// username (unescaped; the request builder escapes it), version, termsagree,
// highscore, totalcollectibles, aboutreward, for the automatic backup the
// operatingSys constant "1", then the 20 unlock flags: 26 values for an
// export, 27 for an automatic backup. Flags are "1" or "0".
std::vector<std::string> BackupRecordValues(const DataController& data, std::string_view userName, BackupKind kind);

}  // namespace game
