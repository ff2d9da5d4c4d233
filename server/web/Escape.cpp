/*
 * Turns raw text into HTML or JSON text one byte at a time, and formats Unix milliseconds as UTC
 * text. Both time functions share one formatter and differ only in the pattern; bytes of
 * multi-byte UTF-8 characters pass through the escapers unchanged.
 */
#include "server/web/Escape.h"

#include <cstdio>
#include <ctime>

namespace server::web {

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string EscapeJson(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

std::string FormatTime(Millis ms, const char* format) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  // A time gmtime_r cannot represent gives an empty string.
  if (!gmtime_r(&seconds, &tm)) return {};
  char buf[40];
  const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

}  // namespace

std::string ShownTime(Millis ms) { return FormatTime(ms, "%Y-%m-%d %H:%M UTC"); }
std::string IsoTime(Millis ms) { return FormatTime(ms, "%Y-%m-%dT%H:%M:%SZ"); }

}  // namespace server::web
