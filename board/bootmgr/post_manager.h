// The one slot of the setup driver's post manager protocol that the boot manager calls: slot 0 runs the whole
// POST flow and owns the boot from there. The protocol's other slots are the setup driver's business.
#pragma once

#include "uefi/base.h"

namespace bootmgr {

inline constexpr EFI_GUID kPostManagerProtocolGuid = EfiGuid("8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF");

typedef EFI_STATUS(EFIAPI *RunPostFlowFunction)();
struct PostManagerSlot0 {
  RunPostFlowFunction RunPostFlow;
};

}  // namespace bootmgr
