// Legacy device groups: the rebuild of "LegacyDevOrder", device names, BBS priorities.
#include <cstring>

#include "engine/core/base/device_path.h"
#include "engine/core/base/named_event.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/boot_parse.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/hii/engine_strings.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/block_io.h"
#include "uefi/global_variable.h"
#include "uefi/runtime_services.h"

BOOT_OPTION_INFO *gCurrentLegacyOption = nullptr;

namespace {

EFI_LEGACY_BIOS_PROTOCOL *gLegacyBios = nullptr;

constexpr UINT32 kOrderAttributes = EFI_VARIABLE_NON_VOLATILE | kEfiVariableBsRt;
constexpr UINT16 kEnabledLimit = 0x100;  // an entry of 0xFF00 or above is disabled
constexpr UINTN kNameChars = kLegacyDeviceNameChars + 1;
constexpr UINTN kSizedNameChars = 49;
constexpr UINT16 kIdentifyWordSataCapabilities = 76;
constexpr UINT16 kIdentifyNoSata = 0xFFFF;
constexpr UINT16 kIdentifySataBits = 0x0006;

// Engine strings of device kinds and connections.
constexpr UINT16 kStrTypeFdd = 8, kStrTypeHdd = 9, kStrTypeCdrom = 10, kStrTypeNetwork = 11, kStrTypeBev = 12;
constexpr UINT16 kStrPrimaryMaster = 13, kStrSataPort = 17, kStrTypeUsb = 84;
constexpr UINT16 kStrDevUsb = 89, kStrDevScsi = 90, kStrDevFibre = 91, kStrDev1394 = 92, kStrDevI2o = 93;
constexpr UINT16 kStrDevInfiniband = 94, kStrDevVendor = 95, kStrDevMac = 96, kStrDevIpv4 = 97, kStrDevIpv6 = 98;
constexpr UINT16 kStrDevUart = 99, kStrDevUsbClass = 100, kStrDevUsbPhysical = 101, kStrDevUsbStorage = 102;
constexpr UINT16 kStrDevUsbLun = 103, kStrDevUsbSata = 104, kStrDevUsbIscsi = 105;
constexpr UINT8 kUsbClassPhysical = 5, kUsbClassMassStorage = 8;

struct BbsInfo {
  UINT16 HddCount = 0;
  HDD_INFO *Hdd = nullptr;
  UINT16 Count = 0;
  BBS_TABLE *Table = nullptr;
};

EFI_STATUS GetBbs(BbsInfo *info) {
  EFI_LEGACY_BIOS_PROTOCOL *bios = nullptr;
  EFI_STATUS status = LocateLegacyBios(&bios);
  if (EFI_ERROR(status)) return status;
  status = bios->GetBbsInfo(bios, &info->HddCount, &info->Hdd, &info->Count, &info->Table);
  if (EFI_ERROR(status)) return status;
  if (info->Table == nullptr) info->Count = 0;
  if (info->Hdd == nullptr) info->HddCount = 0;
  return EFI_SUCCESS;
}

EFI_HANDLE EntryHandle(const BBS_TABLE &entry) {
  return reinterpret_cast<EFI_HANDLE>(static_cast<UINTN>(entry.IBV1) | (static_cast<UINTN>(entry.IBV2) << 32));
}

// A firmware-built path and its size; 0 when the handle has none.
const UINT8 *HandlePath(EFI_HANDLE handle, UINTN *size) {
  *size = 0;
  if (handle == nullptr) return nullptr;
  EFI_DEVICE_PATH_PROTOCOL *path = EfiDevicePathFromHandle(handle);
  if (path == nullptr) return nullptr;
  *size = GetDevicePathSize(path);
  return *size != 0 ? reinterpret_cast<const UINT8 *>(path) : nullptr;
}

void WriteU16Variable(const CHAR16 *name, UINT16 value) {
  gRT->SetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(&gLegacyDevOrderGuid),
                   EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(value), &value);
}

void Format(CHAR16 *out, UINT16 token, auto... args) {
  CHAR16 *format = HiiGetString(kEngineHiiHandleValue, token, nullptr);
  if (format == nullptr) return;
  SPrint(out, kNameChars, format, args...);
  FreePoolAndNull(&format);
}

const UINT8 *NodeField(const UINT8 *node, UINTN length, UINTN offset, UINTN width) {
  return offset + width <= length ? node + offset : nullptr;
}

// One messaging node's text into `out`; FALSE leaves `out` as it was.
bool DescribeNode(const UINT8 *node, UINTN length, UINT16 bbsIndex, const HDD_INFO *hdd, UINT16 hddCount, CHAR16 *out) {
  CHAR16 text[kNameChars] = {};
  const auto u8 = [&](UINTN at) { return NodeField(node, length, at, 1); };
  const auto u16 = [&](UINTN at) { return NodeField(node, length, at, 2); };
  const auto u32 = [&](UINTN at) { return NodeField(node, length, at, 4); };
  const auto u64 = [&](UINTN at) { return NodeField(node, length, at, 8); };
  switch (node[1]) {
    case MSG_ATAPI_DP: {
      if (u8(4) == nullptr || u8(5) == nullptr) return false;
      const UINT32 port = static_cast<UINT32>(node[5]) + 2u * node[4];
      if (port > 3) return false;
      // The IDENTIFY data of the BBS entry's drive: entry (index - 1) / 2, master half for an odd
      // index. An index outside the HDD table has none.
      bool sata = false;
      if (bbsIndex >= 1 && static_cast<UINTN>(bbsIndex - 1) / 2 < hddCount && hdd != nullptr) {
        const HDD_INFO &info = hdd[(bbsIndex - 1) / 2];
        const UINT16 word = info.IdentifyDrive[(bbsIndex & 1) ? 0 : 1].Raw[kIdentifyWordSataCapabilities];
        sata = word != kIdentifyNoSata && (word & kIdentifySataBits) != 0;
      }
      if (sata)
        Format(text, kStrSataPort, port);
      else
        Format(text, static_cast<UINT16>(kStrPrimaryMaster + port));
      break;
    }
    case MSG_SCSI_DP:
      if (u16(6) == nullptr) return false;
      Format(text, kStrDevScsi, static_cast<UINT32>(ReadU16At(node + 4)), static_cast<UINT32>(ReadU16At(node + 6)));
      break;
    case MSG_FIBRECHANNEL_DP:
      if (u64(16) == nullptr) return false;
      Format(text, kStrDevFibre, ReadU64At(node + 8), ReadU64At(node + 16));
      break;
    case MSG_1394_DP:
      Format(text, kStrDev1394);
      break;
    case MSG_USB_DP:
      if (u8(4) == nullptr) return false;
      Format(text, kStrDevUsb, static_cast<UINT32>(node[4]));
      break;
    case MSG_I2O_DP:
      if (u32(4) == nullptr) return false;
      Format(text, kStrDevI2o, ReadU32At(node + 4));
      break;
    case MSG_INFINIBAND_DP:
      if (u64(40) == nullptr) return false;
      Format(text, kStrDevInfiniband, ReadU64At(node + 40));
      break;
    case MSG_VENDOR_DP:
      Format(text, kStrDevVendor);
      break;
    case MSG_MAC_ADDR_DP: {
      // The address field is 32 bytes; an Ethernet address fills its first six.
      constexpr UINTN kShownBytes = 6;
      if (NodeField(node, length, 4, kShownBytes) == nullptr) return false;
      CHAR8 hex[2 * kShownBytes + 1] = {};
      static const char kDigits[] = "0123456789ABCDEF";
      for (UINTN i = 0; i < kShownBytes; ++i) {
        hex[2 * i] = kDigits[node[4 + i] >> 4];
        hex[2 * i + 1] = kDigits[node[4 + i] & 0xF];
      }
      Format(text, kStrDevMac, hex);
      break;
    }
    case MSG_IPv4_DP:
      if (u16(12) == nullptr) return false;
      Format(text, kStrDevIpv4, static_cast<UINT32>(ReadU16At(node + 12)));
      break;
    case MSG_IPv6_DP:
      if (u16(36) == nullptr) return false;
      Format(text, kStrDevIpv6, static_cast<UINT32>(ReadU16At(node + 36)));
      break;
    case MSG_UART_DP:
      if (u64(8) == nullptr) return false;
      Format(text, kStrDevUart, ReadU64At(node + 8));
      break;
    case MSG_USB_CLASS_DP: {
      if (u8(8) == nullptr) return false;
      const UINT8 deviceClass = node[8];
      const UINT16 token = deviceClass == kUsbClassPhysical      ? kStrDevUsbPhysical
                           : deviceClass == kUsbClassMassStorage ? kStrDevUsbStorage
                                                                 : kStrDevUsbClass;
      Format(text, token, static_cast<UINT32>(deviceClass));
      break;
    }
    case MSG_DEVICE_LOGICAL_UNIT_DP:
      if (u8(4) == nullptr) return false;
      Format(text, kStrDevUsbLun, static_cast<UINT32>(node[4]));
      break;
    case MSG_SATA_DP:
      if (u16(4) == nullptr) return false;
      Format(text, kStrDevUsbSata, static_cast<UINT32>(ReadU16At(node + 4)));
      break;
    case MSG_ISCSI_DP:
      if (u64(8) == nullptr) return false;
      Format(text, kStrDevUsbIscsi, ReadU64At(node + 8));
      break;
    default:
      return false;
  }
  if (text[0] == 0) return false;
  StrnCpy(out, text, kNameChars - 1);
  out[kNameChars - 1] = 0;
  return true;
}

UINT16 TypeToken(UINT32 type) {
  switch (type) {
    case BBS_TYPE_FLOPPY:
      return kStrTypeFdd;
    case BBS_TYPE_HARDDRIVE:
      return kStrTypeHdd;
    case BBS_TYPE_CDROM:
      return kStrTypeCdrom;
    case BBS_TYPE_USB:
      return kStrTypeUsb;
    case kBbsTypeEmbeddedNetwork:
      return kStrTypeNetwork;
    case kBbsTypeBev:
      return kStrTypeBev;
    default:
      return 0;
  }
}

// The Block I/O path that carries the legacy device node of a BBS entry, when the entry's handle
// gives none.
const UINT8 *FindLegacyDiskPath(const BBS_TABLE &entry, UINTN *size) {
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  *size = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiBlockIoProtocolGuid), nullptr, &count,
                                        &handles))) {
    return nullptr;
  }
  const UINT8 *found = nullptr;
  for (UINTN h = 0; h < count && found == nullptr; ++h) {
    UINTN pathSize = 0;
    const UINT8 *path = HandlePath(handles[h], &pathSize);
    ForEachDevicePathNode(path, pathSize, [&](const UINT8 *node, UINTN length) {
      if ((node[0] & 0x7F) == BBS_DEVICE_PATH && node[1] == kLegacyDeviceNodeSubType &&
          length >= kLegacyDeviceNodeSize && node[4] == entry.Bus && node[5] == entry.Device &&
          node[6] == entry.Function && ReadU64At(node + 7) == entry.AssignedDriveNumber) {
        found = path;
        *size = pathSize;
        return false;
      }
      return true;
    });
  }
  FreePoolAndNull(&handles);
  return found;
}

void NameDevice(const BbsInfo &bbs, UINT16 bbsIndex, UINT32 type, LEGACY_DEVICE_ENTRY *device) {
  device->BbsIndex = bbsIndex;
  device->Name[0] = 0;
  if (bbsIndex >= bbs.Count) return;
  const BBS_TABLE &entry = bbs.Table[bbsIndex];
  const UINTN description = static_cast<UINTN>(entry.DescStringSegment) * 16 + entry.DescStringOffset;
  if (description != 0) {
    // A real-mode string below 1 MiB, ASCII.
    const auto *ascii = reinterpret_cast<const CHAR8 *>(description);
    UINTN i = 0;
    for (; i < kLegacyDeviceNameChars && ascii[i] != 0; ++i) device->Name[i] = static_cast<UINT8>(ascii[i]);
    device->Name[i] = 0;
  } else {
    CHAR16 *deviceText = GetLegacyDeviceName(EntryHandle(entry), bbsIndex, bbs.Hdd, bbs.HddCount);
    const UINT16 typeToken = TypeToken(type);
    CHAR16 *typeText = typeToken != 0 ? HiiGetString(kEngineHiiHandleValue, typeToken, nullptr) : nullptr;
    SPrint(device->Name, kNameChars, u"%s %s", deviceText != nullptr ? deviceText : u"Unknown",
           typeText != nullptr ? typeText : u"Unknown");
    FreePoolAndNull(&deviceText);
    FreePoolAndNull(&typeText);
  }
  UINTN pathSize = 0;
  const UINT8 *path = HandlePath(EntryHandle(entry), &pathSize);
  if (path == nullptr && type != BBS_TYPE_CDROM) path = FindLegacyDiskPath(entry, &pathSize);
  if (path == nullptr) return;
  CHAR16 *size = GetStorageSizeText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(path), pathSize);
  if (size == nullptr) return;
  UINTN length = StrLen(device->Name);
  while (length > 0 && device->Name[length - 1] == u' ') device->Name[--length] = 0;
  CHAR16 named[kNameChars] = {};
  SPrint(named, kSizedNameChars + 1, u"%s %s ", device->Name, size);
  StrCpy(device->Name, named);
  FreePoolAndNull(&size);
}

// Is value among the enabled entries of the group?
bool GroupHoldsIndex(const UINT8 *order, const LEGACY_GROUP_VIEW &group, UINT16 bbsIndex) {
  for (UINTN e = 0; e < group.EntryCount; ++e) {
    const UINT16 value = LegacyGroupEntry(order, group, e);
    if (value < kEnabledLimit && value == bbsIndex) return true;
  }
  return false;
}

// Devices of the option that its group no longer lists must not boot.
void ExcludeUnlistedDevices(BBS_TABLE *table, UINT16 entryCount, const BOOT_OPTION_INFO *option, const UINT8 *order,
                            const LEGACY_GROUP_VIEW &group) {
  for (UINT16 d = 0; option->LegacyDevices != nullptr && d < option->LegacyDeviceCount; ++d) {
    const UINT16 index = option->LegacyDevices[d].BbsIndex;
    if (index < entryCount && !GroupHoldsIndex(order, group, index)) table[index].BootPriority = BBS_DO_NOT_BOOT_FROM;
  }
}

// What the rebuild gives one option; applied to the record only when the whole rebuild holds.
struct PlacedGroup {
  BOOT_OPTION_INFO *Option;
  UINT64 Offset;
  UINT16 DeviceCount;
  LEGACY_DEVICE_ENTRY *Devices;
};

// Re-enables and sorts a group copy: a disabled entry comes back unless its device is listed in
// "DisabledDevs" (an embedded-network entry always does), and disabled entries go last.
void TidyGroup(UINT8 *order, const LEGACY_GROUP_VIEW &group, const BbsInfo &bbs) {
  for (UINTN e = 0; e < group.EntryCount; ++e) {
    const UINT16 value = LegacyGroupEntry(order, group, e);
    if (value < kEnabledLimit) continue;
    const UINT16 index = value & 0xFF;
    if (group.Type == kBbsTypeEmbeddedNetwork || (index < bbs.Count && !IsLegacyDeviceDisabled(&bbs.Table[index]))) {
      SetLegacyGroupEntry(order, group, e, index);
    }
  }
  for (UINTN e = 0; e < group.EntryCount; ++e) {
    if (LegacyGroupEntry(order, group, e) < kEnabledLimit) continue;
    UINTN later = e + 1;
    while (later < group.EntryCount && LegacyGroupEntry(order, group, later) >= kEnabledLimit) ++later;
    if (later == group.EntryCount) break;
    const UINT16 swap = LegacyGroupEntry(order, group, e);
    SetLegacyGroupEntry(order, group, e, LegacyGroupEntry(order, group, later));
    SetLegacyGroupEntry(order, group, later, swap);
  }
}

// The first untaken group of the option's type whose first device matches it; FALSE and
// *malformed when a group does not fit the variable.
bool FindGroupFor(const BOOT_OPTION_INFO *option, const UINT8 *old, UINTN oldSize, const BbsInfo &bbs,
                  LEGACY_GROUP_VIEW *taken, bool *malformed) {
  const UINT16 type = BbsDeviceTypeOf(option);
  for (UINTN at = 0; at < oldSize;) {
    LEGACY_GROUP_VIEW group = {};
    if (!ReadLegacyGroup(old, oldSize, at, &group)) {
      *malformed = true;
      return false;
    }
    at += group.Length + kLegacyGroupTypeBytes;
    if (group.EntryCount == 0 || group.Type != type) continue;
    // An index outside the BBS table names no device: the group is passed over.
    const UINT16 first = LegacyGroupEntry(old, group, 0) & 0xFF;
    if (first >= bbs.Count) continue;
    if (LegacyOptionMatchesGroup(option, group.Type, EntryHandle(bbs.Table[first]))) {
      *taken = group;
      return true;
    }
  }
  return false;
}

}  // namespace

EFI_STATUS LocateLegacyBios(EFI_LEGACY_BIOS_PROTOCOL **legacyBios) {
  if (gLegacyBios == nullptr) {
    VOID *found = nullptr;
    const EFI_STATUS status = gBS->LocateProtocol(const_cast<EFI_GUID *>(&gEfiLegacyBiosProtocolGuid), nullptr, &found);
    if (EFI_ERROR(status)) return status;
    gLegacyBios = static_cast<EFI_LEGACY_BIOS_PROTOCOL *>(found);
  }
  if (legacyBios != nullptr) *legacyBios = gLegacyBios;
  return EFI_SUCCESS;
}

void ForgetLegacyBios() {
  gLegacyBios = nullptr;
  gCurrentLegacyOption = nullptr;
}

BOOLEAN LegacyOptionMatchesGroup(const BOOT_OPTION_INFO *option, UINT32 groupType, EFI_HANDLE firstDevice) {
  const auto *path = reinterpret_cast<const UINT8 *>(option->FilePath);
  const UINTN firstSize = BoundedDevicePathSize(path, option->FilePathSize);
  // One device path in the option: any group of its type will do.
  if (firstSize == option->FilePathSize) return TRUE;
  UINTN handleSize = 0;
  const UINT8 *handlePath = HandlePath(firstDevice, &handleSize);
  if (handlePath == nullptr) return TRUE;
  const UINT8 *second = path + firstSize;
  const UINTN secondSize = BoundedDevicePathSize(second, option->FilePathSize - firstSize);
  if (secondSize == handleSize && std::memcmp(second, handlePath, handleSize) == 0) return TRUE;
  // Stored orders rely on this comparison of a type with the path's first byte.
  return groupType == handlePath[0] || BbsDeviceTypeOf(option) == handlePath[0];
}

BOOLEAN IsLegacyDeviceDisabled(const BBS_TABLE *entry) {
  UINTN pathSize = 0;
  const UINT8 *path = entry != nullptr ? HandlePath(EntryHandle(*entry), &pathSize) : nullptr;
  if (path == nullptr) return TRUE;
  UINTN size = 0;
  auto *disabled = static_cast<UINT8 *>(GetVariableAlloc(u"DisabledDevs", &gDisabledDevsGuid, nullptr, &size));
  if (disabled == nullptr) return FALSE;
  bool listed = false;
  for (UINTN at = 0; at < size && !listed;) {
    const UINTN one = BoundedDevicePathSize(disabled + at, size - at);
    if (one == 0) break;  // the rest does not hold a path
    listed = one == pathSize && std::memcmp(disabled + at, path, one) == 0;
    at += one;
  }
  FreePoolAndNull(&disabled);
  return listed ? TRUE : FALSE;
}

CHAR16 *GetLegacyDeviceName(EFI_HANDLE device, UINT16 bbsIndex, const HDD_INFO *hddInfo, UINT16 hddCount) {
  UINTN size = 0;
  const UINT8 *path = HandlePath(device, &size);
  if (path == nullptr) return nullptr;
  CHAR16 name[kNameChars] = {};
  // The last messaging node of a known kind decides.
  ForEachDevicePathNode(path, size, [&](const UINT8 *node, UINTN length) {
    if ((node[0] & 0x7F) == MESSAGING_DEVICE_PATH) DescribeNode(node, length, bbsIndex, hddInfo, hddCount, name);
    return true;
  });
  if (name[0] == 0) return nullptr;
  auto *copy = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(sizeof(name)));
  if (copy != nullptr) StrCpy(copy, name);
  return copy;
}

void RebuildLegacyGroups() {
  BbsInfo bbs;
  if (EFI_ERROR(GetBbs(&bbs))) return;
  UINT32 attributes = 0;
  UINTN oldSize = 0;
  UINTN orderSize = 0;
  auto *old = static_cast<UINT8 *>(GetVariableAlloc(kLegacyDevOrderName, &gLegacyDevOrderGuid, &attributes, &oldSize));
  auto *order = static_cast<UINT8 *>(GetVariableAlloc(u"BootOrder", &gEfiGlobalVariableGuid, nullptr, &orderSize));
  UINT16 placedCount = 0;
  const UINTN numbers = orderSize / sizeof(UINT16);
  auto *groups = old != nullptr ? static_cast<UINT8 *>(EfiLibAllocateZeroPool(oldSize + 1)) : nullptr;
  auto *newOrder = order != nullptr ? static_cast<UINT16 *>(EfiLibAllocateZeroPool(orderSize + 2)) : nullptr;
  auto *placed = static_cast<PlacedGroup *>(EfiLibAllocateZeroPool((numbers + 1) * sizeof(PlacedGroup)));
  bool commit = old != nullptr && order != nullptr && groups != nullptr && newOrder != nullptr && placed != nullptr;
  UINTN used = 0;
  UINTN newCount = 0;
  for (UINTN i = 0; commit && i < numbers; ++i) {
    BOOT_OPTION_INFO *option = FindBootOption(ReadU16At(order + 2 * i));
    if (option == nullptr) continue;
    if (!IsBbsBootOption(option)) {
      newOrder[newCount++] = option->OptionNumber;
      continue;
    }
    LEGACY_GROUP_VIEW group = {};
    bool malformed = false;
    if (!FindGroupFor(option, old, oldSize, bbs, &group, &malformed)) {
      if (malformed) commit = false;
      continue;  // no group: the option leaves the order
    }
    newOrder[newCount++] = option->OptionNumber;
    const UINTN groupBytes = group.Length + kLegacyGroupTypeBytes;
    std::memcpy(groups + used, old + group.Offset, groupBytes);
    LEGACY_GROUP_VIEW copy = group;
    copy.Offset = used;
    // No later option takes the same group.
    old[group.Offset] = kLegacyGroupTaken;
    old[group.Offset + 1] = old[group.Offset + 2] = old[group.Offset + 3] = 0;
    TidyGroup(groups, copy, bbs);
    auto *devices =
        static_cast<LEGACY_DEVICE_ENTRY *>(EfiLibAllocateZeroPool((copy.EntryCount + 1) * sizeof(LEGACY_DEVICE_ENTRY)));
    for (UINTN e = 0; devices != nullptr && e < copy.EntryCount; ++e) {
      NameDevice(bbs, LegacyGroupEntry(groups, copy, e) & 0xFF, copy.Type, &devices[e]);
    }
    placed[placedCount++] = {option, used, static_cast<UINT16>(devices != nullptr ? copy.EntryCount : 0), devices};
    used += groupBytes;
  }
  if (commit) {
    for (UINT16 p = 0; p < placedCount; ++p) {
      FreePoolAndNull(&placed[p].Option->LegacyDevices);
      placed[p].Option->LegacyGroupOffset = placed[p].Offset;
      placed[p].Option->LegacyDeviceCount = placed[p].DeviceCount;
      placed[p].Option->LegacyDevices = placed[p].Devices;
    }
    gRT->SetVariable(const_cast<CHAR16 *>(kLegacyDevOrderName), const_cast<EFI_GUID *>(&gLegacyDevOrderGuid),
                     attributes, used, groups);
    gRT->SetVariable(const_cast<CHAR16 *>(u"BootOrder"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid),
                     kOrderAttributes, newCount * sizeof(UINT16), newOrder);
  } else {
    for (UINT16 p = 0; placed != nullptr && p < placedCount; ++p) FreePoolAndNull(&placed[p].Devices);
  }
  // A malformed group leaves every variable as it was.
  const bool malformedStop =
      old != nullptr && order != nullptr && groups != nullptr && newOrder != nullptr && placed != nullptr && !commit;
  if (!malformedStop) {
    WriteU16Variable(u"LegacyDev", commit ? placedCount : 0);
    WriteU16Variable(u"LegacyGroup", 0);
  }
  FreePoolAndNull(&placed);
  FreePoolAndNull(&newOrder);
  FreePoolAndNull(&groups);
  FreePoolAndNull(&order);
  FreePoolAndNull(&old);
}

void ReorderLegacyDevOrder(UINT8 **buffer, const UINT8 *image, UINTN imageSize) {
  BbsInfo bbs;
  if (buffer == nullptr || image == nullptr || EFI_ERROR(GetBbs(&bbs))) return;
  UINTN orderSize = 0;
  auto *order = static_cast<UINT8 *>(GetVariableAlloc(u"BootOrder", &gEfiGlobalVariableGuid, nullptr, &orderSize));
  const UINTN numbers = orderSize / sizeof(UINT16);
  if (order == nullptr || numbers == 0) {
    FreePoolAndNull(&order);
    return;
  }
  auto *fresh = static_cast<UINT8 *>(EfiLibAllocateZeroPool(imageSize + 1));
  auto *offsets = static_cast<PlacedGroup *>(EfiLibAllocateZeroPool((numbers + 1) * sizeof(PlacedGroup)));
  bool complete = fresh != nullptr && offsets != nullptr;
  UINTN used = 0;
  UINTN placedCount = 0;
  for (UINTN i = 0; complete && i < numbers; ++i) {
    BOOT_OPTION_INFO *option = FindBootOption(ReadU16At(order + 2 * i));
    if (option == nullptr) {
      complete = false;
      break;
    }
    if (!IsBbsBootOption(option) || option->LegacyDevices == nullptr || option->LegacyDeviceCount == 0) continue;
    const UINT16 type = BbsDeviceTypeOf(option);
    const UINT16 firstIndex = option->LegacyDevices[0].BbsIndex;
    for (UINTN at = 0; at < imageSize;) {
      LEGACY_GROUP_VIEW group = {};
      if (!ReadLegacyGroup(image, imageSize, at, &group)) {
        complete = false;
        break;
      }
      at += group.Length + kLegacyGroupTypeBytes;
      if (group.Type != type || group.EntryCount == 0) continue;
      bool holds = false;
      for (UINTN e = 0; e < group.EntryCount && !holds; ++e) {
        holds = (LegacyGroupEntry(image, group, e) & 0xFF) == firstIndex;
      }
      if (!holds) continue;
      const UINTN groupBytes = group.Length + kLegacyGroupTypeBytes;
      // Two options naming one group must not grow the image past its buffer.
      if (groupBytes <= imageSize - used) {
        std::memcpy(fresh + used, image + group.Offset, groupBytes);
        offsets[placedCount++] = {option, used, 0, nullptr};
        used += groupBytes;
      }
      break;
    }
  }
  if (!complete) {
    FreePoolAndNull(&fresh);
    FreePoolAndNull(&offsets);
    FreePoolAndNull(&order);
    return;
  }
  FreePoolAndNull(buffer);
  *buffer = fresh;
  for (UINTN p = 0; p < placedCount; ++p) offsets[p].Option->LegacyGroupOffset = offsets[p].Offset;
  UINTN storedSize = 0;
  auto *stored =
      static_cast<UINT8 *>(GetVariableAlloc(kLegacyDevOrderName, &gLegacyDevOrderGuid, nullptr, &storedSize));
  if (stored != nullptr && (storedSize > imageSize || std::memcmp(stored, fresh, storedSize) != 0)) {
    EfiNamedEventSignal(&gLegacyOrderChangedEvent);
  }
  FreePoolAndNull(&stored);
  FreePoolAndNull(&offsets);
  FreePoolAndNull(&order);
}

void AssignBbsPriorities(BBS_TABLE *table, UINT16 entryCount, UINT16 *counter, BOOT_OPTION_INFO *option) {
  if (table == nullptr || counter == nullptr || option == nullptr) return;
  UINTN size = 0;
  auto *order = static_cast<UINT8 *>(GetVariableAlloc(kLegacyDevOrderName, &gLegacyDevOrderGuid, nullptr, &size));
  LEGACY_GROUP_VIEW group = {};
  if (order != nullptr && ReadLegacyGroup(order, size, option->LegacyGroupOffset, &group)) {
    ExcludeUnlistedDevices(table, entryCount, option, order, group);
    const UINTN entries = option->LegacyDeviceCount < group.EntryCount ? option->LegacyDeviceCount : group.EntryCount;
    for (UINTN e = 0; e < entries; ++e) {
      const UINT16 value = LegacyGroupEntry(order, group, e);
      // A disabled entry, or one outside the BBS table, is passed over.
      if (value >= kEnabledLimit || value >= entryCount) continue;
      const UINT16 priority = table[value].BootPriority;
      if (priority != 0 && priority != BBS_DO_NOT_BOOT_FROM) table[value].BootPriority = (*counter)++;
    }
  }
  FreePoolAndNull(&order);
}

void AssignUnprioritisedBbsPriorities(UINT16 firstPriority) {
  BbsInfo bbs;
  if (EFI_ERROR(GetBbs(&bbs))) return;
  UINTN orderSize = 0;
  UINTN size = 0;
  auto *bootOrder = static_cast<UINT8 *>(GetVariableAlloc(u"BootOrder", &gEfiGlobalVariableGuid, nullptr, &orderSize));
  auto *order = static_cast<UINT8 *>(GetVariableAlloc(kLegacyDevOrderName, &gLegacyDevOrderGuid, nullptr, &size));
  UINT16 next = firstPriority;
  for (UINTN i = 0; bootOrder != nullptr && order != nullptr && i < orderSize / sizeof(UINT16); ++i) {
    BOOT_OPTION_INFO *option = FindBootOption(ReadU16At(bootOrder + 2 * i));
    if (!IsBbsBootOption(option)) continue;
    LEGACY_GROUP_VIEW group = {};
    if (!ReadLegacyGroup(order, size, option->LegacyGroupOffset, &group)) break;
    ExcludeUnlistedDevices(bbs.Table, bbs.Count, option, order, group);
    for (UINTN e = 0; e < group.EntryCount; ++e) {
      const UINT16 value = LegacyGroupEntry(order, group, e);
      if (value >= kEnabledLimit || value >= bbs.Count) continue;
      if (bbs.Table[value].BootPriority == BBS_UNPRIORITIZED_ENTRY) bbs.Table[value].BootPriority = next++;
    }
  }
  FreePoolAndNull(&order);
  FreePoolAndNull(&bootOrder);
}

BOOLEAN RefreshCurrentLegacyOption() {
  const BOOT_OPTION_INFO *current = gCurrentLegacyOption;
  // A pointer outside the array names a record that is gone, and its number cannot be read.
  const bool inArray = current != nullptr && gBootOptions != nullptr && current >= gBootOptions &&
                       current < gBootOptions + gBootOptionCount;
  gCurrentLegacyOption = inArray ? FindBootOption(current->OptionNumber) : nullptr;
  return gCurrentLegacyOption != nullptr ? TRUE : FALSE;
}

void SelectLegacyBootOption(UINT16 n) {
  UINT16 seen = 0;
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    BOOT_OPTION_INFO *option = &gBootOptions[i];
    if (!IsBbsBootOption(option) || (option->Attributes & kLoadOptionHidden) != 0) continue;
    if (seen++ == n) {
      gCurrentLegacyOption = option;
      return;
    }
  }
}
