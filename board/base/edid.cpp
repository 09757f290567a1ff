// Published as the active EDID on each display handle that has none yet: at the start and whenever
// another graphics output arrives.
#include "board/base/edid.h"

#include "board/base/trace.h"
#include "board/legacy_bios.h"
#include "runtime/services.h"
#include "uefi/device_path.h"
#include "uefi/graphics_output.h"

namespace board {
namespace {

// The fixed pattern by which a reader recognizes an EDID base block.
constexpr UINT8 kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr UINTN kVersionOffset = 18;
constexpr UINTN kFeatureOffset = 24;
constexpr UINT8 kFeatureDigitalPreferredFirst = 0x0A;  // RGB colour, preferred timing in the first descriptor
constexpr UINTN kFirstTimingOffset = 54;
constexpr UINTN kChecksumOffset = 127;
// 14850 is 0x3A02 and is stored low byte first, as 02 3A.
constexpr UINT16 kPixelClock148500kHz = 14850;  // units of 10 kHz
// With 1920x1080 the totals are 2200 by 1125, and 148500000 / (2200 * 1125) gives 60 Hz. Clock and
// blanking stay the same for other sizes, so their refresh rate differs.
constexpr UINT32 kHorizontalBlank = 280;
constexpr UINT32 kVerticalBlank = 45;

constexpr UINTN kMaxDisplays = 4;

// Every published protocol points at this one block, so it must be filled before PublishAll runs.
std::array<UINT8, kEdidBlockSize> gBlock = {};
// Static because the installed protocols are these very entries and must outlive the call.
EFI_EDID_ACTIVE_PROTOCOL gActive[kMaxDisplays] = {};
UINTN gPublished = 0;
EFI_EVENT gArrival = nullptr;
VOID *gRegistration = nullptr;

// Skips a handle that already has an active EDID, which makes repeated calls for the same display
// harmless.
void PublishOn(EFI_HANDLE handle) {
  VOID *present = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, &gEfiDevicePathProtocolGuid, &present))) return;  // not a real display
  if (!EFI_ERROR(gBS->HandleProtocol(handle, &gEfiEdidActiveProtocolGuid, &present))) return;
  if (gPublished == kMaxDisplays) return;
  EFI_EDID_ACTIVE_PROTOCOL &active = gActive[gPublished];
  active.SizeOfEdid = static_cast<UINT32>(gBlock.size());
  active.Edid = gBlock.data();
  if (!EFI_ERROR(gBS->InstallProtocolInterface(&handle, &gEfiEdidActiveProtocolGuid, EFI_NATIVE_INTERFACE, &active))) {
    // Counted only on success, so a failed install leaves the entry for the next display.
    ++gPublished;
    Trace("monitor block published on a display");
  }
}

void PublishAll() {
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiGraphicsOutputProtocolGuid, nullptr, &count, &handles))) {
    return;
  }
  for (UINTN i = 0; i < count; ++i) PublishOn(handles[i]);
  gBS->FreePool(handles);
}

// Looks through all outputs again instead of asking which one is new; PublishOn passes over those
// already served.
void EFIAPI OnDisplayArrival(EFI_EVENT, VOID *) {
  PublishAll();
}

}  // namespace

std::array<UINT8, kEdidBlockSize> MakeEdidBlock(UINT32 width, UINT32 height) {
  std::array<UINT8, kEdidBlockSize> block = {};
  for (UINTN i = 0; i < sizeof(kHeader); ++i) block[i] = kHeader[i];
  block[kVersionOffset] = 1;
  block[kVersionOffset + 1] = 3;
  block[kFeatureOffset] = kFeatureDigitalPreferredFirst;
  UINT8 *timing = block.data() + kFirstTimingOffset;
  timing[0] = static_cast<UINT8>(kPixelClock148500kHz & 0xFF);
  timing[1] = static_cast<UINT8>(kPixelClock148500kHz >> 8);
  timing[2] = static_cast<UINT8>(width & 0xFF);
  timing[3] = static_cast<UINT8>(kHorizontalBlank & 0xFF);
  // The upper four bits of width and blanking share a byte. 1920 is 0x780 and 280 is 0x118, so
  // bytes 2 to 4 become 80 18 71. Sizes above 4095 do not fit.
  timing[4] = static_cast<UINT8>(((width >> 8) & 0x0F) << 4 | ((kHorizontalBlank >> 8) & 0x0F));
  timing[5] = static_cast<UINT8>(height & 0xFF);
  timing[6] = static_cast<UINT8>(kVerticalBlank & 0xFF);
  timing[7] = static_cast<UINT8>(((height >> 8) & 0x0F) << 4 | ((kVerticalBlank >> 8) & 0x0F));
  UINT8 sum = 0;
  for (UINTN i = 0; i < kChecksumOffset; ++i) sum = static_cast<UINT8>(sum + block[i]);
  // Makes the 128 bytes add up to 0 modulo 256. A sum of 0 gives 0x100, which the cast turns into
  // 0.
  block[kChecksumOffset] = static_cast<UINT8>(0x100 - sum);
  return block;
}

EFI_STATUS StartEdid() {
  UINT16 size[2] = {};
  UINTN length = sizeof(size);
  gPublished = 0;
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(kMonitorBlockSetting),
                                 const_cast<EFI_GUID *>(&gBoardSettingsGuid), nullptr, &length, size)) ||
      length != sizeof(size) || size[0] == 0 || size[1] == 0) {
    return EFI_SUCCESS;  // no monitor block: the display reports none
  }
  gBlock = MakeEdidBlock(size[0], size[1]);
  PublishAll();
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnDisplayArrival, nullptr, &gArrival);
  if (EFI_ERROR(status)) return status;
  return gBS->RegisterProtocolNotify(&gEfiGraphicsOutputProtocolGuid, gArrival, &gRegistration);
}

}  // namespace board
