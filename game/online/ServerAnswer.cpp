/*
 * Classifies a server response and cuts its body into usable pieces. The facts are computed from
 * the stored response at each call, and kind() puts them in order: transport error, database
 * failure, status code, payload.
 */
#include "game/online/ServerAnswer.h"

#include <array>
#include <limits>

#include "protocol/TextForms.h"

namespace game {

namespace {
// Compared with the whole body, so "-1" is a code while "-10" is payload.
constexpr std::array<std::string_view, 6> kCodes = {"1", "-1", "-2", "-3", "-4", "error"};

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

ServerAnswer::ServerAnswer(engine::net::HttpResponse response, Trim trim) : response_(std::move(response)), trim_(trim) {}

ServerAnswer::Kind ServerAnswer::kind() const {
  if (isTransportFailure()) return isForbidden() ? Kind::kForbidden : Kind::kTransportFailure;
  if (isDatabaseFailure()) return Kind::kDatabaseFailure;
  if (statusCode()) return Kind::kStatusCode;
  return Kind::kPayload;
}

std::optional<std::string_view> ServerAnswer::statusCode() const {
  const std::string_view body = trim_ == Trim::kBoth ? trimmedBody() : std::string_view(response_.body);
  for (std::string_view code : kCodes) {
    // Returns the table's view, not one into the body, so the result stays valid after the answer
    // is gone.
    if (body == code) return code;
  }
  return std::nullopt;
}

std::string_view ServerAnswer::trimmedBody() const { return TrimWhiteSpace(response_.body); }

std::string_view ServerAnswer::TrimWhiteSpace(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int> ServerAnswer::ParseInt32(std::string_view text) {
  const std::optional<long long> value = protocol::ParseServerInteger(text);
  // The range is tested before narrowing: 3000000000 fits a long long but gives no value here.
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

std::vector<std::string> ServerAnswer::Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    // Empty parts are kept and there is at least one part: "a\n" split at the line feed gives "a"
    // and "", and empty text gives one empty part.
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace game
