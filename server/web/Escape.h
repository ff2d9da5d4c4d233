// Escaping for what the public pages write: every value that reaches HTML or
// JSON goes through one of these, whatever the value's own rules allow
// (usernames are letters and digits today; the pages do not rely on it).
#pragma once

#include <string>
#include <string_view>

#include "server/Types.h"

namespace server::web {

// Text for an HTML element or a quoted attribute: & < > " ' escaped.
std::string EscapeHtml(std::string_view text);
// The inside of a JSON string: quotes, backslashes and control characters
// escaped; "<" too, so the text is safe even inside HTML.
std::string EscapeJson(std::string_view text);

// A Unix time in milliseconds as "2027-01-04 01:22 UTC" (shown) and as
// "2027-01-04T01:22:05Z" (machine-readable).
std::string ShownTime(Millis ms);
std::string IsoTime(Millis ms);

}  // namespace server::web
