// The IPv4 configuration marker on the board's network adapters. The platform's network stack configures
// addresses through its own newer protocol, so the Internet update finds the adapters that take fixed
// addresses by this marker, which the board puts on every adapter with a managed network service.
#pragma once

#include "uefi/base.h"

namespace board::net {

// Marks the adapters present now and every one that arrives later.
EFI_STATUS StartAdapterMarker();
// How many adapters carry the marker.
UINTN MarkedAdapterCount();

}  // namespace board::net
