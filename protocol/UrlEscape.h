// URL escaping of query values, as the game sends them and the server reads
// them back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace protocol {

// The text's UTF-8 bytes with a space as "+", and every byte below 32 or
// above 126 and each of @ & ; : < > = ? ' / \ ! # % + $ , { } | ^ [ ] " `
// as "%" and two lower-case hexadecimal digits; every other byte as itself.
std::string UrlEscape(std::string_view text);

// The inverse for any query value: "+" is a space and "%xx" (either letter
// case) the byte xx; other bytes stand for themselves. A "%" not followed by
// two hexadecimal digits makes the text malformed (nullopt). The result may
// hold any bytes, NUL and invalid UTF-8 included: callers check what they
// accept.
std::optional<std::string> UrlUnescape(std::string_view text);

}  // namespace protocol
