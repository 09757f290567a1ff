// The flash-update protocol that the flash driver carried inside every firmware image installs, and the part
// of its FLASH_INFO record that setup reads and writes. The driver belongs to the image, not to setup: setup
// starts an image's own driver and asks it to check and to write that image.
#pragma once

#include <cstring>

#include "uefi/base.h"

inline constexpr EFI_GUID gFlashUpdateProtocolGuid = EfiGuid("87D4C966-0B3D-486B-8D53-E5D1C9D82E40");
// The capsule header that update images start with: its image size at 24 and image offset at 28.
inline constexpr EFI_GUID gFirmwareCapsuleGuid = EfiGuid("4A3CA68B-7723-48FB-803D-578CC1FEC44D");

// Called by Flash while it works; setup repaints its bar from the work counter.
typedef VOID(EFIAPI *FLASH_PROGRESS_CALLBACK)(VOID);
// Check and Flash take no This and no length: a capsule image carries its own size in its header. The last
// argument is always kFlashCallMode. Zero means accepted (Check) or written (Flash).
typedef EFI_STATUS(EFIAPI *FLASH_UPDATE_CALL)(VOID *Image, FLASH_PROGRESS_CALLBACK Callback, UINTN Mode);

struct FLASH_UPDATE_PROTOCOL {
  VOID *Reserved;
  UINT8 *FlashInfo;  // the FLASH_INFO record; its fields are unaligned, read them with the accessors below
  FLASH_UPDATE_CALL Flash;
  FLASH_UPDATE_CALL Check;
};
static_assert(sizeof(FLASH_UPDATE_PROTOCOL) == 32);

inline constexpr UINTN kFlashCallMode = 16;
// Stored in the options word before every Check and Flash.
inline constexpr UINT32 kFlashOptions = 0x00040101;

// Byte offsets in FLASH_INFO of the pointers setup uses. Every field is an 8-byte pointer at an odd offset.
enum FLASH_INFO_FIELD : UINTN {
  kFlashInfoVersionMajor = 25,  // ASCII
  kFlashInfoVersionMinor = 33,  // ASCII
  kFlashInfoDate = 49,          // ASCII
  kFlashInfoOptions = 61,       // UINT32
  kFlashInfoWorkCounter = 69,   // UINT32, counts down while Flash runs
  kFlashInfoModel = 77,         // ASCII
  kFlashInfoErrorText = 85,     // ASCII, after a failed Flash
};
inline constexpr UINTN kFlashInfoMinimumSize = kFlashInfoErrorText + sizeof(VOID *);

// The pointer stored at a field of a FLASH_INFO record, read by copy; null without a record.
template <typename T>
T *FlashInfoPointer(const FLASH_UPDATE_PROTOCOL *flash, FLASH_INFO_FIELD field) {
  if (flash == nullptr || flash->FlashInfo == nullptr) return nullptr;
  T *pointer = nullptr;
  std::memcpy(&pointer, flash->FlashInfo + field, sizeof(pointer));
  return pointer;
}
