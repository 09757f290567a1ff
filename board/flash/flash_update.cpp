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

// --- The running firmware's identity, read from our volume in the chip -------------------------------------------

constexpr UINTN kVolumeLengthOffset = 32;
constexpr UINTN kVolumeHeaderLengthOffset = 48;
constexpr UINTN kVolumeExtHeaderOffset = 52;
constexpr UINTN kExtHeaderSizeOffset = 16;
constexpr UINTN kFileHeaderSize = 24;
constexpr UINTN kFileSizeOffset = 20;
constexpr UINTN kSectionHeaderSize = 4;
constexpr UINT8 kSectionRaw = 0x19;
constexpr UINTN kFileAlignment = 8;
constexpr UINT32 kIdentityMagic = EfiSignature32("VFID");

UINT64 ReadBusLe(const FlashBus &bus, UINTN offset, UINTN bytes) {
  UINT64 value = 0;
  for (UINTN i = 0; i < bytes; ++i) value |= static_cast<UINT64>(bus.Read(bus.Context, offset + i)) << (8 * i);
  return value;
}

bool FileNamed(const FlashBus &bus, UINTN offset, const EFI_GUID &name) {
  UINT8 bytes[sizeof(EFI_GUID)];
  for (UINTN i = 0; i < sizeof(bytes); ++i) bytes[i] = bus.Read(bus.Context, offset + i);
  return std::memcmp(bytes, &name, sizeof(bytes)) == 0;
}

// The identity file of our volume: its record's offset in the region, 0 when the volume has none. The chip is
// outside data for this walk too (a failed write leaves anything): every size is bounded by the volume.
UINTN FindIdentityRecord(const FlashBus &bus, UINTN regionSize) {
  if (ReadBusLe(bus, kVolumeSignatureOffset, 4) != EfiSignature32("_FVH")) return 0;
  const UINT64 length = ReadBusLe(bus, kVolumeLengthOffset, 8);
  if (length > regionSize) return 0;
  UINTN at = static_cast<UINTN>(ReadBusLe(bus, kVolumeHeaderLengthOffset, 2));
  if (const UINTN ext = static_cast<UINTN>(ReadBusLe(bus, kVolumeExtHeaderOffset, 2)); ext != 0) {
    at = ext + static_cast<UINTN>(ReadBusLe(bus, ext + kExtHeaderSizeOffset, 4));
  }
  while (true) {
    at = (at + kFileAlignment - 1) & ~(kFileAlignment - 1);
    if (at + kFileHeaderSize + kSectionHeaderSize + sizeof(FIRMWARE_IDENTITY) > length) return 0;
    const UINTN size = static_cast<UINTN>(ReadBusLe(bus, at + kFileSizeOffset, 3));
    // Free space, or a size no file can have, ends the walk.
    if (size == 0xFFFFFF || size < kFileHeaderSize || at + size > length) return 0;
    if (FileNamed(bus, at, flash_layout::kIdentityFile)) {
      const UINTN section = at + kFileHeaderSize;
      const UINTN sectionSize = static_cast<UINTN>(ReadBusLe(bus, section, 3));
      if (bus.Read(bus.Context, section + 3) != kSectionRaw ||
          sectionSize != kSectionHeaderSize + sizeof(FIRMWARE_IDENTITY) || section + sectionSize > at + size) {
        return 0;
      }
      return section + kSectionHeaderSize;
    }
    at += size;
  }
}

}  // namespace

bool ReadFirmwareIdentity(const FlashBus &bus, UINTN regionSize, FIRMWARE_IDENTITY *identity) {
  const UINTN record = FindIdentityRecord(bus, regionSize);
  if (record == 0) return false;
  auto *bytes = reinterpret_cast<UINT8 *>(identity);
  for (UINTN i = 0; i < sizeof(*identity); ++i) bytes[i] = bus.Read(bus.Context, record + i);
  return identity->Magic == kIdentityMagic;
}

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
  // The running firmware is what the chip holds: after an update its record names the new version. A volume
  // without one (or a chip that cannot be read) reports this build's identity.
  FIRMWARE_IDENTITY identity;
  if (ReadFirmwareIdentity(bus, flash_layout::kOurVolumeSize, &identity)) {
    CopyField(driver->Model, identity.Model, sizeof(identity.Model));
    CopyField(driver->VersionMajor, identity.VersionMajor, sizeof(identity.VersionMajor));
    CopyField(driver->VersionMinor, identity.VersionMinor, sizeof(identity.VersionMinor));
    CopyField(driver->Date, identity.Date, sizeof(identity.Date));
  } else {
    SetText(driver->Model, settings::kFirmwareModel);
    SetText(driver->VersionMajor, settings::kFirmwareVersionMajor);
    SetText(driver->VersionMinor, settings::kFirmwareVersionMinor);
    SetText(driver->Date, settings::kFirmwareDate);
  }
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
  DebugPrint(0, "flash: %a driver %r, running firmware %a %a%a\n", build, status, driver.Model, driver.VersionMajor,
             driver.VersionMinor);
  return status;
}

}  // namespace board::flash
