// The board's flash-update driver: signature check, model check, and the write of our volume.
#include "board/flash/flash_update.h"

#include <vorn_rsa_verify.h>

#include <cstring>

#include "data/build_settings.h"
#include "engine/core/base/debug_print.h"
#include "flash_layout.h"
#include "flash_public_key.h"
#include "runtime/hw/hw.h"
#include "runtime/services.h"
#include "uefi/boot_services.h"
#include "uefi/firmware_volume.h"

namespace board::flash {
namespace {

constexpr UINTN kVolumeSignatureOffset = 40;

FlashDriver *gActive = nullptr;

template <UINTN N>
void CopyField(CHAR8 (&out)[N], const CHAR8 *in, UINTN capacity) {
  UINTN length = 0;
  while (length < capacity && length + 1 < N && in[length] != 0) ++length;
  std::memcpy(out, in, length);
  out[length] = 0;
}

template <UINTN N>
void SetText(CHAR8 (&out)[N], const char *text) {
  CopyField(out, text, N - 1);
}

void StorePointer(UINT8 *info, FLASH_INFO_FIELD field, const void *pointer) {
  std::memcpy(info + field, &pointer, sizeof(pointer));
}

bool ModelMatches(const CHAR8 (&model)[32]) {
  const UINTN length = sizeof(settings::kFirmwareModel) - 1;
  if (std::memcmp(model, settings::kFirmwareModel, length) != 0) return false;
  for (UINTN i = length; i < sizeof(model); ++i) {
    if (model[i] != 0) return false;
  }
  return true;
}

UINT8 RealRead(void *, UINTN offset) {
  return hw::MmioRead8(flash_layout::kOurVolumeBase + offset);
}
void RealWrite(void *, UINTN offset, UINT8 value) {
  hw::MmioWrite8(flash_layout::kOurVolumeBase + offset, value);
}

bool ReportBlock(void *context, UINTN blocksLeft) {
  FlashDriver *driver = static_cast<FlashDriver *>(context);
  driver->WorkCounter = static_cast<UINT32>(blocksLeft);
  if (driver->Progress != nullptr) driver->Progress();
  return true;
}

}  // namespace

EFI_STATUS VerifySignedCapsule(const UINT8 *capsule, const br_rsa_public_key &key) {
  if (capsule == nullptr) return EFI_INVALID_PARAMETER;
  SIGNED_CAPSULE_HEADER header;
  std::memcpy(&header, capsule, sizeof(header));
  // A headerless image carries no length and no signature: nothing of it can be trusted.
  if (header.CapsuleGuid != gFirmwareCapsuleGuid) return EFI_UNSUPPORTED;
  if (header.Magic != kSignatureMagic || header.RecordVersion != kSignatureRecordVersion ||
      header.SignatureLength != kRsaModulusBytes || header.ImageOffset != kCapsuleImageOffset ||
      header.HeaderSize != kCapsuleImageOffset) {
    return EFI_UNSUPPORTED;
  }
  if (header.CapsuleImageSize <= header.ImageOffset ||
      header.CapsuleImageSize - header.ImageOffset > flash_layout::kFlashSize) {
    return EFI_BAD_BUFFER_SIZE;
  }
  UINT8 digest[br_sha256_SIZE];
  br_sha256_context sha;
  br_sha256_init(&sha);
  br_sha256_update(&sha, capsule, kSignedHeaderBytes);
  br_sha256_update(&sha, capsule + header.ImageOffset, header.CapsuleImageSize - header.ImageOffset);
  br_sha256_out(&sha, digest);
  if (VornRsaPkcs1Verify(header.Signature, sizeof(header.Signature), BR_HASH_OID_SHA256, digest, sizeof(digest),
                         &key) != 1) {
    return EFI_SECURITY_VIOLATION;
  }
  // Signed, but for another board: its volume would not start here.
  if (!ModelMatches(header.Model)) return EFI_INCOMPATIBLE_VERSION;
  return EFI_SUCCESS;
}

void InitFlashDriver(FlashDriver *driver, const FlashBus &bus, const br_rsa_public_key &key, const CHAR8 *build) {
  driver->Bus = bus;
  driver->Key = key;
  SetText(driver->Model, settings::kFirmwareModel);
  SetText(driver->VersionMajor, settings::kFirmwareVersionMajor);
  SetText(driver->VersionMinor, settings::kFirmwareVersionMinor);
  SetText(driver->Date, settings::kFirmwareDate);
  StorePointer(driver->Info, kFlashInfoVersionMajor, driver->VersionMajor);
  StorePointer(driver->Info, kFlashInfoVersionMinor, driver->VersionMinor);
  StorePointer(driver->Info, kFlashInfoDate, driver->Date);
  StorePointer(driver->Info, kFlashInfoOptions, &driver->Options);
  StorePointer(driver->Info, kFlashInfoWorkCounter, &driver->WorkCounter);
  StorePointer(driver->Info, kFlashInfoModel, driver->Model);
  StorePointer(driver->Info, kFlashInfoErrorText, driver->ErrorText);
  driver->Protocol.Reserved = const_cast<CHAR8 *>(build);
  driver->Protocol.FlashInfo = driver->Info;
  driver->Protocol.Flash = FlashWrite;
  driver->Protocol.Check = FlashCheck;
}

void SetActiveFlashDriver(FlashDriver *driver) {
  gActive = driver;
}

EFI_STATUS EFIAPI FlashCheck(VOID *Image, FLASH_PROGRESS_CALLBACK, UINTN) {
  FlashDriver *driver = gActive;
  if (driver == nullptr) return EFI_NOT_READY;
  const UINT8 *capsule = static_cast<const UINT8 *>(Image);
  const EFI_STATUS status = VerifySignedCapsule(capsule, driver->Key);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "flash: image refused (%r)\n", status);
    return status;
  }
  SIGNED_CAPSULE_HEADER header;
  std::memcpy(&header, capsule, sizeof(header));
  CopyField(driver->Model, header.Model, sizeof(header.Model));
  CopyField(driver->VersionMajor, header.VersionMajor, sizeof(header.VersionMajor));
  CopyField(driver->VersionMinor, header.VersionMinor, sizeof(header.VersionMinor));
  CopyField(driver->Date, header.Date, sizeof(header.Date));
  driver->WorkCounter = static_cast<UINT32>(flash_layout::kOurVolumeSize / kEraseBlockSize);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FlashWrite(VOID *Image, FLASH_PROGRESS_CALLBACK Callback, UINTN) {
  FlashDriver *driver = gActive;
  if (driver == nullptr) return EFI_NOT_READY;
  const UINT8 *capsule = static_cast<const UINT8 *>(Image);
  driver->ErrorText[0] = 0;
  // Verified again: Check may have seen another buffer, or this one before it changed.
  EFI_STATUS status = VerifySignedCapsule(capsule, driver->Key);
  if (EFI_ERROR(status)) {
    SetText(driver->ErrorText, "The image is not signed for this board.");
    return status;
  }
  SIGNED_CAPSULE_HEADER header;
  std::memcpy(&header, capsule, sizeof(header));
  const UINT8 *volume = capsule + header.ImageOffset;
  const UINTN size = header.CapsuleImageSize - header.ImageOffset;
  if (size != flash_layout::kOurVolumeSize || std::memcmp(volume + kVolumeSignatureOffset, "_FVH", 4) != 0) {
    SetText(driver->ErrorText, "The image holds no volume for this board.");
    return EFI_UNSUPPORTED;
  }
  driver->Progress = Callback;
  driver->WorkCounter = static_cast<UINT32>(size / kEraseBlockSize);
  status = WriteFlashRegion(driver->Bus, 0, volume, size, ReportBlock, driver);
  driver->Progress = nullptr;
  if (EFI_ERROR(status)) {
    SetText(driver->ErrorText, "Writing the flash chip failed.");
    DebugPrint(0, "flash: write failed (%r)\n", status);
    return status;
  }
  DebugPrint(0, "flash: volume written\n");
  return EFI_SUCCESS;
}

EFI_STATUS StartFlashDriver(EFI_HANDLE, const CHAR8 *build) {
  static FlashDriver driver;
  static UINT8 modulus[] = VORN_FLASH_KEY_MODULUS;
  static UINT8 exponent[] = VORN_FLASH_KEY_EXPONENT;
  const br_rsa_public_key key = {modulus, sizeof(modulus), exponent, sizeof(exponent)};
  InitFlashDriver(&driver, FlashBus{RealRead, RealWrite, nullptr}, key, build);
  SetActiveFlashDriver(&driver);
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status =
      gBS->InstallProtocolInterface(&handle, &gFlashUpdateProtocolGuid, EFI_NATIVE_INTERFACE, &driver.Protocol);
  DebugPrint(0, "flash: %a driver %r\n", build, status);
  return status;
}

}  // namespace board::flash
