/*
 * Describes every endpoint in one constant table: its script name, its path and the ordered list
 * of its query fields. Lookups go by enum value, by path or by walking the whole table, and
 * FieldIndex then finds a field's position within one endpoint's list. Everything is built at
 * compile time and never changes, so the returned references and pointers stay valid for the whole
 * program.
 */
#include "protocol/Endpoints.h"

#include <array>

#include "protocol/TextForms.h"

namespace protocol {
namespace {

constexpr Field kUpdateScoreFields[] = {{"username", true}, {"score"}};
constexpr Field kRanksFields[] = {{"newScore"}, {"highScore"}, {"username"}};
constexpr Field kPageFields[] = {{"rankStart"}};
constexpr Field kRankOneScoreFields[] = {{"score"}, {"username"}};
constexpr Field kUsersListFields[] = {{"username", true}, {"oldusername", true}};
constexpr Field kImportBackupFields[] = {{"username", true}, {"oldusername", true}, {"code", true}};
constexpr Field kImportCollectiblesFields[] = {{"username"}, {"code"}};

// The backup record: six leading values, (automatic only) operatingSys, then
// the 20 unlock flags.
template <bool kAutomatic>
constexpr auto BackupFields() {
  // The size is worked out from the name lists: 6 + 20 = 26 fields for a manual backup, 6 + 1 + 20
  // = 27 for an automatic one.
  std::array<Field, kBackupLeadingFields.size() + (kAutomatic ? 1 : 0) + kUnlockFields.size()> fields{};
  std::size_t n = 0;
  for (std::string_view name : kBackupLeadingFields) fields[n++] = Field{name, name == "username"};
  // Sits between the leading values and the flags, so in the automatic list each unlock flag
  // stands one position later than in the manual one.
  if (kAutomatic) fields[n++] = Field{kOperatingSysField, false};
  for (const UnlockField& u : kUnlockFields) fields[n++] = Field{u.queryField, false};
  return fields;
}
constexpr auto kManualBackupFields = BackupFields<false>();
constexpr auto kAutomaticBackupFields = BackupFields<true>();
// Stops the build when a name is added to or removed from the shared lists, since that changes
// both backup records at once.
static_assert(kManualBackupFields.size() == 26 && kAutomaticBackupFields.size() == 27);

// Rows must stand in the order of the Endpoint values, because Info uses the value as the row
// number; a swapped pair would compile and silently describe the wrong endpoint.
constexpr std::array<EndpointInfo, kEndpointCount> kEndpoints = {{
    {Endpoint::kUpdateScore, "updateScore.php", "/Lunadrift/updateScore.php", kUpdateScoreFields},
    {Endpoint::kGetLeaderboardRanks, "getLeaderboardRanks.php", "/Lunadrift/getLeaderboardRanks.php", kRanksFields},
    {Endpoint::kGetLeaderboardScoresByPage, "getLeaderboardScoresByPage.php",
     "/Lunadrift/getLeaderboardScoresByPage.php", kPageFields},
    {Endpoint::kGetLeaderboardRankOneScore, "getLeaderboardRankOneScore.php",
     "/Lunadrift/getLeaderboardRankOneScore.php", kRankOneScoreFields},
    {Endpoint::kUsersList, "usersList.php", "/Lunadrift/usersList.php", kUsersListFields},
    {Endpoint::kManualBackups, "manualbackups.php", "/Lunadrift/manualbackups.php", kManualBackupFields},
    {Endpoint::kImportBackup, "importBackup.php", "/Lunadrift/importBackup.php", kImportBackupFields, true},
    {Endpoint::kImportCollectibles, "importCollectibles.php", "/Lunadrift/importCollectibles.php",
     kImportCollectiblesFields, true},
    {Endpoint::kAutomaticBackups, "automaticBackups.php", "/Lunadrift/automaticBackups.php",
     kAutomaticBackupFields},
    {Endpoint::kGetVersion, "getVersion.php", "/Lunadrift/getVersion.php", {}, false, false},
}};

}  // namespace

// There is no range check, so the value must be one of the enumerators that have a row.
const EndpointInfo& Info(Endpoint endpoint) { return kEndpoints[static_cast<std::size_t>(endpoint)]; }

std::span<const EndpointInfo> AllEndpoints() { return kEndpoints; }

// Compares the whole path exactly, including case and the leading folder; a bare script name finds
// nothing and gives nullptr.
const EndpointInfo* FindByPath(std::string_view path) {
  for (const EndpointInfo& e : kEndpoints) {
    if (e.path == path) return &e;
  }
  return nullptr;
}

// Positions hold for one endpoint only: "username" is 0 for kUpdateScore but 2 for
// kGetLeaderboardRanks. An unknown name gives -1, which callers must test before indexing.
int FieldIndex(const EndpointInfo& info, std::string_view name) {
  for (std::size_t i = 0; i < info.fields.size(); ++i) {
    if (info.fields[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace protocol
