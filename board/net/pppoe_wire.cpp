// IPv4 over an open PPPoE session: the frame shapes, checked against the bytes that arrived.
#include "board/net/pppoe_wire.h"

#include <cstring>

namespace board::net {
namespace {

constexpr size_t kMacSize = 6;
constexpr size_t kEtherTypeAt = 12;
constexpr size_t kVersionTypeAt = 14;
constexpr size_t kCodeAt = 15;
constexpr size_t kSessionIdAt = 16;
constexpr size_t kLengthAt = 18;
constexpr size_t kProtocolAt = 20;
constexpr size_t kPppoeHeaderEnd = 20;  // Ethernet and PPPoE headers
constexpr UINT8 kCompressedIpv4 = 0x21;

constexpr UINT16 kArpHardwareEthernet = 1;
constexpr UINT16 kArpRequest = 1;
constexpr UINT16 kArpReply = 2;
constexpr size_t kArpSenderMacAt = 8;
constexpr size_t kArpSenderIpAt = 14;
constexpr size_t kArpTargetMacAt = 18;
constexpr size_t kArpTargetIpAt = 24;

constexpr UINT8 kIpProtocolTcp = 6;
constexpr size_t kIpv4MinHeader = 20;
constexpr size_t kTcpMinHeader = 20;
constexpr UINT8 kTcpFlagSyn = 0x02;
constexpr UINT8 kTcpOptionEnd = 0;
constexpr UINT8 kTcpOptionNop = 1;
constexpr UINT8 kTcpOptionMss = 2;
constexpr UINT8 kTcpOptionMssLength = 4;
constexpr UINT16 kSessionMss = static_cast<UINT16>(kSessionMtu - kIpv4MinHeader - kTcpMinHeader);

UINT16 Be16(const UINT8 *at) {
  return static_cast<UINT16>(at[0] << 8 | at[1]);
}

void PutBe16(UINT8 *at, UINT16 value) {
  at[0] = static_cast<UINT8>(value >> 8);
  at[1] = static_cast<UINT8>(value);
}

void PutEthernetHeader(UINT8 *out, const UINT8 *destination, const UINT8 *source, UINT16 etherType) {
  std::memcpy(out, destination, kMacSize);
  std::memcpy(out + kMacSize, source, kMacSize);
  PutBe16(out + kEtherTypeAt, etherType);
}

// One's-complement checksum update for a 16-bit field that changes from `from` to `to`.
UINT16 AdjustedChecksum(UINT16 checksum, UINT16 from, UINT16 to) {
  UINT32 sum = static_cast<UINT16>(~checksum) + static_cast<UINT32>(static_cast<UINT16>(~from)) + to;
  sum = (sum & 0xFFFF) + (sum >> 16);
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<UINT16>(~sum);
}

}  // namespace

size_t WrapIpv4(const PPPOE_SESSION_DATA &session, std::span<const UINT8> ipv4, std::span<UINT8> out) {
  // A larger packet would not fit the session's MTU; the senders keep to it (see ClampTcpMss).
  if (ipv4.empty() || ipv4.size() > kSessionMtu) return 0;
  const size_t length = kEthernetHeaderSize + kSessionHeaderSize + ipv4.size();
  if (out.size() < length) return 0;
  UINT8 *frame = out.data();
  PutEthernetHeader(frame, session.ServerAddress, session.ClientAddress, session.EtherType);
  frame[kVersionTypeAt] = session.VersionType;
  frame[kCodeAt] = session.Code;
  std::memcpy(frame + kSessionIdAt, &session.SessionId, sizeof(session.SessionId));  // kept in wire order
  PutBe16(frame + kLengthAt, static_cast<UINT16>(ipv4.size() + 2));
  PutBe16(frame + kProtocolAt, session.PppProtocol);
  std::memcpy(frame + kPppoeHeaderEnd + 2, ipv4.data(), ipv4.size());
  return length;
}

std::span<const UINT8> SessionIpv4(const PPPOE_SESSION_DATA &session, std::span<const UINT8> frame) {
  if (frame.size() < kPppoeHeaderEnd + 1) return {};
  const UINT8 *bytes = frame.data();
  if (Be16(bytes + kEtherTypeAt) != session.EtherType || bytes[kVersionTypeAt] != session.VersionType ||
      bytes[kCodeAt] != session.Code)
    return {};
  if (std::memcmp(bytes + kSessionIdAt, &session.SessionId, sizeof(session.SessionId)) != 0) return {};
  // Only the concentrator speaks for the session, and only to us.
  if (std::memcmp(bytes + kMacSize, session.ServerAddress, kMacSize) != 0 ||
      std::memcmp(bytes, session.ClientAddress, kMacSize) != 0)
    return {};
  const size_t length = Be16(bytes + kLengthAt);
  if (length > frame.size() - kPppoeHeaderEnd) return {};  // LENGTH claims more than arrived
  std::span<const UINT8> ppp = frame.subspan(kPppoeHeaderEnd, length);
  // A peer may send the protocol field compressed to its one byte.
  size_t protocolSize = 2;
  if (!ppp.empty() && ppp[0] == kCompressedIpv4) {
    protocolSize = 1;
  } else if (ppp.size() < 2 || Be16(ppp.data()) != session.PppProtocol) {
    return {};
  }
  std::span<const UINT8> ipv4 = ppp.subspan(protocolSize);
  if (ipv4.empty()) return {};
  return ipv4;
}

size_t ArpReply(const PPPOE_SESSION_DATA &session, std::span<const UINT8> arp, std::span<UINT8> out) {
  if (arp.size() < kArpPacketSize || out.size() < kEthernetHeaderSize + kArpPacketSize) return 0;
  const UINT8 *request = arp.data();
  if (Be16(request) != kArpHardwareEthernet || Be16(request + 2) != kEtherTypeIpv4 || request[4] != kMacSize ||
      request[5] != 4 || Be16(request + 6) != kArpRequest)
    return 0;
  static constexpr UINT8 kNoAddress[4] = {};
  const UINT8 *senderIp = request + kArpSenderIpAt;
  const UINT8 *targetIp = request + kArpTargetIpAt;
  if (std::memcmp(senderIp, kNoAddress, 4) == 0 || std::memcmp(senderIp, targetIp, 4) == 0) return 0;
  UINT8 *frame = out.data();
  PutEthernetHeader(frame, request + kArpSenderMacAt, session.ServerAddress, kEtherTypeArp);
  UINT8 *reply = frame + kEthernetHeaderSize;
  std::memcpy(reply, request, 6);  // hardware and protocol types and sizes
  PutBe16(reply + 6, kArpReply);
  std::memcpy(reply + kArpSenderMacAt, session.ServerAddress, kMacSize);
  std::memcpy(reply + kArpSenderIpAt, targetIp, 4);
  std::memcpy(reply + kArpTargetMacAt, request + kArpSenderMacAt, kMacSize);
  std::memcpy(reply + kArpTargetIpAt, senderIp, 4);
  return kEthernetHeaderSize + kArpPacketSize;
}

bool ClampTcpMss(std::span<UINT8> ipv4) {
  if (ipv4.size() < kIpv4MinHeader || ipv4[0] >> 4 != 4 || ipv4[9] != kIpProtocolTcp) return false;
  const size_t ipHeader = size_t{ipv4[0] & 0x0Fu} * 4;
  const size_t total = Be16(&ipv4[2]);
  // Fragments other than the first carry no TCP header.
  if ((Be16(&ipv4[6]) & 0x1FFF) != 0) return false;
  if (ipHeader < kIpv4MinHeader || total > ipv4.size() || total < ipHeader + kTcpMinHeader) return false;
  UINT8 *tcp = ipv4.data() + ipHeader;
  const size_t tcpSize = total - ipHeader;
  if ((tcp[13] & kTcpFlagSyn) == 0) return false;
  const size_t tcpHeader = size_t{static_cast<UINT8>(tcp[12] >> 4)} * 4;
  if (tcpHeader < kTcpMinHeader || tcpHeader > tcpSize) return false;
  for (size_t at = kTcpMinHeader; at < tcpHeader;) {
    const UINT8 kind = tcp[at];
    if (kind == kTcpOptionEnd) break;
    if (kind == kTcpOptionNop) {
      ++at;
      continue;
    }
    if (at + 1 >= tcpHeader) break;
    const UINT8 length = tcp[at + 1];
    if (length < 2 || at + length > tcpHeader) break;  // a malformed option list is left alone
    if (kind == kTcpOptionMss && length == kTcpOptionMssLength) {
      const UINT16 mss = Be16(tcp + at + 2);
      if (mss <= kSessionMss) return false;
      PutBe16(tcp + at + 2, kSessionMss);
      PutBe16(tcp + 16, AdjustedChecksum(Be16(tcp + 16), mss, kSessionMss));
      return true;
    }
    at += length;
  }
  return false;
}

}  // namespace board::net
