// The removable-media loader: "\EFI\BOOT\BOOTX64.EFI" on a drive's file system, the file a drive without boot
// options boots from. The boot manager tries it on every file system while there is no POST flow to boot.
#include "board/bootmgr/boot_manager.h"
#include "uefi/file_system.h"

namespace bootmgr {
namespace {

constexpr CHAR16 kDefaultLoaderPath[] = u"\\EFI\\BOOT\\BOOTX64.EFI";
constexpr UINTN kNodeHeaderSize = 4;
constexpr UINTN kFileNodeSize = kNodeHeaderSize + sizeof(kDefaultLoaderPath);
constexpr UINTN kMaxDevicePathSize = 1024;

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

// The drive's path, a file-path node with the loader's path, the end node.
PoolBuffer LoaderPath(EFI_HANDLE drive) {
  VOID *drivePath = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(drive, &gEfiDevicePathProtocolGuid, &drivePath))) return PoolBuffer();
  const UINTN driveSize = DevicePathSize(static_cast<const UINT8 *>(drivePath));
  if (driveSize == 0) return PoolBuffer();
  const UINTN prefix = driveSize - kNodeHeaderSize;
  PoolBuffer path = AllocateUnzeroed(prefix + kFileNodeSize + kNodeHeaderSize);
  if (!path) return path;
  UINT8 *out = path.Data();
  gBS->CopyMem(out, drivePath, prefix);
  UINT8 *node = out + prefix;
  node[0] = MEDIA_DEVICE_PATH;
  node[1] = MEDIA_FILEPATH_DP;
  node[2] = static_cast<UINT8>(kFileNodeSize);
  node[3] = static_cast<UINT8>(kFileNodeSize >> 8);
  gBS->CopyMem(node + kNodeHeaderSize, kDefaultLoaderPath, sizeof(kDefaultLoaderPath));
  UINT8 *end = node + kFileNodeSize;
  end[0] = END_DEVICE_PATH_TYPE;
  end[1] = END_ENTIRE_DEVICE_PATH_SUBTYPE;
  end[2] = kNodeHeaderSize;
  end[3] = 0;
  return path;
}

}  // namespace

bool StartDefaultLoader() {
  HandleList drives(&gEfiSimpleFileSystemProtocolGuid);
  for (EFI_HANDLE drive : drives) {
    PoolBuffer path = LoaderPath(drive);
    if (!path) continue;
    EFI_HANDLE image = nullptr;
    const EFI_STATUS status = gBS->LoadImage(
        FALSE, gImageHandle, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(path.Data()), nullptr, 0, &image);
    if (EFI_ERROR(status)) {
      // A refused image may still have been loaded; it must not stay behind.
      if (image != nullptr) gBS->UnloadImage(image);
      continue;
    }
    DebugLine("starting a drive's default loader");
    const EFI_STATUS exit = gBS->StartImage(image, nullptr, nullptr);
    DebugStatus("the default loader returned", exit);
    return true;
  }
  return false;
}

}  // namespace bootmgr
