/*
 * Measures the round trip to one IP literal with a single ICMP echo, or with a TCP connect when
 * that is asked for or no ICMP socket can be had. The constructor parses the address, picks the
 * mechanism and sends the probe; later calls to Poll look for the outcome without blocking. A ping
 * ends in Answered or Lost, which record the result, set done_ and close the socket. mechanism_
 * ties the two halves together: it must name the probe really sent, because Poll reads the socket
 * by it.
 */
#include "engine/net/Ping.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/icmp6.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

namespace engine::net {

std::string_view PingMechanismName(PingMechanism mechanism) {
  switch (mechanism) {
    case PingMechanism::kIcmpDatagram: return "icmp-datagram";
    case PingMechanism::kIcmpRaw: return "icmp-raw";
    case PingMechanism::kTcpConnect: return "tcp-connect";
    case PingMechanism::kScripted: return "scripted";
  }
  return "unknown";
}

namespace {

// Takes literals only, so no name lookup can block. `length` and `v6` are written only on success;
// callers set them beforehand. The port stays 0 until StartTcp fills it in.
std::optional<sockaddr_storage> ParseLiteral(std::string_view address, socklen_t& length, bool& v6) {
  const std::string text(address);
  sockaddr_storage ss{};
  auto* in4 = reinterpret_cast<sockaddr_in*>(&ss);
  if (inet_pton(AF_INET, text.c_str(), &in4->sin_addr) == 1) {
    in4->sin_family = AF_INET;
    length = sizeof(sockaddr_in);
    v6 = false;
    return ss;
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
  if (inet_pton(AF_INET6, text.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    length = sizeof(sockaddr_in6);
    v6 = true;
    return ss;
  }
  return std::nullopt;
}

int OpenIcmp(bool v6, bool raw) {
  const int type = (raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
  return v6 ? socket(AF_INET6, type, IPPROTO_ICMPV6) : socket(AF_INET, type, IPPROTO_ICMP);
}

// Opening a socket is the whole test; nothing is sent. Datagram is tried first because it can work
// without the rights a raw socket needs.
PingMechanism Probe(bool v6) {
  for (bool raw : {false, true}) {
    const int fd = OpenIcmp(v6, raw);
    if (fd >= 0) {
      close(fd);
      return raw ? PingMechanism::kIcmpRaw : PingMechanism::kIcmpDatagram;
    }
  }
  return PingMechanism::kTcpConnect;
}

// The Internet checksum over big-endian 16-bit words; an odd last byte counts as a high byte.
// Carries are folded back in: 0xffff + 0x0002 = 0x10001 folds to 0x0002, and the result is 0xfffd.
std::uint16_t Checksum(const std::uint8_t* data, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < n; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
  if (n % 2) sum += static_cast<std::uint32_t>(data[n - 1] << 8);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

// Ports are left out of the comparison; only family and address have to match.
bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
  }
  return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace

PingMechanism Ping::MechanismFor(std::string_view address) {
  // Probed once per family and process: the rights do not change while the
  // game runs.
  static const PingMechanism v4 = Probe(false);
  static const PingMechanism v6 = Probe(true);
  socklen_t length = 0;
  bool isV6 = false;
  // Text that doesn't parse leaves isV6 false and so gets the IPv4 answer.
  ParseLiteral(address, length, isV6);
  return isV6 ? v6 : v4;
}

Ping::Ping(std::string address, PingOptions options) : address_(std::move(address)), options_(options) {
  const auto target = ParseLiteral(address_, targetLength_, v6_);
  mechanism_ = options_.mechanism ? *options_.mechanism : MechanismFor(address_);
  sent_ = std::chrono::steady_clock::now();
  if (!target) {
    // The ping is finished before the constructor returns, and Poll then does nothing.
    Lost("not an IPv4 or IPv6 address: " + address_);
    return;
  }
  target_ = *target;
  switch (mechanism_) {
    case PingMechanism::kIcmpDatagram:
    case PingMechanism::kIcmpRaw:
      // The rights were there when probed; a socket refused now falls back.
      if (StartIcmp(mechanism_ == PingMechanism::kIcmpRaw)) return;
      [[fallthrough]];
    case PingMechanism::kTcpConnect:
    case PingMechanism::kScripted:
      // Set before StartTcp so that Poll watches for a connect, not an echo, after a fallback.
      mechanism_ = PingMechanism::kTcpConnect;
      StartTcp();
      return;
  }
}

Ping::~Ping() {
  if (fd_ >= 0) close(fd_);
}

// False means only that no socket could be opened, which lets the constructor fall back to TCP. A
// failed send returns true, with the ping already lost.
bool Ping::StartIcmp(bool raw) {
  fd_ = OpenIcmp(v6_, raw);
  if (fd_ < 0) return false;
  static std::atomic<std::uint16_t> counter{0};
  id_ = static_cast<std::uint16_t>(getpid() ^ (counter.fetch_add(1) << 8));
  // The shared counter sets pings apart: the first in the process gets sequence 2, the next 3,
  // unless pings start at the same moment.
  sequence_ = static_cast<std::uint16_t>(counter.load() + 1);
  std::array<std::uint8_t, 24> packet{};
  packet[0] = v6_ ? ICMP6_ECHO_REQUEST : ICMP_ECHO;
  packet[1] = 0;
  packet[4] = static_cast<std::uint8_t>(id_ >> 8);
  packet[5] = static_cast<std::uint8_t>(id_);
  packet[6] = static_cast<std::uint8_t>(sequence_ >> 8);
  packet[7] = static_cast<std::uint8_t>(sequence_);
  std::memcpy(packet.data() + 8, "lunadrift-echo..", 16);
  if (!v6_) {
    // The kernel fills in the ICMPv6 checksum itself (it covers the IPv6
    // pseudo-header); ICMPv4's is ours to compute.
    const std::uint16_t sum = Checksum(packet.data(), packet.size());
    // The sum was taken while these two bytes were still zero, as the checksum requires.
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum);
  }
  sent_ = std::chrono::steady_clock::now();
  const ssize_t n = sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target_),
                           targetLength_);
  if (n < 0) {
    Lost("the echo could not be sent: " + ErrorText(errno));
    return true;
  }
  Poll();  // loopback replies are often there already
  return true;
}

bool Ping::StartTcp() {
  auto* port = v6_ ? &reinterpret_cast<sockaddr_in6&>(target_).sin6_port
                   : &reinterpret_cast<sockaddr_in&>(target_).sin_port;
  *port = htons(options_.tcpPort);
  fd_ = socket(v6_ ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    Lost("no socket for the TCP probe: " + ErrorText(errno));
    return true;
  }
  sent_ = std::chrono::steady_clock::now();
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&target_), targetLength_) == 0) {
    Answered();
    return true;
  }
  const int error = errno;
  // A refusal is an answer from the host, so it times the round trip as well as an accepted
  // connection does.
  if (error == ECONNREFUSED) {
    Answered();
  } else if (error != EINPROGRESS) {
    Lost("the TCP probe failed: " + ErrorText(error));
  }
  return true;
}

void Ping::Poll() {
  if (done_) return;
  if (mechanism_ == PingMechanism::kTcpConnect) {
    PollTcp();
  } else {
    PollIcmp();
  }
  // Checked after the socket is read, so a reply already waiting wins over the time limit.
  if (!done_ && std::chrono::steady_clock::now() - sent_ >= std::chrono::duration<double>(options_.giveUpSeconds)) {
    Lost("no reply");
  }
}

void Ping::PollIcmp() {
  std::array<std::uint8_t, 1500> buffer{};
  // Reads on past unrelated packets until the matching reply turns up or the socket is empty.
  for (;;) {
    sockaddr_storage from{};
    socklen_t fromLength = sizeof(from);
    const ssize_t n =
        recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) Lost("the echo failed: " + ErrorText(errno));
      return;
    }
    std::size_t offset = 0;
    if (mechanism_ == PingMechanism::kIcmpRaw && !v6_) {
      // A raw IPv4 socket hands over the IP header too.
      if (n < 1) continue;
      // The low four bits give the header length in 32-bit words: 0x45 gives 5 * 4 = 20, so the
      // ICMP part starts at byte 20.
      offset = static_cast<std::size_t>(buffer[0] & 0x0f) * 4;
    }
    // The length check must come before the ICMP header's eight bytes are read.
    if (static_cast<std::size_t>(n) < offset + 8 || !SameHost(from, target_)) continue;
    const std::uint8_t* icmp = buffer.data() + offset;
    const std::uint8_t replyType = v6_ ? ICMP6_ECHO_REPLY : ICMP_ECHOREPLY;
    if (icmp[0] != replyType) continue;  // a raw socket also sees our own request on loopback, and others' traffic
    const auto sequence = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
    const auto id = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
    // A datagram socket's kernel sets and filters the identifier itself.
    if (sequence != sequence_ || (mechanism_ == PingMechanism::kIcmpRaw && id != id_)) continue;
    Answered();
    return;
  }
}

void Ping::PollTcp() {
  pollfd p{fd_, POLLOUT, 0};
  // Not writable yet means the connect is still under way; Poll's time limit goes on running.
  if (poll(&p, 1, 0) <= 0) return;
  int error = 0;
  socklen_t length = sizeof(error);
  // Writable says only that the connect ended; SO_ERROR tells how, with 0 for success.
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error == 0 || error == ECONNREFUSED) {
    Answered();
  } else {
    Lost("the TCP probe failed: " + ErrorText(error));
  }
}

void Ping::Answered() {
  // The clock stops when the reply is noticed, so time spent waiting for the next Poll counts too.
  // 0.3 ms rounds to 0 and is raised to 1; 12.6 becomes 13.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent_).count();
  // Never 0 for a reply: 0 means lost to everyone who reads it.
  timeMs_ = std::max(1, static_cast<int>(std::lround(ms)));
  done_ = true;
  failure_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void Ping::Lost(std::string why) {
  timeMs_ = -1;
  done_ = true;
  failure_ = std::move(why);
  if (fd_ >= 0) close(fd_);
  // Keeps the destructor from closing the descriptor again, when its number may belong to another
  // file.
  fd_ = -1;
}

}  // namespace engine::net
