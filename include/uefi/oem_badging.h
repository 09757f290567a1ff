// The OEM badging protocol of older firmware: logo pictures a platform driver offers for the
// POST screen, each with its format and placement.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gEfiOemBadgingProtocolGuid = EfiGuid("170E13C0-BF1B-4218-871D-2ABDC6F887BC");

enum EFI_BADGING_FORMAT : UINT32 {
  EfiBadgingFormatBMP,
  EfiBadgingFormatJPEG,
  EfiBadgingFormatTIFF,
  EfiBadgingFormatGIF,
  EfiBadgingFormatUnknown
};

enum EFI_BADGING_DISPLAY_ATTRIBUTE : UINT32 {
  EfiBadgingDisplayAttributeLeftTop,
  EfiBadgingDisplayAttributeCenterTop,
  EfiBadgingDisplayAttributeRightTop,
  EfiBadgingDisplayAttributeCenterRight,
  EfiBadgingDisplayAttributeRightBottom,
  EfiBadgingDisplayAttributeCenterBottom,
  EfiBadgingDisplayAttributeLeftBottom,
  EfiBadgingDisplayAttributeCenterLeft,
  EfiBadgingDisplayAttributeCenter,
  EfiBadgingDisplayAttributeCustomized
};

struct EFI_OEM_BADGING_PROTOCOL;

// Instance counts up from 0 until an error; ImageData comes from pool and the caller frees it.
typedef EFI_STATUS(EFIAPI *EFI_BADGING_GET_IMAGE)(EFI_OEM_BADGING_PROTOCOL *This, UINT32 *Instance,
                                                  EFI_BADGING_FORMAT *Format, UINT8 **ImageData, UINTN *ImageSize,
                                                  EFI_BADGING_DISPLAY_ATTRIBUTE *Attribute, UINTN *CoordinateX,
                                                  UINTN *CoordinateY);

struct EFI_OEM_BADGING_PROTOCOL {
  EFI_BADGING_GET_IMAGE GetImage;
};
static_assert(sizeof(EFI_OEM_BADGING_PROTOCOL) == 8);
