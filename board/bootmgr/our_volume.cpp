// Our volume lies in flash, where an update may rewrite it, so its header is checked before its length is used.
// The DXE core gets a copy in memory: the flash stops reading as memory while the variable driver programs it.
#include "board/bootmgr/boot_manager.h"
#include "flash_layout.h"
#include "uefi/dxe_services.h"
#include "uefi/firmware_volume.h"

namespace bootmgr {
namespace {

constexpr UINT8 kFileNodeType = MEDIA_DEVICE_PATH;
constexpr UINT8 kFileNodeSubType = MEDIA_PIWG_FW_FILE_DP;
constexpr UINTN kNodeHeaderSize = 4;
constexpr UINTN kFileNodeSize = kNodeHeaderSize + sizeof(EFI_GUID);
constexpr UINTN kMaxDevicePathSize = 1024;
constexpr UINT8 kVolumeRevision = 2;
// The fixed header and a block map of one entry and the end entry.
constexpr UINTN kMinHeaderLength = sizeof(EFI_FIRMWARE_VOLUME_HEADER) + 2 * sizeof(EFI_FV_BLOCK_MAP_ENTRY);

EFI_DXE_SERVICES *FindDxeServices() {
  for (UINTN i = 0; i < gST->NumberOfTableEntries; ++i) {
    const EFI_CONFIGURATION_TABLE &entry = gST->ConfigurationTable[i];
    if (entry.VendorGuid == gEfiDxeServicesTableGuid) return static_cast<EFI_DXE_SERVICES *>(entry.VendorTable);
  }
  return nullptr;
}

bool HeaderChecksumHolds(const UINT8 *header, UINTN length) {
  UINT16 sum = 0;
  for (UINTN i = 0; i + 1 < length; i += 2) sum = static_cast<UINT16>(sum + (header[i] | (header[i + 1] << 8)));
  return sum == 0;
}

// The checks that make the header's length safe to use; the DXE core checks the files itself.
bool HeaderHolds(const UINT8 *volume, UINT64 bytesAvailable) {
  EFI_FIRMWARE_VOLUME_HEADER header;
  gBS->CopyMem(&header, volume, sizeof(header));
  if (header.Signature != EFI_FVH_SIGNATURE || header.Revision != kVolumeRevision) return false;
  if (header.HeaderLength < kMinHeaderLength || header.HeaderLength % 2 != 0) return false;
  if (header.FvLength < header.HeaderLength || header.FvLength > bytesAvailable) return false;
  return HeaderChecksumHolds(volume, header.HeaderLength);
}

UINT64 VolumeLength(const UINT8 *volume) {
  EFI_FIRMWARE_VOLUME_HEADER header;
  gBS->CopyMem(&header, volume, sizeof(header));
  return header.FvLength;
}

UINTN DevicePathSize(const UINT8 *path) {
  UINTN size = 0;
  for (;;) {
    const UINT8 *node = path + size;
    const UINTN length = node[2] | (UINTN{node[3]} << 8);
    if (length < kNodeHeaderSize || size + length > kMaxDevicePathSize) return 0;
    size += length;
    if (node[0] == END_DEVICE_PATH_TYPE && node[1] == END_ENTIRE_DEVICE_PATH_SUBTYPE) return size;
  }
}

// The path of a file in a volume: the volume's path, a firmware-file node, the end node.
EFI_STATUS LoadFromVolume(EFI_HANDLE volume, const EFI_GUID &file, EFI_HANDLE *image) {
  VOID *volumePath = nullptr;
  EFI_STATUS status = gBS->HandleProtocol(volume, &gEfiDevicePathProtocolGuid, &volumePath);
  if (EFI_ERROR(status)) return status;
  const UINTN volumeSize = DevicePathSize(static_cast<const UINT8 *>(volumePath));
  if (volumeSize == 0) return EFI_INVALID_PARAMETER;
  const UINTN prefix = volumeSize - kNodeHeaderSize;
  PoolBuffer buffer = AllocateUnzeroed(prefix + kFileNodeSize + kNodeHeaderSize);
  if (!buffer) return EFI_OUT_OF_RESOURCES;
  UINT8 *path = buffer.Data();
  gBS->CopyMem(path, volumePath, prefix);
  UINT8 *node = path + prefix;
  node[0] = kFileNodeType;
  node[1] = kFileNodeSubType;
  node[2] = kFileNodeSize;
  node[3] = 0;
  gBS->CopyMem(node + kNodeHeaderSize, &file, sizeof(file));
  UINT8 *end = node + kFileNodeSize;
  end[0] = END_DEVICE_PATH_TYPE;
  end[1] = END_ENTIRE_DEVICE_PATH_SUBTYPE;
  end[2] = kNodeHeaderSize;
  end[3] = 0;
  *image = nullptr;
  status = gBS->LoadImage(FALSE, gImageHandle, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(path), nullptr, 0, image);
  // A refused image may still have been loaded; it must not stay behind.
  if (EFI_ERROR(status) && *image != nullptr) {
    gBS->UnloadImage(*image);
    *image = nullptr;
  }
  return status;
}

}  // namespace

EFI_STATUS DispatchOurVolume() {
  EFI_DXE_SERVICES *dxe = FindDxeServices();
  if (dxe == nullptr) return EFI_NOT_FOUND;
  // Physical addresses are the addresses the boot manager runs with.
  const UINT8 *flash =
      reinterpret_cast<const UINT8 *>(flash_layout::kOurVolumeBase);  // NOLINT(performance-no-int-to-ptr)
  if (!HeaderHolds(flash, flash_layout::kOurVolumeSize)) return EFI_VOLUME_CORRUPTED;

  const UINT64 length = VolumeLength(flash);
  const UINTN pages = EfiSizeToPages(length);
  EFI_PHYSICAL_ADDRESS address = 0;
  EFI_STATUS status = gBS->AllocatePages(AllocateAnyPages, EfiBootServicesData, pages, &address);
  if (EFI_ERROR(status)) return status;
  UINT8 *copy = reinterpret_cast<UINT8 *>(address);  // NOLINT(performance-no-int-to-ptr)
  gBS->CopyMem(copy, flash, length);
  // What the DXE core reads is the copy, so the copy is what must hold.
  if (!HeaderHolds(copy, length) || VolumeLength(copy) != length) {
    gBS->FreePages(address, pages);
    return EFI_VOLUME_CORRUPTED;
  }
  EFI_HANDLE volume = nullptr;
  status = dxe->ProcessFirmwareVolume(copy, length, &volume);
  if (EFI_ERROR(status)) {
    gBS->FreePages(address, pages);
    return status;
  }
  // The copy now belongs to the DXE core for as long as boot services last.
  return dxe->Dispatch();
}

EFI_STATUS StartShell() {
  // Our volume's copy first; the platform's own when our volume could not be used (a failed update, say).
  const EFI_GUID *const shells[] = {&flash_layout::kShellFile, &flash_layout::kPlatformShellFile};
  HandleList volumes(&gEfiFirmwareVolume2ProtocolGuid);
  EFI_STATUS status = EFI_NOT_FOUND;
  for (const EFI_GUID *shell : shells) {
    for (EFI_HANDLE volume : volumes) {
      EFI_HANDLE image = nullptr;
      status = LoadFromVolume(volume, *shell, &image);
      if (!EFI_ERROR(status)) return gBS->StartImage(image, nullptr, nullptr);
    }
  }
  return status;
}

}  // namespace bootmgr
