/*
 * Recognizes a PROXY protocol header at the front of a byte stream and extracts the client address
 * from it. ParseProxyHeader picks the version from the leading bytes and passes the data to
 * ParseV1 or ParseV2, which rely on that prefix having matched. No state is kept between calls:
 * after kIncomplete the caller repeats the call with the earlier bytes and more. On kComplete,
 * length tells where the bytes after the header begin.
 */
#include "server/http/ProxyProtocol.h"

#include <boost/asio/ip/address.hpp>

#include <array>
#include <charconv>

namespace server {
namespace {

// The explicit length is needed because the signature contains a zero byte, where a plain C string
// would end.
constexpr std::string_view kV2Signature("\r\n\r\n\0\r\nQUIT\n", 12);
constexpr std::size_t kV1Max = 107;  // "PROXY TCP6 " and two full IPv6 addresses and ports, "\r\n"

ProxyHeader Invalid() { return ProxyHeader{ProxyHeader::Status::kInvalid, 0, std::nullopt}; }
ProxyHeader Incomplete() { return ProxyHeader{}; }

// The whole text must be digits: "80x" fails because parsing stops before the end, and "65536"
// fails the range test.
bool IsPort(std::string_view text) {
  unsigned n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size() && n <= 65535 && !text.empty();
}

// "PROXY TCP4|TCP6 SRC DST SPORT DPORT\r\n" or "PROXY UNKNOWN...\r\n".
ProxyHeader ParseV1(std::string_view data) {
  const std::size_t end = data.find("\r\n");
  // A line end may still arrive while fewer than kV1Max bytes are here; from then on waiting
  // cannot help.
  if (end == std::string_view::npos) return data.size() >= kV1Max ? Invalid() : Incomplete();
  if (end + 2 > kV1Max) return Invalid();
  std::string_view line = data.substr(6, end - 6);  // after "PROXY "
  // For "PROXY UNKNOWN\r\n" the line end is found at 13, so the header takes 15 bytes.
  ProxyHeader header{ProxyHeader::Status::kComplete, end + 2, std::nullopt};
  if (line.rfind("UNKNOWN", 0) == 0) return header;
  std::array<std::string_view, 5> parts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t space = line.find(' ');
    // The first four parts must be followed by a space and the fifth must not, so a missing or
    // extra field is refused.
    if ((space == std::string_view::npos) != (i == parts.size() - 1)) return Invalid();
    parts[i] = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  }
  if (parts[0] != "TCP4" && parts[0] != "TCP6") return Invalid();
  boost::system::error_code ec;
  const auto source = boost::asio::ip::make_address(std::string(parts[1]), ec);
  if (ec || source.is_v4() != (parts[0] == "TCP4")) return Invalid();
  boost::asio::ip::make_address(std::string(parts[2]), ec);
  if (ec || !IsPort(parts[3]) || !IsPort(parts[4])) return Invalid();
  header.client = source.to_string();
  return header;
}

ProxyHeader ParseV2(std::string_view data) {
  if (data.size() < 16) return Incomplete();
  // Without the unsigned cast, bytes from 128 up could turn negative and spoil the shifts below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
  if ((byte(12) >> 4) != 2) return Invalid();
  const unsigned command = byte(12) & 0x0f;
  const unsigned family = byte(13) >> 4;
  // Big-endian length of what follows the 16 fixed bytes: 0 and 12 give 12, a header of 28 bytes
  // in all.
  const std::size_t length = (static_cast<std::size_t>(byte(14)) << 8) | byte(15);
  // Tested before the wait for more data, so an oversized header is refused from its first 16
  // bytes.
  if (16 + length > kMaxProxyHeader) return Invalid();
  if (data.size() < 16 + length) return Incomplete();
  ProxyHeader header{ProxyHeader::Status::kComplete, 16 + length, std::nullopt};
  if (command == 0) return header;  // LOCAL: the proxy's own connection
  if (command != 1) return Invalid();
  // Two IPv4 addresses and two ports take 4 + 4 + 2 + 2 = 12 bytes, the IPv6 form 36; the source
  // address comes first. Extra bytes are skipped but stay counted in length.
  if (family == 1 && length >= 12) {
    boost::asio::ip::address_v4::bytes_type b;
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = byte(16 + i);
    header.client = boost::asio::ip::address_v4(b).to_string();
  } else if (family == 2 && length >= 36) {
    boost::asio::ip::address_v6::bytes_type b;
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = byte(16 + i);
    header.client = boost::asio::ip::address_v6(b).to_string();
  } else if (family == 1 || family == 2) {
    return Invalid();
  }
  return header;  // another family (UNIX, UNSPEC): no address of a player
}

}  // namespace

ProxyHeader ParseProxyHeader(std::string_view data) {
  const std::size_t n = std::min(data.size(), kV2Signature.size());
  // Compares only the bytes received so far: "PRO" is incomplete, "PX" is invalid, and empty data
  // is incomplete.
  if (data.substr(0, n) == kV2Signature.substr(0, n)) {
    return n < kV2Signature.size() ? Incomplete() : ParseV2(data);
  }
  constexpr std::string_view kV1 = "PROXY ";
  const std::size_t m = std::min(data.size(), kV1.size());
  if (data.substr(0, m) != kV1.substr(0, m)) return Invalid();
  return m < kV1.size() ? Incomplete() : ParseV1(data);
}

}  // namespace server
