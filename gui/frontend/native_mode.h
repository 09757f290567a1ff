// The monitor's native display mode and the bilinear image scaling that the engine's logo and boot
// path borrow (SelectNativeDisplayMode and ScaleBitmapBilinear are declared in frontend.h). The
// choice of mode and the reading of the monitor's timing block are pure functions, here for tests.
#pragma once

#include <optional>
#include <span>

#include "uefi/base.h"

namespace native_mode {

struct Resolution {
  UINT32 Width;
  UINT32 Height;
};

// "ZYMQRXSetup": the engine's setup bytes; byte 80 is the display-mode choice.
inline constexpr EFI_GUID kEngineSetupGuid = EfiGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");
inline constexpr UINTN kEngineSetupSize = 81;
inline constexpr UINTN kDisplayModeOffset = 80;
inline constexpr UINT8 kDisplayModeNative = 2;

// The active size of the monitor's preferred timing, {0, 0} when the block does not name one. The
// block comes from the monitor: fewer than 128 bytes (or none) is no preferred timing.
Resolution PreferredTiming(const UINT8 *edid, UINTN size);

// Mode numbers by resolution (a mode whose query failed holds std::nullopt). The 1024 x 768 mode;
// with a wanted size, the last mode of exactly that size, else the last of the same aspect, ahead
// of it. std::nullopt when there is nothing to choose.
std::optional<UINT32> ChooseDisplayMode(std::span<const std::optional<Resolution>> modes, Resolution wanted);

}  // namespace native_mode
