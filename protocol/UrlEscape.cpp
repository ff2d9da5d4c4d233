/*
 * Converts query values byte by byte, with "+" and "%xx" as the shared forms of both directions,
 * so multi-byte UTF-8 characters need no special case.
 */
#include "protocol/UrlEscape.h"

namespace protocol {
namespace {

constexpr std::string_view kEscapedMarks = "@&;:<>=?'/\\!#%+$,{}|^[]\"`";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UrlEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned, so bytes from 128 up count as above 126 and the shift gives an index from 0 to 15:
    // 0xC3 becomes "%c3".
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == ' ') {
      out += '+';
    } else if (byte < 32 || byte > 126 || kEscapedMarks.find(ch) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

std::optional<std::string> UrlUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '+') {
      out += ' ';
    } else if (ch == '%') {
      // Both digits must exist: "%4" has size 2, so 0 + 2 >= 2 refuses it.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // A decoded byte is not read again: "%2B" gives 2 * 16 + 11 = 43, a literal "+" and not a
      // space.
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace protocol
