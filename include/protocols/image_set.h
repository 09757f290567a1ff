// The image-set protocol: another driver's store of the GUI's pictures (PNG files), asked for a
// picture by set GUID and 16-bit id. The driver keeps owning the data it hands out.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gImageSetProtocolGuid = EfiGuid("DE97C321-8C29-4AA7-8543-18F4C3949A18");

// The variant kind that entry 19 takes for the numbered picture series.
inline constexpr UINTN kImageSetVariantSeries = 28;

struct IMAGE_SET_PROTOCOL {
  // 0-15: the driver's own entries, which this system does not call.
  VOID *Reserved[16];
  // 16: a session is about to show pictures of the set; 18: the session has ended.
  EFI_STATUS(EFIAPI *OpenSet)(const EFI_GUID *SetGuid);
  // 17: the picture with that id.
  EFI_STATUS(EFIAPI *GetImage)(const EFI_GUID *SetGuid, UINT16 Id, VOID **Data, UINTN *Size);
  EFI_STATUS(EFIAPI *CloseSet)(const EFI_GUID *SetGuid);
  // 19: picture `Index` of a numbered series of the given kind.
  EFI_STATUS(EFIAPI *GetImageVariant)
  (const EFI_GUID *SetGuid, UINT16 Id, UINTN Kind, UINTN Index, VOID **Data, UINTN *Size);
};
static_assert(offsetof(IMAGE_SET_PROTOCOL, OpenSet) == 16 * 8);
static_assert(offsetof(IMAGE_SET_PROTOCOL, GetImage) == 17 * 8);
static_assert(offsetof(IMAGE_SET_PROTOCOL, GetImageVariant) == 19 * 8);
