// Key#### hot keys, BBS priorities, legacy group names, logo files and driver-health repair.
#include "engine/core/boot/boot_support.h"

#include "engine/core/boot/boot_parse.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/variable.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/forms_calls.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "uefi/driver_health.h"
#include "uefi/firmware_volume.h"
#include "uefi/form_browser.h"
#include "uefi/global_variable.h"
#include "uefi/legacy_bios.h"
#include "uefi/runtime_services.h"

KEY_OPTION_LIST gKeyOptionList = {};

namespace {

constexpr UINTN kKeyOptionGrowth = 10;
constexpr UINT32 kBootOptionSupportKey = 0x01;

// Key#### as stored (KeyData, the CRC of the Boot#### variable, its number, the keys from byte 12
// on) is read by ParseKeyOption.
constexpr UINT32 kKeyDataShift = 1u << 8;
constexpr UINT32 kKeyDataControl = 1u << 9;
constexpr UINT32 kKeyDataAlt = 1u << 10;
constexpr UINT32 kKeyDataLogo = 1u << 11;
constexpr UINT32 kKeyDataMenu = 1u << 12;
constexpr UINT32 kKeyDataSysReq = 1u << 13;

constexpr UINT32 kShiftStateValid = 0x80000000;
constexpr UINT32 kShiftPair = 0x003;
constexpr UINT32 kControlPair = 0x00C;
constexpr UINT32 kAltPair = 0x030;
constexpr UINT32 kLogoPair = 0x0C0;
constexpr UINT32 kMenuBit = 0x100;
constexpr UINT32 kSysReqBit = 0x200;

// A Key#### variable name: "Key" and four hexadecimal digits, 16 bytes with the terminator.
constexpr UINTN kKeyNameBytes = 16;
constexpr UINTN kFirstNameBuffer = 80;

// BBS priorities with a meaning of their own.
constexpr UINT16 kBbsDoNotBoot = 0xFFFC;
constexpr UINT16 kBbsLowestPriority = 0xFFFD;
constexpr UINT16 kBbsUnprioritized = 0xFFFE;
constexpr UINT16 kBbsIgnoreEntry = 0xFFFF;

constexpr UINT32 kOpenedByChildOrDriver = EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER | EFI_OPEN_PROTOCOL_BY_DRIVER;
// Handle links are followed no deeper than this: a loop among handles must not hang the boot.
constexpr UINTN kMaxDescendantDepth = 16;

UINT16 ReadU16(const UINT8 *p) {
  return static_cast<UINT16>(p[0] | (p[1] << 8));
}

bool IsBbsPath(const EFI_DEVICE_PATH_PROTOCOL *path) {
  return path != nullptr && (path->Type & 0x7F) == BBS_DEVICE_PATH && path->SubType == BBS_BBS_DP;
}

EFI_STATUS GetBbsTable(EFI_LEGACY_BIOS_PROTOCOL **legacyBios, UINT16 *count, BBS_TABLE **table) {
  auto locate = &LocateLegacyBios;
  if (locate == nullptr) return EFI_NOT_FOUND;
  EFI_STATUS status = locate(legacyBios);
  if (EFI_ERROR(status)) return status;
  UINT16 hddCount = 0;
  HDD_INFO *hdd = nullptr;
  status = (*legacyBios)->GetBbsInfo(*legacyBios, &hddCount, &hdd, count, table);
  if (EFI_ERROR(status)) return status;
  if (*table == nullptr) *count = 0;
  return EFI_SUCCESS;
}

// Every entry not excluded from booting becomes unprioritised.
void ResetBbsPriorities(BBS_TABLE *table, UINT16 count) {
  for (UINT16 i = 0; i < count; ++i) {
    const UINT16 priority = table[i].BootPriority;
    if (priority != kBbsDoNotBoot && priority != kBbsLowestPriority && priority != kBbsIgnoreEntry) {
      table[i].BootPriority = kBbsUnprioritized;
    }
  }
}

bool IsOpenedByDescendantBounded(EFI_HANDLE handle, EFI_HANDLE target, UINTN depth) {
  if (depth > kMaxDescendantDepth || handle == nullptr) return false;
  EFI_GUID **protocols = nullptr;
  UINTN protocolCount = 0;
  if (EFI_ERROR(gBS->ProtocolsPerHandle(handle, &protocols, &protocolCount))) return false;
  bool found = false;
  for (UINTN p = 0; p < protocolCount && !found; ++p) {
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *entries = nullptr;
    UINTN entryCount = 0;
    if (EFI_ERROR(gBS->OpenProtocolInformation(handle, protocols[p], &entries, &entryCount))) continue;
    for (UINTN e = 0; e < entryCount && !found; ++e) {
      if ((entries[e].Attributes & kOpenedByChildOrDriver) == 0) continue;
      if (entries[e].AgentHandle == target || entries[e].ControllerHandle == target) {
        found = true;
      } else if (entries[e].AgentHandle != handle) {
        found = IsOpenedByDescendantBounded(entries[e].AgentHandle, target, depth + 1);
      }
    }
    FreePoolAndNull(&entries);
  }
  FreePoolAndNull(&protocols);
  return found;
}

}  // namespace

void FreeKeyOptionList() {
  FreePoolAndNull(&gKeyOptionList.Entries);
  gKeyOptionList.Count = 0;
  gKeyOptionList.Capacity = 0;
}

void AddKeyOption(const CHAR16 *variableName) {
  if (variableName == nullptr) return;
  if (gKeyOptionList.Count == gKeyOptionList.Capacity) {
    const UINTN oldBytes = gKeyOptionList.Capacity * sizeof(KEY_OPTION_ENTRY);
    const UINTN newBytes = (gKeyOptionList.Capacity + kKeyOptionGrowth) * sizeof(KEY_OPTION_ENTRY);
    auto *grown = static_cast<KEY_OPTION_ENTRY *>(ReallocateZeroPool(gKeyOptionList.Entries, oldBytes, newBytes));
    if (grown == nullptr) return;
    gKeyOptionList.Entries = grown;
    gKeyOptionList.Capacity += kKeyOptionGrowth;
  }
  UINTN size = 0;
  auto *key = static_cast<UINT8 *>(GetVariableAlloc(variableName, &gEfiGlobalVariableGuid, nullptr, &size));
  if (key == nullptr) return;
  // The OS writes these variables: the header and every key it counts must be inside the data.
  KEY_OPTION_VIEW view = {};
  const bool wellFormed = ParseKeyOption(key, size, &view);
  FreePoolAndNull(&key);
  if (!wellFormed) return;
  const UINT32 keyData = view.KeyData;
  const UINT32 crc = view.BootOptionCrc;
  const UINT16 bootOption = view.BootOption;
  CHAR16 bootName[9];
  SPrintUnbounded(bootName, u"Boot%04X", static_cast<UINTN>(bootOption));
  UINTN bootSize = 0;
  VOID *boot = GetVariableAlloc(bootName, &gEfiGlobalVariableGuid, nullptr, &bootSize);
  UINT32 bootCrc = 0;
  const bool crcOk =
      boot != nullptr && !EFI_ERROR(gBS->CalculateCrc32(boot, bootSize, &bootCrc)) && bootCrc != 0 && bootCrc == crc;
  FreePoolAndNull(&boot);
  if (!crcOk) return;
  KEY_OPTION_ENTRY &entry = gKeyOptionList.Entries[gKeyOptionList.Count];
  entry = {};
  entry.ShiftState = kShiftStateValid;
  if (keyData & kKeyDataShift) entry.ShiftState |= kShiftPair;
  if (keyData & kKeyDataControl) entry.ShiftState |= kControlPair;
  if (keyData & kKeyDataAlt) entry.ShiftState |= kAltPair;
  if (keyData & kKeyDataLogo) entry.ShiftState |= kLogoPair;
  if (keyData & kKeyDataMenu) entry.ShiftState |= kMenuBit;
  if (keyData & kKeyDataSysReq) entry.ShiftState |= kSysReqBit;
  entry.BootOption = bootOption;
  entry.BootOptionCrc = crc;
  entry.ScanCode = view.ScanCodes;
  entry.UnicodeChar = view.UnicodeChars;
  ++gKeyOptionList.Count;
}

void BuildKeyOptionList() {
  FreeKeyOptionList();

  UINT32 attributes = kEfiVariableBsRt;
  UINT32 support = 0;
  UINTN size = sizeof(support);
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"BootOptionSupport"),
                                 const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid), &attributes, &size, &support))) {
    support = 0;
    attributes = kEfiVariableBsRt;
  }
  support |= kBootOptionSupportKey;
  gRT->SetVariable(const_cast<CHAR16 *>(u"BootOptionSupport"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid),
                   attributes, sizeof(support), &support);

  EFI_UNICODE_COLLATION_PROTOCOL *collation = nullptr;
  if (EFI_ERROR(LocateUnicodeCollation(&collation)) || collation == nullptr) return;

  UINTN capacity = kFirstNameBuffer;
  auto *name = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(capacity));
  if (name == nullptr) return;
  EFI_GUID guid = {};
  for (;;) {
    UINTN nameSize = capacity;
    EFI_STATUS status = gRT->GetNextVariableName(&nameSize, name, &guid);
    if (status == EFI_BUFFER_TOO_SMALL) {
      auto *grown = static_cast<CHAR16 *>(ReallocateZeroPool(name, capacity, nameSize));
      if (grown == nullptr) break;
      name = grown;
      capacity = nameSize;
      continue;
    }
    if (EFI_ERROR(status)) break;
    if (nameSize == kKeyNameBytes &&
        collation->MetaiMatch(collation, name, const_cast<CHAR16 *>(u"Key[0-9a-f][0-9a-f][0-9a-f][0-9a-f]"))) {
      AddKeyOption(name);
    }
  }
  FreePoolAndNull(&name);
  if (gKeyOptionList.Capacity > gKeyOptionList.Count) {
    if (gKeyOptionList.Count == 0) {
      FreeKeyOptionList();
    } else {
      auto *trimmed = static_cast<KEY_OPTION_ENTRY *>(
          ReallocateZeroPool(gKeyOptionList.Entries, gKeyOptionList.Count * sizeof(KEY_OPTION_ENTRY),
                             gKeyOptionList.Count * sizeof(KEY_OPTION_ENTRY)));
      if (trimmed != nullptr) {
        gKeyOptionList.Entries = trimmed;
        gKeyOptionList.Capacity = gKeyOptionList.Count;
      }
    }
  }
}

EFI_STATUS ReadFvRawFile(const EFI_GUID *fileName, VOID **buffer, UINTN *size, UINTN *handleCount,
                         EFI_HANDLE **handles) {
  EFI_STATUS result = EFI_NOT_FOUND;
  const UINTN count = handleCount != nullptr ? *handleCount : 0;
  for (UINTN i = 0; handles != nullptr && *handles != nullptr && i < count; ++i) {
    EFI_FIRMWARE_VOLUME2_PROTOCOL *fv = nullptr;
    if (EFI_ERROR(
            gBS->HandleProtocol((*handles)[i], &gEfiFirmwareVolume2ProtocolGuid, reinterpret_cast<VOID **>(&fv)))) {
      continue;
    }
    UINT32 authentication = 0;
    const EFI_STATUS status = fv->ReadSection(fv, fileName, EFI_SECTION_RAW, 0, buffer, size, &authentication);
    if (!EFI_ERROR(status) || status == EFI_BUFFER_TOO_SMALL) {
      result = status;
      break;
    }
  }
  if (handles != nullptr) FreePoolAndNull(handles);
  return result;
}

EFI_STATUS ReadRawFileFromVolumes(const EFI_GUID *fileName, VOID **buffer, UINTN *size) {
  EFI_HANDLE *volumes = nullptr;
  UINTN volumeCount = 0;
  const EFI_STATUS located = gBS->LocateHandleBuffer(
      ByProtocol, const_cast<EFI_GUID *>(&gEfiFirmwareVolume2ProtocolGuid), nullptr, &volumeCount, &volumes);
  if (EFI_ERROR(located)) return located;
  return ReadFvRawFile(fileName, buffer, size, &volumeCount, &volumes);
}

EFI_STATUS SetBbsPriorities(BOOT_OPTION_INFO *option, UINT16 *order, UINTN count) {
  EFI_LEGACY_BIOS_PROTOCOL *legacyBios = nullptr;
  UINT16 entries = 0;
  BBS_TABLE *table = nullptr;
  EFI_STATUS status = GetBbsTable(&legacyBios, &entries, &table);
  if (EFI_ERROR(status)) return status;
  ResetBbsPriorities(table, entries);
  auto assign = &AssignBbsPriorities;
  if (assign == nullptr) return status;
  UINT16 counter = 0;
  if (order == nullptr) {
    if (option != nullptr && IsBbsPath(option->FilePath)) assign(table, entries, &counter, option);
    return status;
  }
  auto find = &FindBootOption;
  for (UINTN i = 0; i < count && find != nullptr; ++i) {
    BOOT_OPTION_INFO *entry = find(order[i]);
    if (entry != nullptr && IsBbsPath(entry->FilePath)) assign(table, entries, &counter, entry);
  }
  return status;
}

EFI_STATUS SelectLegacyBootDevice(BOOT_OPTION_INFO *option, UINTN deviceIndex) {
  if (option == nullptr) return EFI_INVALID_PARAMETER;
  EFI_LEGACY_BIOS_PROTOCOL *legacyBios = nullptr;
  UINT16 entries = 0;
  BBS_TABLE *table = nullptr;
  EFI_STATUS status = GetBbsTable(&legacyBios, &entries, &table);
  if (EFI_ERROR(status)) return status;
  ResetBbsPriorities(table, entries);
  // The device index and its BBS index come from stored data: both must name real entries.
  if (deviceIndex >= option->LegacyDeviceCount || option->LegacyDevices == nullptr) return EFI_INVALID_PARAMETER;
  const UINT16 bbsIndex = option->LegacyDevices[deviceIndex].BbsIndex;
  if (bbsIndex >= entries) return EFI_INVALID_PARAMETER;
  table[bbsIndex].BootPriority = 0;
  auto unprioritised = &AssignUnprioritisedBbsPriorities;
  if (unprioritised != nullptr) unprioritised(1);
  return status;
}

const CHAR16 *GetLegacyGroupName(BOOT_OPTION_INFO *option) {
  static const CHAR16 kDisabledInBbsOrder[] = u"Disabled in BBS Order";
  auto read = &GetVariableByIndex;
  if (option == nullptr || read == nullptr) return nullptr;
  UINTN size = 0;
  auto *order = static_cast<UINT8 *>(read(kVarLegacyDevOrder, nullptr, nullptr, nullptr, &size));
  if (order == nullptr) return nullptr;
  // A group: UINT32 type, UINT16 length (of the length field and the entries), UINT16 indices.
  constexpr UINTN kTypeBytes = 4;
  constexpr UINTN kLengthBytes = 2;
  const UINT64 offset = option->LegacyGroupOffset;
  const CHAR16 *name = nullptr;
  if (offset <= size && size - offset >= kTypeBytes + kLengthBytes) {
    const UINT16 length = ReadU16(order + offset + kTypeBytes);
    const UINTN room = size - offset - kTypeBytes;
    // The group must fit the bytes left and hold at least one index.
    if (length != 0 && length < size && length <= room && length >= kLengthBytes + 2) {
      const UINT16 first = ReadU16(order + offset + kTypeBytes + kLengthBytes);
      if (first == gBootDisabledMarker) {
        name = kDisabledInBbsOrder;
      } else {
        name = option->Description;
        for (UINT16 d = 0; d < option->LegacyDeviceCount && option->LegacyDevices != nullptr; ++d) {
          if (option->LegacyDevices[d].BbsIndex == first) {
            name = option->LegacyDevices[d].Name;
            break;
          }
        }
      }
    }
  }
  FreePoolAndNull(&order);
  return name;
}

BOOLEAN IsOpenedByDescendant(EFI_HANDLE handle, EFI_HANDLE target) {
  return IsOpenedByDescendantBounded(handle, target, 0) ? TRUE : FALSE;
}

BOOLEAN IsHealthDriverController(EFI_HANDLE controller) {
  EFI_HANDLE *drivers = nullptr;
  UINTN driverCount = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiDriverHealthProtocolGuid), nullptr,
                                        &driverCount, &drivers))) {
    return FALSE;
  }
  bool found = false;
  for (UINTN d = 0; d < driverCount && !found; ++d) {
    EFI_GUID **protocols = nullptr;
    UINTN protocolCount = 0;
    if (EFI_ERROR(gBS->ProtocolsPerHandle(drivers[d], &protocols, &protocolCount))) continue;
    for (UINTN p = 0; p < protocolCount && !found; ++p) {
      EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *entries = nullptr;
      UINTN entryCount = 0;
      if (EFI_ERROR(gBS->OpenProtocolInformation(drivers[d], protocols[p], &entries, &entryCount))) continue;
      for (UINTN e = 0; e < entryCount && !found; ++e) {
        if ((entries[e].Attributes & kOpenedByChildOrDriver) == 0) continue;
        found = entries[e].AgentHandle == controller || entries[e].ControllerHandle == controller ||
                IsOpenedByDescendant(entries[e].AgentHandle, controller);
      }
      FreePoolAndNull(&entries);
    }
    FreePoolAndNull(&protocols);
  }
  FreePoolAndNull(&drivers);
  return found ? TRUE : FALSE;
}

EFI_STATUS RepairBootDeviceHealth(EFI_DEVICE_PATH_PROTOCOL *bootDevice) {
  EFI_DEVICE_PATH_PROTOCOL *remaining = bootDevice;
  EFI_HANDLE device = nullptr;
  EFI_STATUS status = gBS->LocateDevicePath(const_cast<EFI_GUID *>(&gEfiDevicePathProtocolGuid), &remaining, &device);
  if (EFI_ERROR(status)) return status;
  if (!IsHealthDriverController(device)) return EFI_UNSUPPORTED;
  EFI_DRIVER_HEALTH_PROTOCOL *health = nullptr;
  status = gBS->HandleProtocol(device, &gEfiDriverHealthProtocolGuid, reinterpret_cast<VOID **>(&health));
  if (EFI_ERROR(status)) return status;
  EFI_DRIVER_HEALTH_STATUS state = EfiDriverHealthStatusHealthy;
  status = health->GetHealthStatus(health, device, nullptr, &state, nullptr, nullptr);
  if (EFI_ERROR(status)) return status;
  VOID *browser = nullptr;
  status = gBS->LocateProtocol(&gEfiFormBrowser2ProtocolGuid, nullptr, &browser);
  if (EFI_ERROR(status)) return status;
  if (state == EfiDriverHealthStatusRepairRequired) {
    if (EFI_ERROR(health->Repair(health, device, nullptr, nullptr))) return EFI_UNSUPPORTED;
  }
  status = health->GetHealthStatus(health, device, nullptr, &state, nullptr, nullptr);
  if (EFI_ERROR(status) || state != EfiDriverHealthStatusHealthy) return EFI_UNSUPPORTED;
  return EFI_SUCCESS;
}
