// The server's TLS context: TLS 1.2 (ECDHE with AEAD ciphers, the server's
// order) and 1.3 only, the configured certificate (chain) and private key.
#pragma once

#include <boost/asio/ssl/context.hpp>

#include <filesystem>
#include <memory>

#include "engine/base/Result.h"

namespace server {

engine::Result<std::unique_ptr<boost::asio::ssl::context>> MakeTlsContext(const std::filesystem::path& certificate,
                                                                          const std::filesystem::path& privateKey);

}  // namespace server
