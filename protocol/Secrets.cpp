/*
 * Reads the secrets text into an array indexed by endpoint, and accepts it only as a whole.
 * ParseSecrets first checks each line by itself and fills its slot, then walks the endpoint table
 * for missing or repeated secrets, which one line alone cannot show. LoadSecretsFile supplies the
 * text from disk and passes on the parser's result.
 */
#include "protocol/Secrets.h"

#include <fstream>
#include <set>
#include <sstream>

namespace protocol {

bool IsValidSecret(std::string_view secret) {
  if (secret.size() != kSecretLength) return false;
  for (char c : secret) {
    // Where char is signed, bytes above 127 are negative and fail the first test; where it is
    // unsigned, they fail the second.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

engine::Result<Secrets> ParseSecrets(std::string_view text) {
  using R = engine::Result<Secrets>;
  Secrets secrets;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    const std::string where = "secrets line " + std::to_string(lineNumber);
    if (eq == std::string_view::npos) return R::Error(where + ": expected endpoint=secret");
    const std::string_view name = line.substr(0, eq);
    // Only the first "=" splits the line, so a secret may itself contain "=".
    const std::string_view value = line.substr(eq + 1);
    const EndpointInfo* endpoint = nullptr;
    for (const EndpointInfo& e : AllEndpoints()) {
      if (e.isSigned && e.file == name) endpoint = &e;
    }
    if (!endpoint) return R::Error(where + ": unknown signed endpoint \"" + std::string(name) + "\"");
    std::string& slot = secrets.byEndpoint[static_cast<std::size_t>(endpoint->endpoint)];
    // A filled slot means a repeated name, since only a valid, hence non-empty, secret is ever
    // stored.
    if (!slot.empty()) return R::Error(where + ": " + std::string(name) + " appears twice");
    if (!IsValidSecret(value)) {
      return R::Error(where + ": the secret of " + std::string(name) +
                      " must be 50 printable ASCII characters without spaces");
    }
    slot = std::string(value);
  }
  // The views point into the strings held by secrets, which must stay unchanged until the set's
  // last use.
  std::set<std::string_view> distinct;
  for (const EndpointInfo& e : AllEndpoints()) {
    if (!e.isSigned) continue;
    const std::string& s = secrets.For(e.endpoint);
    if (s.empty()) return R::Error("secrets: no secret for " + std::string(e.file));
    if (!distinct.insert(s).second) return R::Error("secrets: the secret of " + std::string(e.file) + " repeats another");
  }
  return R::Ok(std::move(secrets));
}

engine::Result<Secrets> LoadSecretsFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return engine::Result<Secrets>::Error("cannot read the secrets file " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return ParseSecrets(text.str());
}

}  // namespace protocol
