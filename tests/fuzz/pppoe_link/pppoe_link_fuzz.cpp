// The board's adapter layer reads every frame the wire brings while a PPPoE session is up: taking IPv4 out of a
// session frame, answering ARP and cutting a SYN's segment size must stay inside the bytes given, and what they
// produce must fit the frames they promise.
#include <cstdint>
#include <cstring>
#include <vector>

#include "board/net/pppoe_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace board::net;
  PPPOE_SESSION_DATA session = {};
  session.Active = 1;
  // The frame's own addresses and session id, so that the checks past them are reached.
  if (size >= 20) {
    std::memcpy(session.ClientAddress, data, 6);
    std::memcpy(session.ServerAddress, data + 6, 6);
    std::memcpy(&session.SessionId, data + 16, 2);
  }
  session.EtherType = 0x8864;
  session.VersionType = 0x11;
  session.PppProtocol = 0x0021;
  const std::vector<UINT8> frame(data, data + size);
  const std::span<const UINT8> ipv4 = SessionIpv4(session, frame);
  if (!ipv4.empty() && (ipv4.data() < frame.data() || ipv4.data() + ipv4.size() > frame.data() + frame.size()))
    __builtin_trap();

  std::vector<UINT8> out(kEthernetHeaderSize + kSessionHeaderSize + kSessionMtu);
  if (WrapIpv4(session, frame, out) > out.size()) __builtin_trap();
  if (ArpReply(session, frame, out) > kEthernetHeaderSize + kArpPacketSize) __builtin_trap();
  std::vector<UINT8> packet(data, data + size);
  ClampTcpMss(packet);
  if (packet.size() != size) __builtin_trap();
  return 0;
}
