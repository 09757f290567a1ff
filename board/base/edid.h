// The monitor block of the emulated PC's display. The platform's display driver publishes no EDID,
// so the board can give the graphics output that carries a device path the block a desktop monitor
// would report: a base block whose first detailed timing, the preferred one, is the size that the
// board setting "MonitorBlock" names (two 16-bit numbers, width then height). Without the setting
// the display has no EDID, as the emulated one has none of its own.
#pragma once

#include <array>

#include "uefi/base.h"
#include "uefi/edid.h"

namespace board {

EFI_STATUS StartEdid();

// A base block with the given preferred timing and a valid checksum (public for tests).
std::array<UINT8, kEdidBlockSize> MakeEdidBlock(UINT32 width, UINT32 height);

inline constexpr const CHAR16 kMonitorBlockSetting[] = u"MonitorBlock";

}  // namespace board
