/*
 * Turns field values into a signed query text, and a query text back into pairs. BuildQuery
 * follows the endpoint's field table and appends the hash last; ParseQuery uses no table and
 * checks no hash, so callers get the names as sent, duplicates included.
 */
#include "protocol/Query.h"

#include <cassert>

#include "protocol/RequestHash.h"
#include "protocol/UrlEscape.h"

namespace protocol {

std::string BuildQuery(const EndpointInfo& endpoint, std::span<const std::string> values, std::string_view secret) {
  assert(values.size() == endpoint.fields.size() && "one value per query field");
  if (!endpoint.isSigned) return "";
  std::string query;
  // The second bound keeps the index inside values where assert is compiled out.
  for (std::size_t i = 0; i < endpoint.fields.size() && i < values.size(); ++i) {
    const Field& field = endpoint.fields[i];
    if (i > 0 || endpoint.leadingAmpersand) query += '&';
    query += field.name;
    query += '=';
    query += field.escaped ? UrlEscape(values[i]) : values[i];
  }
  query += "&hash=";
  query += RequestHash(values, secret);
  return query;
}

std::optional<QueryPairs> ParseQuery(std::string_view query) {
  QueryPairs pairs;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    // Unescaping comes after the split, so "a=1%262" gives one pair, "a" and "1&2", instead of
    // breaking at the decoded "&".
    auto name = UrlUnescape(piece.substr(0, eq));
    auto value = UrlUnescape(eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    pairs.emplace_back(std::move(*name), std::move(*value));
  }
  return pairs;
}

}  // namespace protocol
