// The save of the boot, driver and legacy orders: their cached forms (markers for disabled positions, disabled
// legacy devices as the boot marker) turned back into "BootOrder", "DriverOrder", the load options' active bits,
// "LegacyDevOrder" and "DisabledDevs"; and the deletion of the options deleted in setup.
#include "engine/forms/save/option_writeback.h"

#include <cstring>

#include "engine/core/base/device_path.h"
#include "engine/core/base/named_event.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/engine_globals.h"
#include "engine/forms/cache/order_values.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/save/save.h"
#include "runtime/services.h"
#include "uefi/global_variable.h"
#include "uefi/legacy_bios.h"

namespace {

constexpr UINTN kOptionNameChars = 16;  // "Driver" and four digits, with room to spare
constexpr UINT32 kOrderAttributes = kDefaultVariableAttributes;
constexpr UINT32 kDisabledDevsAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

struct OptionKind {
  UINT32 VarIndex;
  const CHAR16 *OrderName;
  const CHAR16 *OptionFormat;
  BOOT_OPTION_INFO *Options;
  UINTN Count;
  UINT16 Marker;
  BOOT_OPTION_INFO *(*Find)(UINT16);
  bool SignalsChange;
};

// The option numbers there were when setup started, per kind.
UINT16 *gBootNumbersAtStart = nullptr;
UINTN gBootNumbersAtStartCount = 0;
UINT16 *gDriverNumbersAtStart = nullptr;
UINTN gDriverNumbersAtStartCount = 0;

OptionKind BootKind() {
  return {kVarBootOrder,    u"BootOrder",        u"Boot%04X",    gBootOptions,
          gBootOptionCount, gBootDisabledMarker, FindBootOption, true};
}
OptionKind DriverKind() {
  return {kVarDriverOrder,    u"DriverOrder",        u"Driver%04X",    gDriverOptions,
          gDriverOptionCount, gDriverDisabledMarker, FindDriverOption, false};
}

bool IsHidden(const BOOT_OPTION_INFO &option) {
  return (option.Attributes & kLoadOptionHidden) != 0;
}

void OptionName(const OptionKind &kind, UINT16 number, CHAR16 (&name)[kOptionNameChars]) {
  SPrintUnbounded(name, kind.OptionFormat, static_cast<UINT32>(number));
}

// Writes a variable; a failure matters only when storage does not already hold the bytes (or, for an empty
// write, still holds the variable).
bool WriteChanged(const CHAR16 *name, const EFI_GUID &guid, UINT32 attributes, const VOID *data, UINTN size) {
  EFI_GUID vendor = guid;
  if (!EFI_ERROR(gRT->SetVariable(name, &vendor, attributes, size, const_cast<VOID *>(data)))) return true;
  UINTN storedSize = 0;
  VOID *stored = GetVariableAlloc(name, &guid, nullptr, &storedSize);
  // An empty write deletes: a variable that is not there is as it should be.
  const bool same = stored == nullptr ? size == 0 : storedSize == size && std::memcmp(stored, data, size) == 0;
  FreePoolAndNull(&stored);
  return same;
}

// Each option's stored load option takes the option's active bit.
bool WriteOptionAttributes(const OptionKind &kind) {
  bool stored = true;
  for (UINTN i = 0; i < kind.Count; ++i) {
    CHAR16 name[kOptionNameChars];
    OptionName(kind, kind.Options[i].OptionNumber, name);
    UINTN size = 0;
    auto *data = static_cast<UINT8 *>(GetVariableAlloc(name, &gEfiGlobalVariableGuid, nullptr, &size));
    if (data == nullptr) continue;  // keeps its stored attributes
    if (size >= sizeof(UINT32)) {
      const UINT32 attributes = kind.Options[i].Attributes;
      std::memcpy(data, &attributes, sizeof(attributes));
    }
    stored = WriteChanged(name, gEfiGlobalVariableGuid, kOrderAttributes, data, size) && stored;
    FreePoolAndNull(&data);
  }
  return stored;
}

// Options deleted in setup lose their variables, or the next enumeration would find them again.
void DeleteRemovedOptions(const OptionKind &kind, const UINT16 *atStart, UINTN atStartCount) {
  for (UINTN i = 0; i < atStartCount; ++i) {
    if (kind.Find(atStart[i]) != nullptr) continue;
    CHAR16 name[kOptionNameChars];
    OptionName(kind, atStart[i], name);
    EFI_GUID guid = gEfiGlobalVariableGuid;
    gRT->SetVariable(name, &guid, 0, 0, nullptr);
  }
}

bool WriteOrder(const OptionKind &kind, UINT16 *&atStart, UINTN &atStartCount) {
  const UINTN n = kind.Count;
  auto *order = static_cast<UINT16 *>(EfiLibAllocateZeroPool(n == 0 ? sizeof(UINT16) : n * sizeof(UINT16)));
  if (order == nullptr) return false;
  // A cached order shorter than one entry per option is read only as far as it goes.
  const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, kind.VarIndex);
  if (entry != nullptr && entry->Buffer != nullptr) {
    std::memcpy(order, entry->Buffer, entry->Size < n * sizeof(UINT16) ? entry->Size : n * sizeof(UINT16));
  }

  for (UINTN i = 0; i < n; ++i) {
    if (!IsHidden(kind.Options[i])) kind.Options[i].Attributes &= ~kLoadOptionActive;
  }
  for (UINTN i = 0; i < n; ++i) {
    BOOT_OPTION_INFO *option = kind.Find(order[i]);
    if (option != nullptr && !IsHidden(*option)) option->Attributes |= kLoadOptionActive;
  }
  bool stored = WriteOptionAttributes(kind);

  // Disabled positions name the inactive options again, in option order.
  UINTN next = 0;
  for (UINTN i = 0; i < n; ++i) {
    if (order[i] != kind.Marker) continue;
    while (next < n && (kind.Options[next].Attributes & (kLoadOptionActive | kLoadOptionHidden)) != 0) ++next;
    if (next == n) break;
    order[i] = kind.Options[next++].OptionNumber;
  }

  if (kind.SignalsChange) {
    UINTN storedSize = 0;
    VOID *previous = GetVariableAlloc(kind.OrderName, &gEfiGlobalVariableGuid, nullptr, &storedSize);
    if (previous == nullptr || storedSize != n * sizeof(UINT16) || std::memcmp(previous, order, storedSize) != 0) {
      EfiNamedEventSignal(&gBootOrderChangedSignalGuid);
    }
    FreePoolAndNull(&previous);
  }
  stored = WriteChanged(kind.OrderName, gEfiGlobalVariableGuid, kOrderAttributes, order, n * sizeof(UINT16)) && stored;
  FreePoolAndNull(&order);

  DeleteRemovedOptions(kind, atStart, atStartCount);
  FreePoolAndNull(&atStart);
  atStartCount = 0;
  return stored;
}

void RememberNumbers(const BOOT_OPTION_INFO *options, UINTN count, UINT16 *&numbers, UINTN &numbersCount) {
  FreePoolAndNull(&numbers);
  numbersCount = 0;
  if (options == nullptr || count == 0) return;
  numbers = static_cast<UINT16 *>(EfiLibAllocateZeroPool(count * sizeof(UINT16)));
  if (numbers == nullptr) return;  // then nothing is deleted at the save
  for (UINTN i = 0; i < count; ++i) numbers[i] = options[i].OptionNumber;
  numbersCount = count;
}

// The device path of the legacy device with BBS index `index`, from the handle in its BBS table entry.
const EFI_DEVICE_PATH_PROTOCOL *LegacyDevicePath(UINT16 index) {
  EFI_LEGACY_BIOS_PROTOCOL *legacyBios = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiLegacyBiosProtocolGuid, nullptr, reinterpret_cast<VOID **>(&legacyBios)))) {
    return nullptr;
  }
  UINT16 hddCount = 0;
  HDD_INFO *hdd = nullptr;
  UINT16 bbsCount = 0;
  BBS_TABLE *table = nullptr;
  if (EFI_ERROR(legacyBios->GetBbsInfo(legacyBios, &hddCount, &hdd, &bbsCount, &table)) || index >= bbsCount) {
    return nullptr;
  }
  return EfiDevicePathFromHandle(BbsEntryHandle(table[index]));
}

// A growing list of device paths for "DisabledDevs".
struct PathList {
  UINT8 *Bytes = nullptr;
  UINTN Size = 0;
  bool Append(const EFI_DEVICE_PATH_PROTOCOL *path) {
    const UINTN length = GetDevicePathSize(path);
    if (length == 0) return true;
    auto *grown = static_cast<UINT8 *>(ReallocateZeroPool(Bytes, Size, Size + length));
    if (grown == nullptr) return false;
    std::memcpy(grown + Size, path, length);
    Bytes = grown;
    Size += length;
    return true;
  }
  ~PathList() { FreePoolAndNull(&Bytes); }
};

bool GroupHolds(const UINT8 *group, UINTN entries, UINT16 bbsIndex) {
  for (UINTN i = 0; i < entries; ++i) {
    if (LoadU16(group + kLegacyGroupHeaderSize + i * sizeof(UINT16)) == bbsIndex) return true;
  }
  return false;
}

// In the stored copy of a group, a device the cached group no longer lists takes the first marker, written as
// its BBS index with the high byte set, and its path goes to "DisabledDevs".
bool MarkMissingDevices(const BOOT_OPTION_INFO &option, const UINT8 *cached, UINT8 *stored, UINTN entries,
                        PathList *disabled) {
  for (UINTN d = 0; d < option.LegacyDeviceCount && option.LegacyDevices != nullptr; ++d) {
    const UINT16 bbsIndex = option.LegacyDevices[d].BbsIndex;
    if (GroupHolds(cached, entries, bbsIndex)) continue;
    for (UINTN i = 0; i < entries; ++i) {
      UINT8 *slot = stored + kLegacyGroupHeaderSize + i * sizeof(UINT16);
      if (LoadU16(slot) != gBootDisabledMarker) continue;
      StoreU16(slot, static_cast<UINT16>(bbsIndex | kLegacyDeviceDisabledBits));
      if (!disabled->Append(LegacyDevicePath(bbsIndex))) return false;
      break;
    }
  }
  return true;
}

}  // namespace

void RememberOptionsAtSetupStart() {
  RememberNumbers(gBootOptions, gBootOptionCount, gBootNumbersAtStart, gBootNumbersAtStartCount);
  RememberNumbers(gDriverOptions, gDriverOptionCount, gDriverNumbersAtStart, gDriverNumbersAtStartCount);
}

void ReleaseSaveState() {
  FreePoolAndNull(&gBootNumbersAtStart);
  FreePoolAndNull(&gDriverNumbersAtStart);
  gBootNumbersAtStartCount = gDriverNumbersAtStartCount = 0;
}

bool WriteBootOrder() {
  const bool stored = WriteOrder(BootKind(), gBootNumbersAtStart, gBootNumbersAtStartCount);
  RememberNumbers(gBootOptions, gBootOptionCount, gBootNumbersAtStart, gBootNumbersAtStartCount);
  return stored;
}

bool WriteDriverOrder() {
  const bool stored = WriteOrder(DriverKind(), gDriverNumbersAtStart, gDriverNumbersAtStartCount);
  RememberNumbers(gDriverOptions, gDriverOptionCount, gDriverNumbersAtStart, gDriverNumbersAtStartCount);
  return stored;
}

BOOLEAN WriteLegacyDevOrder(VARIABLE_CACHE_ENTRY *Entry) {
  if (Entry == nullptr || Entry->Buffer == nullptr || Entry->Size == 0) return TRUE;
  UINTN orderSize = 0;
  auto *bootOrder = static_cast<UINT8 *>(GetVariableAlloc(u"BootOrder", &gEfiGlobalVariableGuid, nullptr, &orderSize));
  if (bootOrder == nullptr || orderSize < sizeof(UINT16)) {
    FreePoolAndNull(&bootOrder);
    return TRUE;
  }
  const UINTN size = Entry->Size;
  auto *storedImage = static_cast<UINT8 *>(EfiLibAllocateZeroPool(size));
  auto *cachedImage = static_cast<UINT8 *>(EfiLibAllocateZeroPool(size));
  PathList disabled;
  bool ok = storedImage != nullptr && cachedImage != nullptr;
  UINTN used = 0;
  for (UINTN at = 0; ok && at + sizeof(UINT16) <= orderSize; at += sizeof(UINT16)) {
    BOOT_OPTION_INFO *option = FindBootOption(LoadU16(bootOrder + at));
    if (option == nullptr) break;
    if (!IsBbsBootOption(option)) continue;
    // The group the option points at must lie inside the cached order and match the option's device count; the
    // first one that does not ends the walk, and the groups behind it stay as zeros.
    const UINTN offset = static_cast<UINTN>(option->LegacyGroupOffset);
    if (offset > size || size - offset < kLegacyGroupHeaderSize) break;
    const UINT8 *group = Entry->Buffer + offset;
    const UINTN length = LoadU16(group + kLegacyGroupLengthOffset);
    const UINTN groupBytes = static_cast<UINTN>(option->LegacyDeviceCount) * sizeof(UINT16) + kLegacyGroupHeaderSize;
    if (length == 0 || length >= size || groupBytes > length + 4 || groupBytes > size - offset ||
        groupBytes > size - used) {
      break;
    }
    std::memcpy(storedImage + used, group, groupBytes);
    std::memcpy(cachedImage + used, group, groupBytes);
    option->LegacyGroupOffset = used;
    ok = MarkMissingDevices(*option, group, storedImage + used, option->LegacyDeviceCount, &disabled);
    used += groupBytes;
  }
  FreePoolAndNull(&bootOrder);
  if (!ok) {
    FreePoolAndNull(&storedImage);
    FreePoolAndNull(&cachedImage);
    return FALSE;
  }
  FreePoolAndNull(&Entry->Buffer);
  Entry->Buffer = cachedImage;

  UINT32 attributes = kDefaultVariableAttributes;
  UINTN previousSize = 0;
  VOID *previous = GetVariableAlloc(kLegacyDevOrderName, &gLegacyDevOrderGuid, &attributes, &previousSize);
  if (previous == nullptr) attributes = kDefaultVariableAttributes;
  if (previous != nullptr && (previousSize != size || std::memcmp(previous, storedImage, size) != 0)) {
    EfiNamedEventSignal(&gBootOrderChangedSignalGuid);
  }
  FreePoolAndNull(&previous);
  bool stored = WriteChanged(kLegacyDevOrderName, gLegacyDevOrderGuid, attributes, storedImage, size);
  FreePoolAndNull(&storedImage);
  EFI_GUID managerGuid = gBootManagerVariableGuid;
  if (disabled.Size != 0) {
    stored = WriteChanged(kDisabledDevsName, gBootManagerVariableGuid, kDisabledDevsAttributes, disabled.Bytes,
                          disabled.Size) &&
             stored;
  } else {
    gRT->SetVariable(kDisabledDevsName, &managerGuid, 0, 0, nullptr);  // an empty list deletes it
  }
  return stored ? TRUE : FALSE;
}
