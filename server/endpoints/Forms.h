// The forms the endpoints accept for their values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/ValueForms.h"
#include "server/endpoints/Endpoint.h"
#include "server/store/Store.h"

namespace server {

// The username, code and score forms are protocol's (ValueForms.h).
using protocol::IsValidCode;
using protocol::IsValidUsername;
using protocol::kMaxScore;

// A score or high score: a finite number from 0 to kMaxScore.
std::optional<double> ParseScore(std::string_view text);
// The backup record of a manualbackups or automaticBackups request.
std::optional<BackupRecord> ParseBackupRecord(const EndpointRequest& request);
// A fresh code of `length` characters from `alphabet`, from the system's
// cryptographic random source; "" if it cannot be read.
std::string RandomCode(std::string_view alphabet, std::size_t length);

}  // namespace server
