// ServerAnswer: how every online feature reads a score-server exchange. One
// classification, several facts: features test them in their own order
// (one looks at the body's "-2" before it asks for a 403), so each fact is
// available on its own, and kind() gives the usual precedence.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/Network.h"

namespace game {

class ServerAnswer {
 public:
  enum class Kind {
    kTransportFailure,  // no usable exchange (refused, time limit, certificate, an error status but 403)
    kForbidden,         // the transport error "HTTP/1.1 403 Forbidden": the server refused this client
    kDatabaseFailure,   // the body contains "Connection failed" (the server cannot reach its storage)
    kStatusCode,        // the (trimmed) body is "1", "-1", "-2", "-3", "-4" or "error"
    kPayload,           // anything else: lines of TAB-separated fields
  };
  static constexpr std::string_view kForbiddenText = "HTTP/1.1 403 Forbidden";
  static constexpr std::string_view kDatabaseFailureText = "Connection failed";

  enum class Trim { kBoth, kNone };
  // `trim`: whether the status code is read from the body with white space
  // trimmed from both ends (most endpoints) or as it came.
  explicit ServerAnswer(engine::net::HttpResponse response, Trim trim = Trim::kBoth);

  Kind kind() const;

  bool isTransportFailure() const { return response_.error.has_value(); }
  // Only ever true with a transport error: a body saying so is not a 403.
  bool isForbidden() const { return response_.error && *response_.error == kForbiddenText; }
  bool isDatabaseFailure() const { return response_.body.find(kDatabaseFailureText) != std::string::npos; }
  // The code, when the body is one of the known ones.
  std::optional<std::string_view> statusCode() const;
  bool Is(std::string_view code) const { return statusCode() == code; }

  const std::optional<std::string>& transportError() const { return response_.error; }
  int status() const { return response_.status; }  // the HTTP status; 0 when no answer came
  const std::string& body() const { return response_.body; }
  // The body with white space trimmed from both ends.
  std::string_view trimmedBody() const;
  // The untrimmed body split at every line feed, and a line at every TAB.
  std::vector<std::string> Lines() const { return Split(response_.body, '\n'); }
  static std::vector<std::string> Split(std::string_view text, char separator);
  static std::string_view TrimWhiteSpace(std::string_view text);
  // A decimal 32-bit signed integer as answers carry ranks and totals:
  // surrounding white space and one sign allowed, nothing else.
  static std::optional<int> ParseInt32(std::string_view text);

 private:
  engine::net::HttpResponse response_;
  Trim trim_;
};

}  // namespace game
