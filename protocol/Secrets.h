// The shared secrets that sign the requests, one per signed endpoint, as a
// deployment keeps them in its secrets file:
//
//   # comment
//   updateScore.php=<50 printable ASCII characters without space>
//   getLeaderboardRanks.php=...
//
// one line for each of the nine signed endpoints' file names. The game has
// the same values compiled in (build settings); the server reads the file.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/base/Result.h"
#include "protocol/Endpoints.h"

namespace protocol {

inline constexpr std::size_t kSecretLength = 50;

// 50 characters, each printable ASCII other than the space.
bool IsValidSecret(std::string_view secret);

struct Secrets {
  std::array<std::string, kEndpointCount> byEndpoint;  // "" for getVersion
  const std::string& For(Endpoint e) const { return byEndpoint[static_cast<std::size_t>(e)]; }
};

// Parses a secrets file's text. Every signed endpoint must appear exactly
// once with a valid secret, the nine must all differ, and nothing else may
// appear; the error names the offending line or endpoint, never a secret.
engine::Result<Secrets> ParseSecrets(std::string_view text);
engine::Result<Secrets> LoadSecretsFile(const std::filesystem::path& path);

}  // namespace protocol
