// Drive labels. Ports and channels come from the disk drivers and index the board's tables only when they fit.
#include "engine/core/options/drive_labels.h"

#include <cstring>

#include "engine/core/base/device_path.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/launcher.h"
#include "engine/core/screen/text_utils.h"
#include "runtime/services.h"
#include "uefi/block_io.h"
#include "uefi/component_name.h"
#include "uefi/disk_info.h"
#include "uefi/file_system.h"
#include "uefi/pci_io.h"

namespace {

constexpr UINT8 kHardwareType = 1, kPciSubType = 1;
constexpr UINT8 kMessagingType = 3, kAtapiSubType = 1, kNvmeSubType = 0x17;
constexpr UINT8 kMediaType = 4, kHardDriveSubType = 1;
constexpr UINT8 kNoNode = 0xFF;
constexpr UINT8 kIdeSecondFunction = 5;
constexpr UINT16 kIdeConnectors[] = {0, 1, 2, 3, 4, 5};
constexpr UINT16 kAmdSataPortMap[] = {1, 2, 5, 6, 3, 4, 7, 8};  // port -> code + 1
constexpr UINT32 kAmdSataIds[] = {0x43B51022, 0x43B61022, 0x43B71022, 0x43B81022, 0x43C81022};
constexpr UINT16 kPromontoryDevice1 = 0x7901, kPromontoryDevice2 = 0x7904;
constexpr UINT32 kAmdSataM2Port = 6;

bool gDecorated = false;

UINTN StrLength(const CHAR16 *text) {
  UINTN n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return n;
}

struct PathFacts {
  UINT8 PciDevice = kNoNode, PciFunction = kNoNode;
  UINT8 MessagingSubType = kNoNode;
};

PathFacts ReadPath(const EFI_DEVICE_PATH_PROTOCOL *path) {
  PathFacts facts;
  if (path == nullptr || !IsDevicePathValid(path)) return facts;
  for (const auto *node = reinterpret_cast<const UINT8 *>(path);;) {
    const UINT16 length = static_cast<UINT16>(node[2] | (node[3] << 8));
    const UINT8 type = node[0] & 0x7F;
    if (type == 0x7F && node[1] == 0xFF) break;
    if (type == kHardwareType && node[1] == kPciSubType && length >= 6) {
      facts.PciFunction = node[4];
      facts.PciDevice = node[5];
    } else if (type == kMessagingType) {
      facts.MessagingSubType = node[1];
    }
    node += length;
  }
  return facts;
}

bool IsLogicalPartition(EFI_HANDLE handle) {
  EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
  return !EFI_ERROR(gBS->HandleProtocol(handle, const_cast<EFI_GUID *>(&gEfiBlockIoProtocolGuid),
                                        reinterpret_cast<VOID **>(&blockIo))) &&
         blockIo->Media != nullptr && blockIo->Media->LogicalPartition;
}

// Cuts the path's last node off in place (the node before the end becomes the end); false when one node is left.
bool CutLastNode(UINT8 *path) {
  UINT8 *last = nullptr;
  for (UINT8 *node = path;;) {
    const UINT16 length = static_cast<UINT16>(node[2] | (node[3] << 8));
    if ((node[0] & 0x7F) == 0x7F && node[1] == 0xFF) break;
    last = node;
    node += length;
  }
  if (last == nullptr || last == path) return false;
  last[0] = 0x7F;
  last[1] = 0xFF;
  last[2] = 4;
  last[3] = 0;
  return true;
}

bool AskName(EFI_COMPONENT_NAME2_PROTOCOL *names, EFI_HANDLE controller, EFI_HANDLE child, CHAR16 **name) {
  CHAR8 language[16] = {};
  for (UINTN i = 0; names->SupportedLanguages != nullptr && i + 1 < sizeof(language) &&
                    names->SupportedLanguages[i] != 0 && names->SupportedLanguages[i] != ';';
       ++i) {
    language[i] = names->SupportedLanguages[i];
  }
  return !EFI_ERROR(names->GetControllerName(names, controller, child, language, name)) && *name != nullptr;
}

// The name some driver gives the controller (with child when it is not NULL).
bool LookUpControllerName(EFI_HANDLE controller, EFI_HANDLE child, CHAR16 **name) {
  EFI_HANDLE *drivers = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiComponentName2ProtocolGuid), nullptr,
                                        &count, &drivers))) {
    return false;
  }
  bool found = false;
  for (UINTN i = 0; i < count && !found; ++i) {
    EFI_COMPONENT_NAME2_PROTOCOL *names = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(drivers[i], const_cast<EFI_GUID *>(&gEfiComponentName2ProtocolGuid),
                                      reinterpret_cast<VOID **>(&names)))) {
      continue;
    }
    found = AskName(names, controller, child, name);
  }
  FreePoolAndNull(&drivers);
  return found;
}

CHAR16 *Format(const CHAR16 *format, const CHAR16 *a, const CHAR16 *b, const CHAR16 *c, UINTN number) {
  // Sized from the texts themselves: both names, the fixed parts and a number of up to five digits.
  const UINTN chars = StrLength(a) + StrLength(b) + StrLength(c) + StrLength(format) + 8;
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(chars * sizeof(CHAR16)));
  if (text == nullptr) return nullptr;
  if (number != ~UINTN{0}) {
    SPrint(text, chars, format, a, number, b);
  } else {
    SPrint(text, chars, format, a, b, c);
  }
  return text;
}

}  // namespace

UINT16 BoardConnectorCode(UINT8 PciDevice, UINT8 PciFunction, UINT8 MessagingSubType, UINT32 PciId, UINT32 Channel,
                          UINT32 Device) {
  // Without a PCI node or a messaging node the disk sits on nothing the board knows.
  if (PciDevice == kNoNode || MessagingSubType == kNoNode) return kConnectorUnknown;
  if (MessagingSubType == kNvmeSubType) return kConnectorUnknown;
  if (MessagingSubType == kAtapiSubType) {
    UINTN index = Channel + 2 * Device + (PciFunction == kIdeSecondFunction ? 4 : 0);
    return index < sizeof(kIdeConnectors) / sizeof(kIdeConnectors[0]) ? kIdeConnectors[index] : kConnectorUnknown;
  }
  const UINT16 deviceId = static_cast<UINT16>(PciId >> 16);
  if (PciDevice == 0 && PciFunction == 1) {
    for (UINT32 id : kAmdSataIds) {
      if (PciId != id) continue;
      if (Channel == kAmdSataM2Port) return kConnectorSecondM2;
      if (Channel >= sizeof(kAmdSataPortMap) / sizeof(kAmdSataPortMap[0])) return kConnectorUnknown;
      return static_cast<UINT16>(kAmdSataPortMap[Channel] - 1);
    }
    return kConnectorUnknown;
  }
  auto port = [](UINT32 channel, UINT32 m2Port) -> UINT16 {
    if (channel == m2Port) return kConnectorFirstM2;
    return channel < kConnectorFirstM2 ? static_cast<UINT16>(channel) : kConnectorUnknown;
  };
  if (PciDevice == 0x11 && PciFunction == 0) return port(Channel, 1);
  if (PciDevice == 0 && PciFunction == 2 && (deviceId == kPromontoryDevice1 || deviceId == kPromontoryDevice2)) {
    return port(Channel, 3);
  }
  if (PciDevice == 0 && PciFunction == 0 && (deviceId == kPromontoryDevice1 || deviceId == kPromontoryDevice2)) {
    return port(Channel, 1);
  }
  return kConnectorUnknown;
}

EFI_HANDLE GetParentDiskHandle(EFI_HANDLE Handle) {
  if (!IsLogicalPartition(Handle)) return Handle;
  EFI_DEVICE_PATH_PROTOCOL *path = EfiDuplicateDevicePath(EfiDevicePathFromHandle(Handle));
  if (path == nullptr) return Handle;
  EFI_HANDLE result = Handle;
  while (CutLastNode(reinterpret_cast<UINT8 *>(path))) {
    EFI_DEVICE_PATH_PROTOCOL *remaining = path;
    EFI_HANDLE disk = nullptr;
    if (EFI_ERROR(gBS->LocateDevicePath(const_cast<EFI_GUID *>(&gEfiBlockIoProtocolGuid), &remaining, &disk))) break;
    if (!IsLogicalPartition(disk)) {
      result = disk;
      break;
    }
  }
  FreePoolAndNull(&path);
  return result;
}

UINTN GetControllerName(EFI_HANDLE Disk, CHAR16 *Buffer) {
  if (Buffer == nullptr) return 0;
  std::memset(Buffer, 0, kControllerNameChars * sizeof(CHAR16));
  Disk = GetParentDiskHandle(Disk);
  CHAR16 *name = nullptr;
  if (!LookUpControllerName(Disk, nullptr, &name)) {
    EFI_DEVICE_PATH_PROTOCOL *path = EfiDuplicateDevicePath(EfiDevicePathFromHandle(Disk));
    while (path != nullptr && name == nullptr && CutLastNode(reinterpret_cast<UINT8 *>(path))) {
      EFI_DEVICE_PATH_PROTOCOL *remaining = path;
      EFI_HANDLE controller = nullptr;
      if (EFI_ERROR(
              gBS->LocateDevicePath(const_cast<EFI_GUID *>(&gEfiDevicePathProtocolGuid), &remaining, &controller))) {
        break;
      }
      if (!LookUpControllerName(controller, Disk, &name)) name = nullptr;
    }
    FreePoolAndNull(&path);
  }
  if (name == nullptr) return 0;
  SPrint(Buffer, kControllerNameChars, u"%s", name);
  UINTN length = StrLength(Buffer);
  while (length > 0 && Buffer[length - 1] == u' ') Buffer[--length] = 0;
  return length;
}

UINT16 GetBoardDrivePort(EFI_HANDLE Disk) {
  const PathFacts facts = ReadPath(EfiDevicePathFromHandle(Disk));
  EFI_DISK_INFO_PROTOCOL *diskInfo = nullptr;
  UINT32 channel = 0;
  UINT32 device = 0;
  if (EFI_ERROR(gBS->HandleProtocol(Disk, const_cast<EFI_GUID *>(&gEfiDiskInfoProtocolGuid),
                                    reinterpret_cast<VOID **>(&diskInfo))) ||
      EFI_ERROR(diskInfo->WhichIde(diskInfo, &channel, &device))) {
    return kConnectorUnknown;
  }
  UINT32 pciId = 0;
  EFI_DEVICE_PATH_PROTOCOL *remaining = EfiDevicePathFromHandle(Disk);
  EFI_HANDLE controller = nullptr;
  EFI_PCI_IO_PROTOCOL *pciIo = nullptr;
  if (remaining != nullptr &&
      !EFI_ERROR(gBS->LocateDevicePath(const_cast<EFI_GUID *>(&gEfiPciIoProtocolGuid), &remaining, &controller)) &&
      !EFI_ERROR(gBS->HandleProtocol(controller, const_cast<EFI_GUID *>(&gEfiPciIoProtocolGuid),
                                     reinterpret_cast<VOID **>(&pciIo)))) {
    pciIo->Pci.Read(pciIo, EfiPciIoWidthUint32, 0, 1, &pciId);
  }
  return BoardConnectorCode(facts.PciDevice, facts.PciFunction, facts.MessagingSubType, pciId, channel, device);
}

CHAR16 *DecorateDriveName(const EFI_DEVICE_PATH_PROTOCOL *FilePath, UINTN FilePathSize, const CHAR16 *Name) {
  if (FilePath == nullptr || Name == nullptr) return nullptr;
  auto expand = &ExpandHardDriveShortPath;
  EFI_DEVICE_PATH_PROTOCOL *full = expand != nullptr ? expand(FilePath, FilePathSize) : nullptr;
  // A disk that is not attached has no full path: that is the drive not present.
  if (full == nullptr) return Format(u"%s (Drive not present)", Name, u"", u"", ~UINTN{0});
  EFI_DEVICE_PATH_PROTOCOL *remaining = full;
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(
          gBS->LocateDevicePath(const_cast<EFI_GUID *>(&gEfiSimpleFileSystemProtocolGuid), &remaining, &handle))) {
    FreePoolAndNull(&full);
    return Format(u"%s (Drive not present)", Name, u"", u"", ~UINTN{0});
  }
  remaining = full;
  const EFI_STATUS located =
      gBS->LocateDevicePath(const_cast<EFI_GUID *>(&gEfiBlockIoProtocolGuid), &remaining, &handle);
  FreePoolAndNull(&full);
  if (EFI_ERROR(located)) return nullptr;
  const EFI_HANDLE disk = GetParentDiskHandle(handle);
  if (disk == handle) return nullptr;
  CHAR16 controller[kControllerNameChars];
  const UINTN nameLength = GetControllerName(disk, controller);
  const UINT16 code = GetBoardDrivePort(disk);
  switch (code) {
    case kConnectorUnknown:
      return nameLength > 0 ? Format(u"%s (%s)", Name, controller, u"", ~UINTN{0})
                            : Format(u"%s", Name, u"", u"", ~UINTN{0});
    case kConnectorFirstM2:
      return Format(u"%s (%s%s)", Name, u"M.2_1: ", controller, ~UINTN{0});
    case kConnectorSecondM2:
      return Format(u"%s (%s%s)", Name, u"M.2_2: ", controller, ~UINTN{0});
    default:
      return Format(u"%s (SATA6G_%d: %s)", Name, controller, u"", UINTN{code} + 1);
  }
}

void DecorateBootOptionDriveNames() {
  // The names change once per boot: a second setup entry would add a second label.
  if (gDecorated) return;
  gDecorated = true;
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    BOOT_OPTION_INFO &option = gBootOptions[i];
    if (option.FilePath == nullptr || option.FilePathSize < 4) continue;
    const auto *node = reinterpret_cast<const UINT8 *>(option.FilePath);
    if ((node[0] & 0x7F) != kMediaType || node[1] != kHardDriveSubType) continue;
    CHAR16 *name = DecorateDriveName(option.FilePath, option.FilePathSize, option.Description);
    if (name == nullptr) continue;
    FreePoolAndNull(&option.Description);
    option.Description = name;
  }
}

void ResetDriveLabels() {
  gDecorated = false;
}
