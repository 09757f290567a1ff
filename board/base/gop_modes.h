// The graphics mode list as the board offers it. The setup takes the first mode 1024 pixels wide, and the platform's
// display driver lists 1024 x 600 before 1024 x 768; the board shows each graphics output's modes with 1024 x 768
// moved ahead of the other 1024-wide modes. The order is a view over the driver's own numbers: QueryMode, SetMode
// and Blt of each instance are wrapped to translate mode numbers; the drawing and the frame buffer are the
// driver's.
#pragma once

#include <span>
#include <vector>

#include "uefi/graphics_output.h"

namespace board {

EFI_STATUS StartGraphicsModes();

struct Resolution {
  UINT32 Width;
  UINT32 Height;
};

inline constexpr Resolution kPreferredMode = {1024, 768};

// For each offered mode number, the driver's mode number: the driver's order with the first mode of the preferred
// size moved before the first mode of the preferred width. Empty when the order stays as it is.
std::vector<UINT32> OfferedModeOrder(std::span<const Resolution> driverModes);

// Wraps one graphics output (done for each instance by StartGraphicsModes; public for tests).
void OfferModesOf(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop);

}  // namespace board
