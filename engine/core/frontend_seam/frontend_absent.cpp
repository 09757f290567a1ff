// The front-end's seam while this build has no graphical front-end: the way into the graphical
// setup with the honest meaning it has without one (no graphical setup), the two graphics services
// the engine borrows, which are real, and the hot-key rows. The other groups of frontend.h are in
// the absent_*.cpp files beside this one, one file per group, so that a driver linked with part of
// the front-end takes from this library only the groups the front-end does not define yet.
#include "engine/core/frontend_seam/seam_fallback.h"
#include "engine/core/base/named_event.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/variable.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hooks/hook_overrides.h"
#include "frontend.h"
#include "hooks.h"
#include "runtime/services.h"
#include "uefi/console.h"
#include "uefi/device_path.h"
#include "uefi/edid.h"
#include "uefi/graphics_output.h"

namespace {

constexpr EFI_GUID kSetupEntryEvent = EfiGuid("71202EEE-5F53-40D9-AB3D-9E0C26D96657");
constexpr EFI_GUID kEngineSetupGuid = EfiGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");
constexpr UINTN kEngineSetupSize = 81;
constexpr UINTN kQuietBootOffset = 80;
constexpr UINT8 kQuietBootNative = 2;

constexpr UINT32 kDesignWidth = 1024;
constexpr UINT32 kDesignHeight = 768;

// EDID: the first detailed timing descriptor is the monitor's preferred mode.
constexpr UINTN kEdidFirstBlock = 128;
constexpr UINTN kEdidPreferredTiming = 54;

constexpr UINTN kFixedShift = 8;  // 8.8 fixed point

bool gSetupEntryPrepared = false;

// The graphics output on a handle that also carries a device path (not a splitter's).
EFI_HANDLE FindPhysicalGraphicsOutput(EFI_GRAPHICS_OUTPUT_PROTOCOL **gop) {
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiGraphicsOutputProtocolGuid), nullptr,
                                        &count, &handles))) {
    return nullptr;
  }
  EFI_HANDLE found = nullptr;
  for (UINTN i = 0; i < count && found == nullptr; ++i) {
    VOID *path = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], const_cast<EFI_GUID *>(&gEfiDevicePathProtocolGuid), &path))) {
      continue;
    }
    if (!EFI_ERROR(gBS->HandleProtocol(handles[i], const_cast<EFI_GUID *>(&gEfiGraphicsOutputProtocolGuid),
                                       reinterpret_cast<VOID **>(gop)))) {
      found = handles[i];
    }
  }
  FreePoolAndNull(&handles);
  return found;
}

// Sets the mode nearest to width x height (smallest sum of differences; a later mode wins a tie).
void SetNearestMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop, UINT32 width, UINT32 height) {
  if (gop == nullptr || gop->Mode == nullptr) return;
  UINT32 best = gop->Mode->Mode;
  UINT64 bestDistance = ~0ULL;
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
    UINTN size = 0;
    if (EFI_ERROR(gop->QueryMode(gop, mode, &size, &info)) || info == nullptr) continue;
    const INT64 dx = static_cast<INT64>(info->HorizontalResolution) - width;
    const INT64 dy = static_cast<INT64>(info->VerticalResolution) - height;
    const UINT64 distance = static_cast<UINT64>(dx < 0 ? -dx : dx) + static_cast<UINT64>(dy < 0 ? -dy : dy);
    if (distance <= bestDistance) {
      bestDistance = distance;
      best = mode;
    }
    FreePoolAndNull(&info);
  }
  if (best != gop->Mode->Mode) gop->SetMode(gop, best);
}

void ClearWholeScreen(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop) {
  if (gop == nullptr || gop->Mode == nullptr || gop->Mode->Info == nullptr) return;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL black = {};
  gop->Blt(gop, &black, EfiBltVideoFill, 0, 0, 0, 0, gop->Mode->Info->HorizontalResolution,
           gop->Mode->Info->VerticalResolution, 0);
}

EFI_GRAPHICS_OUTPUT_BLT_PIXEL Mix(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &a, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &b,
                                  UINTN fraction) {
  const UINTN rest = (1u << kFixedShift) - fraction;
  return {static_cast<UINT8>((a.Blue * rest + b.Blue * fraction) >> kFixedShift),
          static_cast<UINT8>((a.Green * rest + b.Green * fraction) >> kFixedShift),
          static_cast<UINT8>((a.Red * rest + b.Red * fraction) >> kFixedShift), 0};
}

}  // namespace

VORN_SEAM_FALLBACK float gScaleX = 1.0f;
VORN_SEAM_FALLBACK float gScaleY = 1.0f;

VORN_SEAM_FALLBACK EFI_STATUS EnterGraphicalSetup() {
  if (gBootWaitTimer != nullptr) {
    gBS->SetTimer(gBootWaitTimer, TimerCancel, 0);
    gBS->CloseEvent(gBootWaitTimer);
    gBootWaitTimer = nullptr;
  }
  gInSetup = TRUE;
  const EFI_STATUS status = RunGraphicalSetup(gImageHandle, gST);
  gInSetup = FALSE;
  return status;
}

// No graphical setup in this build: the POST flow goes on to boot, as it does on a machine
// without graphics output.
VORN_SEAM_FALLBACK EFI_STATUS RunGraphicalSetup(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  return EFI_NOT_FOUND;
}

VORN_SEAM_FALLBACK void PrepareSetupEntry() {
  if (gSetupEntryPrepared) return;
  EfiNamedEventSignal(&kSetupEntryEvent);
  gSetupEntryPrepared = true;
  RunHook(HOOK_CHECK_SETUP_PASSWORD, CheckSetupPassword);
  if (gPostStatus == POST_STATUS_SETUP || gPostStatus == POST_STATUS_GUI_SETUP) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = nullptr;
    if (FindPhysicalGraphicsOutput(&gop) != nullptr) SetNearestMode(gop, kDesignWidth, kDesignHeight);
  }
  EfiNamedEventSignal(&kSetupEntryEvent);
}

// Without a front-end there is nothing to prepare: no pages are built.
VORN_SEAM_FALLBACK void PrepareGraphicalSetup() {}

VORN_SEAM_FALLBACK void SelectNativeDisplayMode() {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = nullptr;
  EFI_HANDLE handle = FindPhysicalGraphicsOutput(&gop);
  if (handle == nullptr) return;
  EFI_EDID_DISCOVERED_PROTOCOL *edid = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, const_cast<EFI_GUID *>(&gEfiEdidDiscoveredProtocolGuid),
                                    reinterpret_cast<VOID **>(&edid))) ||
      edid == nullptr) {
    SetNearestMode(gop, kDesignWidth, kDesignHeight);
    return;
  }
  UINTN size = 0;
  auto *setup = static_cast<UINT8 *>(GetVariableAlloc(u"ZYMQRXSetup", &kEngineSetupGuid, nullptr, &size));
  const bool native = setup != nullptr && size == kEngineSetupSize && setup[kQuietBootOffset] == kQuietBootNative;
  FreePoolAndNull(&setup);
  // The monitor's block is outside data: only a whole first block is read.
  if (!native || edid->Edid == nullptr || edid->SizeOfEdid < kEdidFirstBlock) {
    ClearWholeScreen(gop);
    return;
  }
  const UINT8 *timing = edid->Edid + kEdidPreferredTiming;
  const UINT32 width = timing[2] | ((timing[4] & 0xF0u) << 4);
  const UINT32 height = timing[5] | ((timing[7] & 0xF0u) << 4);
  if (width == 0 || height == 0) {
    ClearWholeScreen(gop);
    return;
  }
  SetNearestMode(gop, width, height);
}

VORN_SEAM_FALLBACK void ScaleBitmapBilinear(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *source, UINTN sourceWidth,
                                            UINTN sourceHeight, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *destination,
                                            UINTN destinationWidth, UINTN destinationHeight) {
  if (source == nullptr || destination == nullptr || sourceWidth == 0 || sourceHeight == 0 || destinationWidth == 0 ||
      destinationHeight == 0) {
    return;
  }
  const UINTN stepX = (sourceWidth << kFixedShift) / destinationWidth;
  const UINTN stepY = (sourceHeight << kFixedShift) / destinationHeight;
  const UINTN fractionMask = (1u << kFixedShift) - 1;
  for (UINTN y = 0; y < destinationHeight; ++y) {
    const UINTN sy = y * stepY;
    UINTN row = sy >> kFixedShift;
    if (row >= sourceHeight) row = sourceHeight - 1;
    // The last row repeats at the bottom edge.
    const UINTN nextRow = row + 1 < sourceHeight ? row + 1 : row;
    const UINTN fy = sy & fractionMask;
    for (UINTN x = 0; x < destinationWidth; ++x) {
      const UINTN sx = x * stepX;
      UINTN column = sx >> kFixedShift;
      if (column >= sourceWidth) column = sourceWidth - 1;
      const UINTN nextColumn = column + 1 < sourceWidth ? column + 1 : column;
      const UINTN fx = sx & fractionMask;
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL top =
          Mix(source[row * sourceWidth + column], source[row * sourceWidth + nextColumn], fx);
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL bottom =
          Mix(source[nextRow * sourceWidth + column], source[nextRow * sourceWidth + nextColumn], fx);
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL mixed = Mix(top, bottom, fy);
      EFI_GRAPHICS_OUTPUT_BLT_PIXEL &out = destination[y * destinationWidth + x];
      out.Blue = mixed.Blue;
      out.Green = mixed.Green;
      out.Red = mixed.Red;
    }
  }
}

VORN_SEAM_FALLBACK void RunGraphicalBootMenu() {}

// The 13 rows the engine's text-mode hot keys are made from; the front-end fills the handlers.
VORN_SEAM_FALLBACK HOT_KEY_ENTRY gHotKeyTable[kHotKeyTableRows] = {
    {SCAN_F3, 0, 0, nullptr, 0},  {SCAN_F4, 0, 0, nullptr, 0},  {SCAN_F7, 0, 0, nullptr, 0},
    {SCAN_F8, 0, 0, nullptr, 0},  {SCAN_F9, 0, 0, nullptr, 0},  {SCAN_F12, 0, 0, nullptr, 0},
    {SCAN_F6, 0, 0, nullptr, 0},  {SCAN_F10, 0, 0, nullptr, 0}, {SCAN_F2, 0, 0, nullptr, 1},
    {SCAN_F5, 0, 0, nullptr, 1},  {SCAN_F1, 0, 0, nullptr, 1},  {SCAN_ESC, 0, 0, nullptr, 0},
    {SCAN_F11, 0, 0, nullptr, 0},
};
