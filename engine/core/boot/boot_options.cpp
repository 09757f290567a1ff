// Boot#### and Driver#### records, the rebuilt boot and driver orders, boot menu item names.
#include "engine/core/boot/boot_options.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/boot_parse.h"
#include "engine/core/boot/boot_support.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/post/post_flow.h"
#include "engine/forms/forms_calls.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "uefi/block_io.h"
#include "uefi/global_variable.h"
#include "uefi/runtime_services.h"
#include "uefi/unicode_collation.h"

BOOT_OPTION_INFO *gBootOptions = nullptr;
UINTN gBootOptionCount = 0;
BOOT_OPTION_INFO *gDriverOptions = nullptr;
UINTN gDriverOptionCount = 0;

namespace {

constexpr UINTN kArrayGrowth = 10;
constexpr UINTN kFirstNameBuffer = 80;
constexpr UINT32 kOrderAttributes = EFI_VARIABLE_NON_VOLATILE | kEfiVariableBsRt;
constexpr UINT16 kNoFreeNumber = 0xFFFF;
constexpr UINTN kSizeTextChars = 20;
constexpr UINT32 kUnreadableBlockSize = 0xFFFF;

// The collation patterns; a name's length alone decides which are tried.
constexpr CHAR16 kBootPattern[] = u"boot[0-9a-f][0-9a-f][0-9a-f][0-9a-f]";
constexpr CHAR16 kDriverPattern[] = u"Driver[0-9a-f][0-9a-f][0-9a-f][0-9a-f]";
constexpr CHAR16 kKeyPattern[] = u"Key[0-9a-f][0-9a-f][0-9a-f][0-9a-f]";
constexpr UINTN kBootNameChars = 8;
constexpr UINTN kDriverNameChars = 10;
constexpr UINTN kKeyNameChars = 7;

struct OptionArray {
  BOOT_OPTION_INFO **Records;
  UINTN *Count;
  UINTN Capacity;
};
UINTN gBootCapacity = 0;
UINTN gDriverCapacity = 0;

void FreeRecord(BOOT_OPTION_INFO *record) {
  FreePoolAndNull(&record->Description);
  FreePoolAndNull(&record->FilePath);
  FreePoolAndNull(&record->OptionalData);
  FreePoolAndNull(&record->LegacyDevices);
}

void FreeArray(BOOT_OPTION_INFO **records, UINTN *count, UINTN *capacity) {
  for (UINTN i = 0; *records != nullptr && i < *count; ++i) FreeRecord(&(*records)[i]);
  FreePoolAndNull(records);
  *count = 0;
  *capacity = 0;
}

UINT16 HexDigitsValue(const CHAR16 *digits) {
  UINT16 value = 0;
  for (UINTN i = 0; i < 4; ++i) {
    const CHAR16 c = digits[i];
    UINT16 nibble = 0;
    if (c >= u'0' && c <= u'9')
      nibble = static_cast<UINT16>(c - u'0');
    else if (c >= u'a' && c <= u'f')
      nibble = static_cast<UINT16>(c - u'a' + 10);
    else if (c >= u'A' && c <= u'F')
      nibble = static_cast<UINT16>(c - u'A' + 10);
    value = static_cast<UINT16>((value << 4) | nibble);
  }
  return value;
}

BOOT_OPTION_INFO *FindIn(BOOT_OPTION_INFO *records, UINTN count, UINT16 number) {
  for (UINTN i = 0; records != nullptr && i < count; ++i) {
    if (records[i].OptionNumber == number) return &records[i];
  }
  return nullptr;
}

// A copy of the description, which need not be aligned in the variable.
CHAR16 *CopyDescription(const LOAD_OPTION_VIEW &view) {
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((view.DescriptionChars + 1) * sizeof(CHAR16)));
  if (text == nullptr) return nullptr;
  for (UINTN i = 0; i < view.DescriptionChars; ++i) text[i] = ReadU16At(view.Description + 2 * i);
  return text;
}

VOID *CopyBytes(const UINT8 *bytes, UINTN size) {
  if (bytes == nullptr || size == 0) return nullptr;
  VOID *copy = EfiLibAllocatePool(size);
  if (copy != nullptr) std::memcpy(copy, bytes, size);
  return copy;
}

// The description with its trailing blanks removed and the size text behind it.
void AppendSizeText(BOOT_OPTION_INFO *record) {
  if (record->Description == nullptr) return;
  CHAR16 *size = GetStorageSizeText(record->FilePath, record->FilePathSize);
  if (size == nullptr) return;
  UINTN length = StrLen(record->Description);
  while (length > 0 && record->Description[length - 1] == u' ') --length;
  const UINTN sizeLength = StrLen(size);
  auto *joined = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((length + sizeLength + 1) * sizeof(CHAR16)));
  if (joined != nullptr) {
    std::memcpy(joined, record->Description, length * sizeof(CHAR16));
    std::memcpy(joined + length, size, sizeLength * sizeof(CHAR16));
    FreePoolAndNull(&record->Description);
    record->Description = joined;
  }
  FreePoolAndNull(&size);
}

enum class Kind { Boot, Driver };

// Reads one Boot#### or Driver#### variable into a new record. EFI_UNSUPPORTED only when the
// array cannot grow; a variable that cannot be read or is malformed is passed over.
EFI_STATUS ReadOption(Kind kind, const CHAR16 *name) {
  const UINTN prefix = kind == Kind::Boot ? 4 : 6;
  const UINT16 number = HexDigitsValue(name + prefix);
  BOOT_OPTION_INFO **records = kind == Kind::Boot ? &gBootOptions : &gDriverOptions;
  UINTN *count = kind == Kind::Boot ? &gBootOptionCount : &gDriverOptionCount;
  UINTN *capacity = kind == Kind::Boot ? &gBootCapacity : &gDriverCapacity;
  // Boot000a beside Boot000A, or one name under two GUIDs, is still one option.
  if (FindIn(*records, *count, number) != nullptr) return EFI_SUCCESS;

  UINTN size = 0;
  auto *bytes = static_cast<UINT8 *>(GetVariableAlloc(name, &gEfiGlobalVariableGuid, nullptr, &size));
  if (bytes == nullptr) return EFI_SUCCESS;
  LOAD_OPTION_VIEW view = {};
  // The OS writes these variables: an option that does not hold together is skipped.
  if (!ParseLoadOption(bytes, size, &view)) {
    DebugPrint(0, "Boot options: %s is malformed, skipped\n", name);
    FreePoolAndNull(&bytes);
    return EFI_SUCCESS;
  }
  if (*count == *capacity) {
    auto *grown = static_cast<BOOT_OPTION_INFO *>(ReallocateZeroPool(
        *records, *capacity * sizeof(BOOT_OPTION_INFO), (*capacity + kArrayGrowth) * sizeof(BOOT_OPTION_INFO)));
    if (grown == nullptr) {
      FreePoolAndNull(&bytes);
      return EFI_UNSUPPORTED;
    }
    *records = grown;
    *capacity += kArrayGrowth;
  }
  BOOT_OPTION_INFO &record = (*records)[*count];
  record = {};
  record.OptionNumber = number;
  record.Attributes = view.Attributes;
  record.Description = CopyDescription(view);
  record.FilePath = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(CopyBytes(view.FilePath, view.FilePathSize));
  record.FilePathSize = record.FilePath != nullptr ? view.FilePathSize : 0;
  record.OptionalData = static_cast<UINT8 *>(CopyBytes(view.OptionalData, view.OptionalDataSize));
  record.OptionalDataSize = record.OptionalData != nullptr ? view.OptionalDataSize : 0;
  ++*count;
  FreePoolAndNull(&bytes);
  if (kind == Kind::Boot) AppendSizeText(&record);
  return EFI_SUCCESS;
}

// Walks the variable store; EFI_UNSUPPORTED when an array could not grow.
EFI_STATUS WalkVariables(EFI_UNICODE_COLLATION_PROTOCOL *collation) {
  UINTN capacity = kFirstNameBuffer;
  auto *name = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(capacity));
  if (name == nullptr) return EFI_SUCCESS;
  EFI_GUID guid = {};
  EFI_STATUS result = EFI_SUCCESS;
  for (;;) {
    UINTN nameSize = capacity;
    const EFI_STATUS status = gRT->GetNextVariableName(&nameSize, name, &guid);
    if (status == EFI_BUFFER_TOO_SMALL) {
      auto *grown = static_cast<CHAR16 *>(ReallocateZeroPool(name, capacity, nameSize));
      if (grown == nullptr) break;
      name = grown;
      capacity = nameSize;
      continue;
    }
    // EFI_NOT_FOUND ends the walk; any other error ends it too rather than repeating.
    if (EFI_ERROR(status)) break;
    const UINTN length = StrLen(name);
    if (length == kBootNameChars || length == kDriverNameChars) {
      if (collation->MetaiMatch(collation, name, const_cast<CHAR16 *>(kBootPattern))) {
        result = ReadOption(Kind::Boot, name);
      } else if (collation->MetaiMatch(collation, name, const_cast<CHAR16 *>(kDriverPattern))) {
        result = ReadOption(Kind::Driver, name);
      }
      if (EFI_ERROR(result)) break;
    } else if (length == kKeyNameChars && collation->MetaiMatch(collation, name, const_cast<CHAR16 *>(kKeyPattern))) {
      AddKeyOption(name);
    }
  }
  FreePoolAndNull(&name);
  return result;
}

UINT16 FindDisabledMarker(const BOOT_OPTION_INFO *records, UINTN count) {
  UINT16 marker = kNoFreeNumber;
  for (UINTN i = 0; i < count;) {
    if (records[i].OptionNumber == marker) {
      --marker;
      i = 0;
    } else {
      ++i;
    }
  }
  return marker;
}

void TrimArray(BOOT_OPTION_INFO **records, UINTN count, UINTN *capacity) {
  if (*capacity <= count || *records == nullptr) return;
  if (count == 0) {
    FreePoolAndNull(records);
    *capacity = 0;
    return;
  }
  auto *trimmed = static_cast<BOOT_OPTION_INFO *>(
      ReallocateZeroPool(*records, count * sizeof(BOOT_OPTION_INFO), count * sizeof(BOOT_OPTION_INFO)));
  if (trimmed == nullptr) return;
  *records = trimmed;
  *capacity = count;
}

void TrimKeyOptionList() {
  if (gKeyOptionList.Capacity <= gKeyOptionList.Count) return;
  if (gKeyOptionList.Count == 0) {
    FreeKeyOptionList();
    return;
  }
  const UINTN bytes = gKeyOptionList.Count * sizeof(KEY_OPTION_ENTRY);
  auto *trimmed = static_cast<KEY_OPTION_ENTRY *>(ReallocateZeroPool(gKeyOptionList.Entries, bytes, bytes));
  if (trimmed == nullptr) return;
  gKeyOptionList.Entries = trimmed;
  gKeyOptionList.Capacity = gKeyOptionList.Count;
}

// The fast flow reads only the option the cached boot order starts with.
void ReadFirstCachedOption() {
  auto read = &GetVariableByIndex;
  if (read == nullptr) return;
  UINTN size = 0;
  auto *order = static_cast<UINT8 *>(read(kVarBootOrder, nullptr, nullptr, nullptr, &size));
  if (order == nullptr) return;
  if (size >= sizeof(UINT16)) {
    CHAR16 name[kBootNameChars + 1];
    SPrintUnbounded(name, u"Boot%04X", static_cast<UINT32>(ReadU16At(order)));
    ReadOption(Kind::Boot, name);
  }
  FreePoolAndNull(&order);
}

void WriteCount(const CHAR16 *name, const EFI_GUID *guid, UINT16 value) {
  gRT->SetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(guid), EFI_VARIABLE_BOOTSERVICE_ACCESS,
                   sizeof(value), &value);
}

void RefreshCached(UINT32 varIndex) {
  auto refresh = &RefreshCacheEntry;
  if (refresh != nullptr) refresh(varIndex);
}

bool Contains(const UINT16 *list, UINTN count, UINT16 value) {
  for (UINTN i = 0; i < count; ++i) {
    if (list[i] == value) return true;
  }
  return false;
}

// The new order of one kind: stored active numbers first (each once), then the other active
// records, then the inactive ones, hidden ones last. NULL when it cannot be allocated.
UINT16 *BuildOrder(bool isDriver, const UINT16 *stored, UINTN storedCount) {
  BOOT_OPTION_INFO *records = isDriver ? gDriverOptions : gBootOptions;
  const UINTN count = isDriver ? gDriverOptionCount : gBootOptionCount;
  auto *order = static_cast<UINT16 *>(EfiLibAllocateZeroPool((count + 1) * sizeof(UINT16)));
  if (order == nullptr) return nullptr;
  UINTN placed = 0;
  for (UINTN i = 0; i < storedCount && placed < count; ++i) {
    const UINT16 number = ReadU16At(reinterpret_cast<const UINT8 *>(stored + i));
    const BOOT_OPTION_INFO *record = FindIn(records, count, number);
    // A number named twice is placed once, so the order still fits one entry per option.
    if (record == nullptr || (record->Attributes & kLoadOptionActive) == 0 || Contains(order, placed, number)) continue;
    order[placed++] = number;
  }
  for (UINTN i = 0; i < count; ++i) {
    if ((records[i].Attributes & kLoadOptionActive) != 0 && !Contains(order, placed, records[i].OptionNumber)) {
      order[placed++] = records[i].OptionNumber;
    }
  }
  for (UINTN i = 0; i < count; ++i) {
    if ((records[i].Attributes & kLoadOptionActive) == 0 && !Contains(order, placed, records[i].OptionNumber)) {
      order[placed++] = records[i].OptionNumber;
    }
  }
  MoveHiddenOptionsLast(isDriver ? TRUE : FALSE, order, placed);
  return order;
}

EFI_STATUS WriteOrder(const CHAR16 *name, const UINT16 *order, UINTN count) {
  return gRT->SetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid), kOrderAttributes,
                          count * sizeof(UINT16), count > 0 ? const_cast<UINT16 *>(order) : nullptr);
}

// Opens the device's Block I/O; the whole disk's when the path leads to a partition.
EFI_BLOCK_IO_PROTOCOL *WholeDiskBlockIo(const UINT8 *path, UINTN pathSize) {
  const UINTN size = BoundedDevicePathSize(path, pathSize);
  if (size == 0) return nullptr;
  auto *copy = static_cast<UINT8 *>(CopyBytes(path, size));
  if (copy == nullptr) return nullptr;
  // Node boundaries of the first path, so that it can be cut one node at a time.
  UINTN ends[64];
  UINTN nodes = 0;
  ForEachDevicePathNode(copy, size, [&](const UINT8 *node, UINTN length) {
    if (nodes == sizeof(ends) / sizeof(ends[0])) return false;
    ends[nodes++] = static_cast<UINTN>(node - copy) + length;
    return true;
  });
  EFI_BLOCK_IO_PROTOCOL *result = nullptr;
  for (UINTN keep = nodes; keep > 0 && result == nullptr; --keep) {
    // The path cut after `keep` nodes, with an end node in place of the rest.
    UINT8 *end = copy + ends[keep - 1];
    end[0] = END_DEVICE_PATH_TYPE;
    end[1] = END_ENTIRE_DEVICE_PATH_SUBTYPE;
    end[2] = kDevicePathNodeHeader;
    end[3] = 0;
    auto *remaining = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(copy);
    EFI_HANDLE handle = nullptr;
    if (EFI_ERROR(gBS->LocateDevicePath(const_cast<EFI_GUID *>(&gEfiBlockIoProtocolGuid), &remaining, &handle))) {
      continue;
    }
    EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handle, const_cast<EFI_GUID *>(&gEfiBlockIoProtocolGuid),
                                      reinterpret_cast<VOID **>(&blockIo))) ||
        blockIo == nullptr || blockIo->Media == nullptr) {
      continue;
    }
    if (!blockIo->Media->LogicalPartition) result = blockIo;
  }
  FreePoolAndNull(&copy);
  return result;
}

bool LeadsToStorage(const UINT8 *node) {
  const UINT8 type = node[0] & 0x7F;
  const UINT8 subType = node[1];
  if (type == MESSAGING_DEVICE_PATH) {
    return subType == MSG_ATAPI_DP || subType == MSG_USB_DP || subType == MSG_SATA_DP ||
           subType == MSG_NVME_NAMESPACE_DP;
  }
  return type == BBS_DEVICE_PATH && subType == kLegacyDeviceNodeSubType;
}

}  // namespace

void FreeBootOptions() {
  FreeArray(&gBootOptions, &gBootOptionCount, &gBootCapacity);
  FreeArray(&gDriverOptions, &gDriverOptionCount, &gDriverCapacity);
}

EFI_STATUS EnumerateBootOptions() {
  gBootDisabledMarker = kNoFreeNumber;
  gDriverDisabledMarker = kNoFreeNumber;
  EFI_UNICODE_COLLATION_PROTOCOL *collation = nullptr;
  const EFI_STATUS located = LocateUnicodeCollation(&collation);
  if (EFI_ERROR(located) || collation == nullptr) return EFI_ERROR(located) ? located : EFI_NOT_FOUND;
  FreeBootOptions();
  FreeKeyOptionList();

  EFI_STATUS status = EFI_SUCCESS;
  const bool fastFlow = ReadBootFlowVariable() == kBootFlowFast;
  if (fastFlow) {
    ReadFirstCachedOption();
  } else {
    status = WalkVariables(collation);
  }
  gBootDisabledMarker = FindDisabledMarker(gBootOptions, gBootOptionCount);
  gDriverDisabledMarker = FindDisabledMarker(gDriverOptions, gDriverOptionCount);
  TrimArray(&gBootOptions, gBootOptionCount, &gBootCapacity);
  TrimArray(&gDriverOptions, gDriverOptionCount, &gDriverCapacity);
  TrimKeyOptionList();
  if (EFI_ERROR(status)) return status;
  if (fastFlow) return EFI_SUCCESS;
  RebuildBootOrder();
  RebuildDriverOrder();
  return EFI_SUCCESS;
}

BOOT_OPTION_INFO *FindBootOption(UINT16 number) {
  return FindIn(gBootOptions, gBootOptionCount, number);
}

BOOT_OPTION_INFO *FindDriverOption(UINT16 number) {
  return FindIn(gDriverOptions, gDriverOptionCount, number);
}

bool IsBbsBootOption(const BOOT_OPTION_INFO *option) {
  return option != nullptr &&
         ReadBbsDeviceType(reinterpret_cast<const UINT8 *>(option->FilePath), option->FilePathSize, nullptr);
}

UINT16 BbsDeviceTypeOf(const BOOT_OPTION_INFO *option) {
  UINT16 type = 0;
  if (option == nullptr ||
      !ReadBbsDeviceType(reinterpret_cast<const UINT8 *>(option->FilePath), option->FilePathSize, &type)) {
    return 0;
  }
  return type;
}

const CHAR16 *GetBootOptionName(BOOT_OPTION_INFO *option) {
  if (option == nullptr) return nullptr;
  if (IsBbsBootOption(option)) return GetLegacyGroupName(option);
  return option->Description;
}

UINT16 CountBootMenuItems() {
  UINTN items = 0;
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    items += IsBbsBootOption(&gBootOptions[i]) ? gBootOptions[i].LegacyDeviceCount : 1;
  }
  return static_cast<UINT16>(items);
}

BOOT_OPTION_INFO *FindBootMenuItem(UINT16 index, UINT16 *deviceIndex) {
  UINTN first = 0;
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    BOOT_OPTION_INFO *option = &gBootOptions[i];
    const UINTN covers = IsBbsBootOption(option) ? option->LegacyDeviceCount : 1;
    if (index < first + covers) {
      if (deviceIndex != nullptr) *deviceIndex = static_cast<UINT16>(index - first);
      return option;
    }
    first += covers;
  }
  return nullptr;
}

const CHAR16 *GetBootMenuItemName(UINT16 index, UINT8, BOOLEAN inBootOrder) {
  if (gBootOptionCount == 0) return nullptr;
  auto *walk = static_cast<UINT16 *>(EfiLibAllocateZeroPool(gBootOptionCount * sizeof(UINT16)));
  if (walk == nullptr) return nullptr;
  UINTN walkCount = 0;
  if (!inBootOrder) {
    for (UINTN i = 0; i < gBootOptionCount; ++i) walk[walkCount++] = gBootOptions[i].OptionNumber;
  } else {
    auto read = &GetVariableByIndex;
    UINTN size = 0;
    auto *cached =
        read != nullptr ? static_cast<UINT8 *>(read(kVarBootOrder, nullptr, nullptr, nullptr, &size)) : nullptr;
    const UINTN cachedCount = size / sizeof(UINT16);
    for (UINTN i = 0; cached != nullptr && i < cachedCount && walkCount < gBootOptionCount; ++i) {
      const UINT16 number = ReadU16At(cached + 2 * i);
      if (number == gBootDisabledMarker) {
        // The options missing from the order stand where the marker and the entries after it were.
        for (UINTN r = 0; r < gBootOptionCount && walkCount < gBootOptionCount; ++r) {
          bool listed = false;
          for (UINTN j = 0; j < i && !listed; ++j) listed = ReadU16At(cached + 2 * j) == gBootOptions[r].OptionNumber;
          if (!listed) walk[walkCount++] = gBootOptions[r].OptionNumber;
        }
        break;
      }
      walk[walkCount++] = number;
    }
    FreePoolAndNull(&cached);
  }
  const CHAR16 *name = nullptr;
  UINTN first = 0;
  for (UINTN i = 0; i < walkCount; ++i) {
    BOOT_OPTION_INFO *option = FindBootOption(walk[i]);
    if (option == nullptr) break;
    const bool bbs = IsBbsBootOption(option);
    const UINTN covers = bbs ? option->LegacyDeviceCount : 1;
    if (index < first + covers) {
      if ((option->Attributes & kLoadOptionHidden) == 0) {
        name = bbs ? (option->LegacyDevices != nullptr ? option->LegacyDevices[index - first].Name : nullptr)
                   : option->Description;
      }
      break;
    }
    first += covers;
  }
  FreePoolAndNull(&walk);
  return name;
}

void MoveHiddenOptionsLast(BOOLEAN isDriver, UINT16 *order, UINTN count) {
  auto hidden = [isDriver](UINT16 number) {
    const BOOT_OPTION_INFO *option = isDriver ? FindDriverOption(number) : FindBootOption(number);
    return option != nullptr && (option->Attributes & kLoadOptionHidden) != 0;
  };
  for (UINTN i = 0; order != nullptr && i + 1 < count; ++i) {
    if (!hidden(order[i])) continue;
    for (UINTN j = i + 1; j < count; ++j) {
      if (!hidden(order[j])) {
        const UINT16 swap = order[i];
        order[i] = order[j];
        order[j] = swap;
        break;
      }
    }
  }
}

void RebuildBootOrder() {
  UINTN size = 0;
  auto *stored = static_cast<UINT16 *>(GetVariableAlloc(u"BootOrder", &gEfiGlobalVariableGuid, nullptr, &size));
  UINT16 *order = BuildOrder(false, stored, stored != nullptr ? size / sizeof(UINT16) : 0);
  FreePoolAndNull(&stored);
  if (order != nullptr) {
    WriteOrder(u"BootOrder", order, gBootOptionCount);
    FreePoolAndNull(&order);
  }
  RebuildLegacyGroups();
  RefreshCached(kVarBootOrder);
  RefreshCached(kVarLegacyDevOrder);
  WriteCount(u"BootManager", &gBootManagerVariableGuid, static_cast<UINT16>(gBootOptionCount));
  WriteCount(u"BootNowCount", &gBootNowCountVariableGuid, CountBootMenuItems());
}

void RebuildDriverOrder() {
  UINTN size = 0;
  auto *stored = static_cast<UINT16 *>(GetVariableAlloc(u"DriverOrder", &gEfiGlobalVariableGuid, nullptr, &size));
  UINT16 *order = BuildOrder(true, stored, stored != nullptr ? size / sizeof(UINT16) : 0);
  FreePoolAndNull(&stored);
  if (order != nullptr) {
    WriteOrder(u"DriverOrder", order, gDriverOptionCount);
    FreePoolAndNull(&order);
  }
  WriteCount(u"DriverManager", &gDriverManagerVariableGuid, static_cast<UINT16>(gDriverOptionCount));
  RefreshCached(kVarDriverOrder);
}

CHAR16 *GetStorageSizeText(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN pathSize) {
  const auto *bytes = reinterpret_cast<const UINT8 *>(path);
  bool storage = false;
  ForEachDevicePathNode(bytes, pathSize, [&](const UINT8 *node, UINTN) {
    storage = LeadsToStorage(node);
    return !storage;
  });
  if (!storage) return nullptr;
  // Every storage node leads to the same try of the whole path, so one try decides.
  const EFI_BLOCK_IO_PROTOCOL *blockIo = WholeDiskBlockIo(bytes, pathSize);
  if (blockIo == nullptr || !blockIo->Media->MediaPresent || blockIo->Media->BlockSize == kUnreadableBlockSize) {
    return nullptr;
  }
  const UINT64 megabytes = (blockIo->Media->LastBlock + 1) * blockIo->Media->BlockSize / (1ULL << 20);
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(kSizeTextChars * sizeof(CHAR16)));
  if (text == nullptr) return nullptr;
  SPrint(text, kSizeTextChars, u" (%ldMB) ", megabytes);
  return text;
}
