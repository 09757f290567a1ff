// The frames of IPv4 over an open PPPoE session, as the board's adapter layer turns them: an Ethernet frame of
// IPv4 into a session frame and back, the answer to an ARP request (the concentrator stands for every address),
// and the TCP maximum segment size cut to what fits the session. Each is a small function over a buffer; every
// length comes from the wire and is checked before it is used.
#pragma once

#include <cstddef>
#include <span>

#include "protocols/network_clients.h"
#include "uefi/base.h"

namespace board::net {

inline constexpr size_t kEthernetHeaderSize = 14;
inline constexpr size_t kSessionHeaderSize = 8;  // PPPoE header and the PPP protocol field
inline constexpr size_t kSessionMtu = 1492;      // IPv4 bytes one session frame carries
inline constexpr size_t kArpPacketSize = 28;
inline constexpr UINT16 kEtherTypeIpv4 = 0x0800;
inline constexpr UINT16 kEtherTypeArp = 0x0806;

// Writes the session frame that carries `ipv4` (an IPv4 packet without media header) into `out` and gives its
// length; 0 when the packet is larger than the session carries or `out` is too small.
size_t WrapIpv4(const PPPOE_SESSION_DATA &session, std::span<const UINT8> ipv4, std::span<UINT8> out);

// The IPv4 packet inside `frame` when it is an IPv4 session frame of this session, from the concentrator to us;
// empty otherwise. The packet is cut to the PPPoE LENGTH, so the adapter's padding is not part of it.
std::span<const UINT8> SessionIpv4(const PPPOE_SESSION_DATA &session, std::span<const UINT8> frame);

// Writes, into `out` (at least 14 + 28 bytes), the Ethernet frame that answers the ARP request in `arp` (the ARP
// packet without media header) with the concentrator's address, and gives its length; 0 when `arp` is no
// answerable request: not Ethernet and IPv4, not a request, or a probe or announcement of the asker's own address,
// which nobody else may claim.
size_t ArpReply(const PPPOE_SESSION_DATA &session, std::span<const UINT8> arp, std::span<UINT8> out);

// Lowers the maximum segment size of a TCP SYN in `ipv4` to what one session frame carries, and mends the TCP
// checksum; other packets are left as they are. True when the packet was changed.
bool ClampTcpMss(std::span<UINT8> ipv4);

}  // namespace board::net
