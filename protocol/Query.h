// Query texts: built by the game from an endpoint's field values, parsed by
// the server back into them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/Endpoints.h"

namespace protocol {

// The text that follows the endpoint URL's "?": each field as name=value in
// the endpoint's order, "&" between them (and first, on the import
// endpoints), escaped where the field is, then "&hash=" and the request hash
// over the unescaped values and `secret`. `values` holds one unescaped value
// per field. The version endpoint gives "".
std::string BuildQuery(const EndpointInfo& endpoint, std::span<const std::string> values, std::string_view secret);

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The name/value pairs of a query text, unescaped, in order; a leading "&"
// and empty pieces are skipped, a piece without "=" has an empty value.
// nullopt when any name or value holds a malformed escape.
std::optional<QueryPairs> ParseQuery(std::string_view query);

}  // namespace protocol
