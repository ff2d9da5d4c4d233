// CertificateHandler: decides, for one HTTPS request, whether the server's
// certificate is acceptable. A request that carries a handler trusts it
// alone: the client then checks neither a chain of trust, nor the host name,
// nor the validity period.
#pragma once

#include <cstdint>
#include <span>

namespace engine::net {

class CertificateHandler {
 public:
  virtual ~CertificateHandler() = default;
  // `der` is the DER encoding of the leaf certificate the server presented.
  // Called on the main thread while the client is pumped, before the request
  // is sent; false ends the request as a transport error.
  virtual bool ValidateCertificate(std::span<const std::uint8_t> der) = 0;
};

}  // namespace engine::net
