// The monitor block of the emulated PC's display. The platform's display driver publishes no EDID,
// so the board gives the graphics output that carries a device path the block a desktop monitor
// would report: a base block whose first detailed timing, the preferred one, is 1920 x 1080.
#pragma once

#include <array>

#include "uefi/base.h"
#include "uefi/edid.h"

namespace board {

EFI_STATUS StartEdid();

// A base block with the given preferred timing and a valid checksum (public for tests).
std::array<UINT8, kEdidBlockSize> MakeEdidBlock(UINT32 width, UINT32 height);

inline constexpr UINT32 kMonitorWidth = 1920;
inline constexpr UINT32 kMonitorHeight = 1080;

}  // namespace board
