// Score-server requests: the endpoint table over DataController's URL
// fields, the URL of a request built from protocol/, and sending it with the
// server's key pinned. Every online feature builds and sends through here.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/net/Network.h"
#include "protocol/Endpoints.h"

namespace game {

class DataController;

// The endpoint's full URL (ending in "?"): the DataController field that
// holds it, or the build setting of an endpoint that has none.
const std::string& EndpointUrl(const DataController& data, protocol::Endpoint endpoint);

// The build's shared secret of a signed endpoint ("" for getVersion).
std::string_view BuildSecret(protocol::Endpoint endpoint);

// The URL field, unchanged, followed by the endpoint's query: its fields in
// order with `values` (unescaped, in their text forms), escaped where the
// endpoint escapes them, and "&hash=" with the request hash over the same
// values and `secret`. The version endpoint's URL is its field alone.
std::string BuildRequestUrl(std::string_view urlField, protocol::Endpoint endpoint,
                            std::span<const std::string> values, std::string_view secret);

// The same for the player of `data`: a request of an endpoint that acts for
// an account also carries the account signature under the record's key,
// timed by the engine's clock, when the record has a key.
std::string BuildRequestUrl(const DataController& data, std::string_view urlField, protocol::Endpoint endpoint,
                            std::span<const std::string> values, std::string_view secret);

// A GET of `url` with a fresh AcceptCertsWithKey attached.
engine::Pending<engine::net::HttpResponse> SendRequest(engine::net::Network& network, std::string url);
// The same on the network of `owner`'s engine; without one (a bare engine
// context) the request ends at once as a transport error.
engine::Pending<engine::net::HttpResponse> SendRequest(const engine::Component& owner, std::string url);
// A POST of `body` to `url` on `owner`'s network, pinned the same way.
engine::Pending<engine::net::HttpResponse> SendPost(const engine::Component& owner, std::string url, std::string body,
                                                    std::string contentType);

}  // namespace game
