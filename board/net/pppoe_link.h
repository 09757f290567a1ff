// IPv4 over the PPPoE session that setup's client publishes (the VornPppoeData record). The board puts itself
// between each adapter and the managed network above it: while the record says Active, IPv4 frames leave as
// session frames and the session's IPv4 frames arrive as plain Ethernet ones, ARP requests are answered with the
// concentrator's address (it stands for every address, so a station with mask 255.255.255.255 and no route
// reaches any), and TCP segments are kept within the session's 1492 bytes. Everything else passes unchanged.
#pragma once

#include "uefi/base.h"

namespace board::net {

// Takes over the adapters present now and every one that arrives later, once each.
EFI_STATUS StartPppoeLink();

// What the layer has done since its start; for the debug log and the tests.
struct PppoeLinkCounters {
  UINTN Adapters;   // adapters taken over
  UINTN Wrapped;    // IPv4 packets sent in session frames
  UINTN Unwrapped;  // IPv4 packets taken from session frames
  UINTN ArpAnswered;
  UINTN Dropped;  // IPv4 packets too large for the session
};
PppoeLinkCounters PppoeLinkStatistics();

}  // namespace board::net
