// The monitor's timing block and the mode list are outside data: the block is read only when a whole
// base block is there, and a mode whose query fails is passed over.
#include "gui/frontend/native_mode.h"

#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/base/variable.h"
#include "data/theme/theme.h"
#include "engine/core/screen/screen_buffer.h"
#include "frontend.h"
#include "runtime/services.h"
#include "uefi/device_path.h"
#include "uefi/edid.h"
#include "uefi/graphics_output.h"

namespace native_mode {
namespace {

// Base block: the feature byte says whether the first detailed timing is the preferred one.
constexpr UINTN kFeatureSupportOffset = 24;
constexpr UINT8 kPreferredTimingIsFirst = 0x02;
constexpr UINTN kFirstTimingOffset = 54;
constexpr UINTN kHorizontalActiveLow = 2;
constexpr UINTN kHorizontalActiveHigh = 4;  // high nibble
constexpr UINTN kVerticalActiveLow = 5;
constexpr UINTN kVerticalActiveHigh = 7;  // high nibble

constexpr Resolution kDesignMode = {theme::kDesignWidth, theme::kDesignHeight};

constexpr UINT32 kFixedOne = 256;  // 8.8 fixed point
constexpr UINT32 kFixedShift = 8;
constexpr UINT32 kFractionMask = kFixedOne - 1;

// The first graphics output whose handle also carries a device path (a real display, not the
// console splitter's), with its handle.
EFI_GRAPHICS_OUTPUT_PROTOCOL *FindDisplay(EFI_HANDLE *handleOut) {
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiGraphicsOutputProtocolGuid, nullptr, &count, &handles))) {
    return nullptr;
  }
  EFI_GRAPHICS_OUTPUT_PROTOCOL *found = nullptr;
  for (UINTN i = 0; i < count && found == nullptr; ++i) {
    VOID *path = nullptr;
    VOID *gop = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], &gEfiDevicePathProtocolGuid, &path))) continue;
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], &gEfiGraphicsOutputProtocolGuid, &gop)) || gop == nullptr) continue;
    found = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL *>(gop);
    *handleOut = handles[i];
  }
  FreePoolAndNull(&handles);
  return found;
}

bool NativeModeChosen() {
  UINTN size = 0;
  auto *setup = static_cast<UINT8 *>(GetVariableAlloc(u"ZYMQRXSetup", &kEngineSetupGuid, nullptr, &size));
  const bool native = setup != nullptr && size >= kEngineSetupSize && setup[kDisplayModeOffset] == kDisplayModeNative;
  FreePoolAndNull(&setup);
  return native;
}

std::vector<std::optional<Resolution>> ListModes(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop) {
  std::vector<std::optional<Resolution>> modes;
  if (gop->Mode == nullptr) return modes;
  modes.reserve(gop->Mode->MaxMode);
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
    UINTN size = 0;
    std::optional<Resolution> resolution;
    if (!EFI_ERROR(gop->QueryMode(gop, mode, &size, &info)) && info != nullptr) {
      resolution = Resolution{info->HorizontalResolution, info->VerticalResolution};
    }
    FreePoolAndNull(&info);
    modes.push_back(resolution);
  }
  return modes;
}

// One colour byte: a two-stage blend, kept at 16 bits until the end.
UINT8 Blend(UINT8 p00, UINT8 p01, UINT8 p10, UINT8 p11, INT32 fx, INT32 fy) {
  const INT32 top = p00 * static_cast<INT32>(kFixedOne) + fx * (p01 - p00);
  const INT32 bottom = p10 * static_cast<INT32>(kFixedOne) + fx * (p11 - p10);
  return static_cast<UINT8>((top * static_cast<INT32>(kFixedOne) + fy * (bottom - top)) >> (2 * kFixedShift));
}

// The display already shows the chosen resolution (in this mode or in another of the same size).
bool SameResolution(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop, Resolution chosen) {
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = gop->Mode != nullptr ? gop->Mode->Info : nullptr;
  return info != nullptr && info->HorizontalResolution == chosen.Width && info->VerticalResolution == chosen.Height;
}

}  // namespace

Resolution PreferredTiming(const UINT8 *edid, UINTN size) {
  if (edid == nullptr || size < kEdidBlockSize) return {0, 0};
  if ((edid[kFeatureSupportOffset] & kPreferredTimingIsFirst) == 0) return {0, 0};
  const UINT8 *timing = edid + kFirstTimingOffset;
  const UINT32 width = timing[kHorizontalActiveLow] | ((timing[kHorizontalActiveHigh] & 0xF0u) << 4);
  const UINT32 height = timing[kVerticalActiveLow] | ((timing[kVerticalActiveHigh] & 0xF0u) << 4);
  return {width, height};
}

std::optional<UINT32> ChooseDisplayMode(std::span<const std::optional<Resolution>> modes, Resolution wanted) {
  std::optional<UINT32> exact, sameAspect, design;
  const bool haveWanted = static_cast<UINT64>(wanted.Width) * wanted.Height != 0;
  for (UINT32 i = 0; i < modes.size(); ++i) {
    if (!modes[i]) continue;
    const Resolution r = *modes[i];
    if (r.Width == wanted.Width && r.Height == wanted.Height) exact = i;
    if (haveWanted && static_cast<UINT64>(wanted.Width) * r.Height == static_cast<UINT64>(wanted.Height) * r.Width) {
      sameAspect = i;
    }
    if (r.Width == kDesignMode.Width && r.Height == kDesignMode.Height) design = i;
  }
  if (haveWanted && exact) return exact;
  if (haveWanted && sameAspect) return sameAspect;
  return design;
}

}  // namespace native_mode

using namespace native_mode;

void SelectNativeDisplayMode() {
  EFI_HANDLE handle = nullptr;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = FindDisplay(&handle);
  if (gop == nullptr) return;
  Resolution wanted = {0, 0};
  VOID *edidInterface = nullptr;
  // The block in effect on the display's handle (the "active" EDID).
  if (!EFI_ERROR(gBS->HandleProtocol(handle, &gEfiEdidActiveProtocolGuid, &edidInterface)) &&
      edidInterface != nullptr) {
    if (!NativeModeChosen()) {
      ClearGraphicsScreen();
      return;
    }
    const auto *edid = static_cast<EFI_EDID_ACTIVE_PROTOCOL *>(edidInterface);
    wanted = PreferredTiming(edid->Edid, edid->SizeOfEdid);
  }
  const std::vector<std::optional<Resolution>> modes = ListModes(gop);
  const std::optional<UINT32> choice = ChooseDisplayMode(modes, wanted);
  if (!choice) return;
  // Setting a mode of the size the display already shows only repeats its start-up (some 20 ms under
  // emulation); the clear below gives the same black screen. A mode set clears the display itself, so a
  // clear after it would only paint the black screen a second time.
  if (!SameResolution(gop, *modes[*choice]) && !EFI_ERROR(gop->SetMode(gop, *choice))) return;
  ClearGraphicsScreen();
}

void ScaleBitmapBilinear(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *source, UINTN sourceWidth, UINTN sourceHeight,
                         EFI_GRAPHICS_OUTPUT_BLT_PIXEL *destination, UINTN destinationWidth, UINTN destinationHeight) {
  // Any empty side is nothing to do (a zero destination width would divide by zero).
  if (source == nullptr || destination == nullptr || sourceWidth == 0 || sourceHeight == 0 || destinationWidth == 0 ||
      destinationHeight == 0) {
    return;
  }
  const UINTN stepX = sourceWidth * kFixedOne / destinationWidth;
  const UINTN stepY = sourceHeight * kFixedOne / destinationHeight;
  for (UINTN row = 0; row < destinationHeight; ++row) {
    const UINTN sy = row * stepY;
    const UINTN iy = sy >> kFixedShift;
    const INT32 fy = static_cast<INT32>(sy & kFractionMask);
    const bool hasBelow = iy < sourceHeight - 1;
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *line = source + iy * sourceWidth;
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *below = hasBelow ? line + sourceWidth : line;
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL *out = destination + row * destinationWidth;
    UINTN sx = 0;
    for (UINTN column = 0; column < destinationWidth; ++column, sx += stepX) {
      const UINTN ix = sx >> kFixedShift;
      const INT32 fx = static_cast<INT32>(sx & kFractionMask);
      const bool hasRight = ix < sourceWidth - 1;
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &p00 = line[ix];
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &p01 = hasRight ? line[ix + 1] : p00;
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &p10 = hasBelow ? below[ix] : p00;
      // At the right edge P11 is P10, at the bottom edge P01, in the corner P00.
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &p11 = hasRight && hasBelow ? below[ix + 1] : (hasBelow ? p10 : p01);
      out[column].Blue = Blend(p00.Blue, p01.Blue, p10.Blue, p11.Blue, fx, fy);
      out[column].Green = Blend(p00.Green, p01.Green, p10.Green, p11.Green, fx, fy);
      out[column].Red = Blend(p00.Red, p01.Red, p10.Red, p11.Red, fx, fy);
    }
  }
}
