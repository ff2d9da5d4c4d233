// The forms the endpoints accept for their values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/endpoints/Endpoint.h"
#include "server/store/Store.h"

namespace server {

// The game's username rule: 6 to 20 ASCII letters and digits.
bool IsValidUsername(std::string_view name);
// An export or treat code: 12 ASCII letters and digits.
bool IsValidCode(std::string_view code);
// A score or high score: a finite number from 0 to kMaxScore.
inline constexpr double kMaxScore = 1e15;
std::optional<double> ParseScore(std::string_view text);
// The backup record of a manualbackups or automaticBackups request.
std::optional<BackupRecord> ParseBackupRecord(const EndpointRequest& request);
// A fresh code of `length` characters from `alphabet`, from the system's
// cryptographic random source; "" if it cannot be read.
std::string RandomCode(std::string_view alphabet, std::size_t length);
inline constexpr std::string_view kExportCodeAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Treat codes are read aloud and typed from posts: one letter case only.
inline constexpr std::string_view kTreatCodeAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

}  // namespace server
