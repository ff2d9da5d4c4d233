// The score server's endpoints: where each lives and which query fields it
// takes, in order, as EndpointList.h lists them. The game builds its requests
// from this table and the server parses them with it, so the two cannot
// drift apart.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace protocol {

// One value an endpoint, in the order of EndpointList.h.
enum class Endpoint {
#define LUNADRIFT_ENDPOINT(name, file, urlSetting, secret, fields, kind, actsFor) k##name,
#include "protocol/EndpointList.h"
#undef LUNADRIFT_ENDPOINT
};
inline constexpr std::size_t kEndpointCount = 0
#define LUNADRIFT_ENDPOINT(name, file, urlSetting, secret, fields, kind, actsFor) +1
#include "protocol/EndpointList.h"
#undef LUNADRIFT_ENDPOINT
    ;

struct Field {
  std::string_view name;
  // Whether the game URL-escapes the value (UrlEscape). Unescaped fields hold
  // texts the game has already restricted to letters and digits (usernames
  // after their form check, codes) or numbers. The server unescapes every
  // value either way.
  bool escaped = false;
};

struct EndpointInfo {
  Endpoint endpoint;
  std::string_view file;  // "updateScore.php": letter case as the server serves it
  std::string_view path;  // "/Lunadrift/updateScore.php"
  // Query fields in the order they are sent, without the final "hash". The
  // request hash takes the same values in the same order, then the secret.
  std::span<const Field> fields;
  // The two import endpoints start their query with "&" right after the "?".
  bool leadingAmpersand = false;
  // Signed with the endpoint's shared secret (all but getVersion).
  bool isSigned = true;
  // The field naming the account the request acts for ("username",
  // "oldusername"); such a request of an account with a key carries the
  // account signature (AccountSig.h). Empty: the endpoint acts for none.
  std::string_view actsFor;
};

const EndpointInfo& Info(Endpoint endpoint);
std::span<const EndpointInfo> AllEndpoints();
// The endpoint served at `path` (exact, case-sensitive), or null.
const EndpointInfo* FindByPath(std::string_view path);
// The index of `name` in the endpoint's fields, or -1.
int FieldIndex(const EndpointInfo& info, std::string_view name);

// The common prefix of every path.
inline constexpr std::string_view kPathPrefix = "/Lunadrift/";

}  // namespace protocol
