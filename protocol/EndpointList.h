// The score server's endpoints: the one list the game, the server, the build
// settings (cmake/BuildSettings.cmake) and the development secrets
// (scripts/dev-secrets) all read. A new endpoint is one line here; its server
// handler (server/endpoints/Dispatch.cpp) and the game feature that sends it
// are the only code it then needs.
//
// Included with LUNADRIFT_ENDPOINT defined (no include guard). Each line is
//   LUNADRIFT_ENDPOINT(Name, "file", URL_SETTING, Secret, "fields", kind, "actsFor")
// on one line, as the build scripts read it:
//   Name         protocol::Endpoint::kName
//   "file"       served at /Lunadrift/file, and the endpoint's key in the
//                secrets file (letter case as the server serves it)
//   URL_SETTING  the build setting LUNADRIFT_URL_SETTING_URL, which the game
//                reads as game::config::kUrlSettingUrl (HIGH_SCORE: kHighScoreUrl)
//   Secret       the game's game::config::kSecretSecret; None when unsigned
//   "fields"     the query fields in the order they are sent and hashed, a
//                trailing "~" on a value the game URL-escapes; "@backup" and
//                "@automaticBackup" stand for the backup record's fields
//   kind         kSigned; kSignedAmpersand (the query starts with "&");
//                kUnsigned (no hash, no secret)
//   "actsFor"    the field naming the account the request acts for, whose
//                owner alone may send it: an account with a key must sign
//                it (protocol/AccountSig.h); "" when it acts for no account
// The order is the order of the game's endpoint URL fields of DataController.

// clang-format off
LUNADRIFT_ENDPOINT(UpdateScore, "updateScore.php", UPDATE_SCORE, UpdateScore, "username~ score", kSigned, "username")
LUNADRIFT_ENDPOINT(GetLeaderboardRanks, "getLeaderboardRanks.php", GET_LEADERBOARD_RANKS, LeaderboardRanks, "newScore highScore username", kSigned, "")
LUNADRIFT_ENDPOINT(GetLeaderboardScoresByPage, "getLeaderboardScoresByPage.php", HIGH_SCORE, ScoresByPage, "rankStart", kSigned, "")
LUNADRIFT_ENDPOINT(GetLeaderboardRankOneScore, "getLeaderboardRankOneScore.php", LEADERBOARD, RankOneScore, "score username", kSigned, "")
LUNADRIFT_ENDPOINT(UsersList, "usersList.php", USERS, UsersList, "username~ oldusername~", kSigned, "oldusername")
LUNADRIFT_ENDPOINT(ManualBackups, "manualbackups.php", MANUAL_BACKUP, ManualBackup, "@backup", kSigned, "username")
LUNADRIFT_ENDPOINT(ImportBackup, "importBackup.php", IMPORT, ImportBackup, "username~ oldusername~ code~", kSignedAmpersand, "oldusername")
LUNADRIFT_ENDPOINT(ImportCollectibles, "importCollectibles.php", IMPORT_COLLECTIBLES, ImportCollectibles, "username code", kSignedAmpersand, "username")
LUNADRIFT_ENDPOINT(AutomaticBackups, "automaticBackups.php", AUTOMATIC_BACKUP, AutomaticBackup, "@automaticBackup", kSigned, "username")
LUNADRIFT_ENDPOINT(GetVersion, "getVersion.php", VERSION, None, "", kUnsigned, "")
LUNADRIFT_ENDPOINT(SubmitRun, "submitRun.php", SUBMIT_RUN, SubmitRun, "username~ replay", kSigned, "username")
// clang-format on
