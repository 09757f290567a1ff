#include "engine/forms/cache/variable_cache.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/language_list_calls.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/engine_globals.h"
#include "engine/forms/cache/order_values.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/save/save.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "engine/forms/storage/storage.h"
#include "engine/forms/storage/variable_record.h"
#include "engine/forms/text_page.h"
#include "hooks.h"
#include "runtime/services.h"
#include "uefi/legacy_bios.h"

VARIABLE_CACHE_ENTRY *gVariableCache = nullptr;
VARIABLE_CACHE_ENTRY *gStdDefaultsCache = nullptr;
VARIABLE_CACHE_ENTRY *gMfgDefaultsCache = nullptr;
VARIABLE_CACHE_ENTRY *gSetupEntryCache = nullptr;
VARIABLE_CACHE_ENTRY *gNvramSnapshot = nullptr;
UINT8 *gSavedLanguage = nullptr;
UINTN gSavedLanguageSize = 0;

namespace {

// Kept in front of every cache array; 16 bytes, so the entries stay 8-byte aligned.
struct CacheHeader {
  UINT64 Count;
  UINT64 Reserved;
};
static_assert(sizeof(CacheHeader) == 16);

CacheHeader *HeaderOf(const VARIABLE_CACHE_ENTRY *cache) {
  return reinterpret_cast<CacheHeader *>(const_cast<VARIABLE_CACHE_ENTRY *>(cache)) - 1;
}

// Writes into these indices change nothing the user set: the counts, selectors and fillers the boot pages and
// special actions keep. They neither run HOOK_VARIABLE_CHANGED nor mark setup modified.
bool IsBookkeepingVariable(UINT32 index) {
  switch (index) {
    case 4:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 17:
    case 18:
    case 19:
    case 20:
    case 22:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
      return true;
    default:
      return false;
  }
}

bool TakeCopy(VARIABLE_CACHE_ENTRY *entry, const UINT8 *bytes, UINTN size) {
  auto *copy = static_cast<UINT8 *>(EfiLibAllocateZeroPool(size));
  if (copy == nullptr) return false;
  if (bytes != nullptr) std::memcpy(copy, bytes, size);
  ClearCacheEntry(entry);
  entry->Buffer = copy;
  entry->Size = size;
  return true;
}

// The one variable the engine reads with its attributes and its size, into a cache entry; empty when absent.
void TakeVariable(VARIABLE_CACHE_ENTRY *entry, const CHAR16 *name, const EFI_GUID &guid) {
  if (entry == nullptr) return;
  UINTN size = 0;
  VOID *data = GetVariableAlloc(name, &guid, nullptr, &size);
  if (data == nullptr) return;
  ClearCacheEntry(entry);
  entry->Buffer = static_cast<UINT8 *>(data);
  entry->Size = size;
}

// --- Cached order forms ------------------------------------------------------------------------------------

void MarkDisabledOptions(VARIABLE_CACHE_ENTRY *entry, BOOT_OPTION_INFO *(*find)(UINT16), UINT16 marker) {
  if (entry == nullptr || entry->Buffer == nullptr) return;
  for (UINTN at = 0; at + sizeof(UINT16) <= entry->Size; at += sizeof(UINT16)) {
    const BOOT_OPTION_INFO *option = find(LoadU16(entry->Buffer + at));
    if (option == nullptr) continue;
    if ((option->Attributes & (kLoadOptionActive | kLoadOptionHidden)) == 0) StoreU16(entry->Buffer + at, marker);
  }
}

// Stored, a disabled legacy device is its BBS index with the high byte set; cached it is the boot marker.
void MarkDisabledLegacyDevices(VARIABLE_CACHE_ENTRY *entry) {
  if (entry == nullptr || entry->Buffer == nullptr) return;
  ForEachLegacyGroup(entry->Buffer, entry->Size, [](const UINT8 *group, UINTN entries) {
    for (UINTN i = 0; i < entries; ++i) {
      auto *device = const_cast<UINT8 *>(group) + kLegacyGroupHeaderSize + i * sizeof(UINT16);
      if ((LoadU16(device) & kLegacyDeviceDisabledBits) != 0) StoreU16(device, gBootDisabledMarker);
    }
    return true;
  });
}

// --- Snapshot ----------------------------------------------------------------------------------------------

EFI_STATUS ReadSnapshotFromStorage() {
  FreeNvramSnapshot();
  const UINT32 count = GetVariableCount();
  VARIABLE_CACHE_ENTRY *snapshot = AllocateVariableCache(count);
  if (snapshot == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINT32 index = 0; index < count; ++index) {
    snapshot[index].Buffer = static_cast<UINT8 *>(GetVariableFromStorage(index, &snapshot[index].Size));
  }
  gNvramSnapshot = snapshot;
  return EFI_SUCCESS;
}

bool SnapshotIsCurrent() {
  return gNvramSnapshot != nullptr && VariableCacheCount(gNvramSnapshot) == GetVariableCount() &&
         gPostStatus > POST_STATUS_SETUP;
}

// --- Default images ----------------------------------------------------------------------------------------

void ApplyDefaultsImage(const CHAR16 *name, VARIABLE_CACHE_ENTRY *cache) {
  UINT32 attributes = kDefaultVariableAttributes;
  UINTN size = 0;
  auto *image = static_cast<UINT8 *>(GetVariableAlloc(name, &gDefaultsImageGuid, &attributes, &size));
  if (image == nullptr) return;
  if (size != 0) {
    NVAR_STORE store{};
    store.Base = image;
    store.Size = size;
    NvarInitStore(&store, 0, 1, 0);
    const UINT32 count = VariableCacheCount(cache);
    for (UINT32 index = 0; index < count; ++index) ApplyDefaultsImageEntry(index, &store, &cache[index]);
  }
  FreePoolAndNull(&image);
}

// The control's default blocks into the two default caches, and the standard one into the working cache too.
void WriteControlDefaults(CONTROL_INFO *control, bool intoWorkingCache) {
  const UINT32 varIndex = control->VarIndex;
  const UINT16 width = control->DataWidth;
  if (varIndex == kVarLanguage || varIndex == kVarBootOrder || varIndex == kVarLegacyDevOrder) return;
  if (width == 0 || control->QuestionOpcode == nullptr) return;
  const UINT16 offset = GetIfrStorageOffset(control->QuestionOpcode, control);
  // A question without storage (the clock's date and time) has offset 0xFFFF; a default there would grow its
  // variable to 64 KiB, past what a variable may hold.
  if (offset == kNoStorageOffset) return;
  CopyCacheBytes(kCacheWrite, gMfgDefaultsCache, varIndex, offset, width, ControlMfgDefault(control));
  CopyCacheBytes(kCacheWrite, gStdDefaultsCache, varIndex, offset, width, ControlStdDefault(control));
  if (intoWorkingCache) {
    CopyCacheBytes(kCacheWrite, gVariableCache, varIndex, offset, width, ControlStdDefault(control));
  }
}

// Every control of a page record, in order.
template <typename F>
void ForEachPageControl(const PAGE_INFO *page, F &&visit) {
  const UINT32 count = page->ControlCount;
  const auto *offsets = reinterpret_cast<const UINT8 *>(page) + offsetof(PAGE_INFO, ControlOffset);
  for (UINT32 i = 0; i < count; ++i) {
    UINT32 offset;
    std::memcpy(&offset, offsets + i * sizeof(UINT32), sizeof(offset));
    CONTROL_INFO *control = ControlAtOffset(offset);
    if (control != nullptr) visit(control);
  }
}

bool IsUsbFirstDevice(const UINT8 *group, const BBS_TABLE *table, UINT16 tableCount) {
  const UINT8 bbsIndex = group[kLegacyGroupHeaderSize];
  if (bbsIndex >= tableCount) return false;
  return IsUsbDeviceHandle(BbsEntryHandle(table[bbsIndex]));
}

}  // namespace

// --- Caches ------------------------------------------------------------------------------------------------

VARIABLE_CACHE_ENTRY *AllocateVariableCache(UINT32 Count) {
  auto *header = static_cast<CacheHeader *>(
      EfiLibAllocateZeroPool(sizeof(CacheHeader) + static_cast<UINTN>(Count) * sizeof(VARIABLE_CACHE_ENTRY)));
  if (header == nullptr) return nullptr;
  header->Count = Count;
  return reinterpret_cast<VARIABLE_CACHE_ENTRY *>(header + 1);
}

UINT32 VariableCacheCount(const VARIABLE_CACHE_ENTRY *Cache) {
  return Cache != nullptr ? static_cast<UINT32>(HeaderOf(Cache)->Count) : 0;
}

VARIABLE_CACHE_ENTRY *VariableCacheEntry(VARIABLE_CACHE_ENTRY *Cache, UINT32 VarIndex) {
  return VarIndex < VariableCacheCount(Cache) ? &Cache[VarIndex] : nullptr;
}

VARIABLE_CACHE_ENTRY *GrowVariableCache(VARIABLE_CACHE_ENTRY *Cache, UINT32 Count) {
  VARIABLE_CACHE_ENTRY *grown = AllocateVariableCache(Count);
  if (grown == nullptr) return nullptr;
  const UINT32 old = VariableCacheCount(Cache);
  for (UINT32 i = 0; i < old; ++i) {
    if (i < Count) {
      grown[i] = Cache[i];
    } else {
      ClearCacheEntry(&Cache[i]);
    }
  }
  if (Cache != nullptr) {
    CacheHeader *header = HeaderOf(Cache);
    FreePoolAndNull(&header);
  }
  return grown;
}

VARIABLE_CACHE_ENTRY *CopyVariableCache(const VARIABLE_CACHE_ENTRY *Source) {
  const UINT32 count = VariableCacheCount(Source);
  VARIABLE_CACHE_ENTRY *copy = AllocateVariableCache(count);
  if (copy == nullptr) return nullptr;
  for (UINT32 i = 0; i < count; ++i) {
    if (Source[i].Size == 0) continue;
    if (!TakeCopy(&copy[i], Source[i].Buffer, Source[i].Size)) {
      FreeVariableCache(&copy);
      return nullptr;
    }
  }
  return copy;
}

void ClearCacheEntry(VARIABLE_CACHE_ENTRY *Entry) {
  if (Entry == nullptr) return;
  FreePoolAndNull(&Entry->Buffer);
  Entry->Size = 0;
}

void FreeVariableCache(VARIABLE_CACHE_ENTRY **Cache) {
  if (Cache == nullptr || *Cache == nullptr) return;
  const UINT32 count = VariableCacheCount(*Cache);
  for (UINT32 i = 0; i < count; ++i) ClearCacheEntry(&(*Cache)[i]);
  CacheHeader *header = HeaderOf(*Cache);
  FreePoolAndNull(&header);
  *Cache = nullptr;
}

void ReleaseVariableCaches() {
  FreeVariableCache(&gVariableCache);
  FreeVariableCache(&gStdDefaultsCache);
  FreeVariableCache(&gMfgDefaultsCache);
  FreeVariableCache(&gSetupEntryCache);
  FreeNvramSnapshot();
  FreePoolAndNull(&gSavedLanguage);
  gSavedLanguageSize = 0;
}

// --- Building ----------------------------------------------------------------------------------------------

void FreeNvramSnapshot() {
  FreeVariableCache(&gNvramSnapshot);
}

EFI_STATUS ReadNvramSnapshot(VARIABLE_CACHE_ENTRY **Copy) {
  if (Copy == nullptr) return EFI_INVALID_PARAMETER;
  if (!SnapshotIsCurrent()) {
    const EFI_STATUS status = ReadSnapshotFromStorage();
    if (EFI_ERROR(status)) return status;
  }
  const UINT32 count = VariableCacheCount(gNvramSnapshot);
  VARIABLE_CACHE_ENTRY *copy = AllocateVariableCache(count);
  if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
  // The copy becomes the caller's only at the end: while the working cache is built from it, the value of
  // variable 18 below comes from the defaults, not from the copy itself.
  for (UINT32 index = 0; index < count; ++index) {
    const VARIABLE_CACHE_ENTRY &stored = gNvramSnapshot[index];
    if (stored.Size == 0) continue;
    if (!TakeCopy(&copy[index], stored.Buffer, stored.Size)) {
      *Copy = copy;  // the entries made so far stay with the caller
      return EFI_OUT_OF_RESOURCES;
    }
    // The count of run-time formsets is the engine's own: its cached value (or default) wins over storage.
    if (index == kVarDynamicPageCount && stored.Size >= sizeof(UINT16) &&
        (gVariableCache != nullptr || gStdDefaultsCache != nullptr)) {
      UINT8 current[sizeof(UINT16)];
      if (!EFI_ERROR(GetCachedValue(index, 0, sizeof(current), current))) {
        std::memcpy(copy[index].Buffer, current, sizeof(current));
      }
    }
  }
  *Copy = copy;
  return EFI_SUCCESS;
}

EFI_STATUS BuildVariableCache(VARIABLE_CACHE_ENTRY **Cache, VARIABLE_CACHE_ENTRY *Fallback) {
  if (Cache == nullptr) return EFI_INVALID_PARAMETER;
  if (*Cache != nullptr) {
    FreeNvramSnapshot();
    FreeVariableCache(Cache);
  }
  if (GetVariableCount() == 0) return EFI_NOT_READY;
  EFI_STATUS status = ReadNvramSnapshot(Cache);
  if (EFI_ERROR(status)) return status;

  VARIABLE_CACHE_ENTRY *cache = *Cache;
  const UINT32 count = VariableCacheCount(cache);
  for (UINT32 index = 0; index < count; ++index) {
    const VARIABLE_CACHE_ENTRY *fallback = VariableCacheEntry(Fallback, index);
    if (cache[index].Buffer != nullptr || fallback == nullptr || fallback->Size == 0) continue;
    if (!TakeCopy(&cache[index], fallback->Buffer, fallback->Size)) status = EFI_OUT_OF_RESOURCES;
  }

  if (gBootOptions != nullptr) {
    MarkDisabledOptions(VariableCacheEntry(cache, kVarBootOrder), FindBootOption, gBootDisabledMarker);
  }
  if (gDriverOptions != nullptr) {
    MarkDisabledOptions(VariableCacheEntry(cache, kVarDriverOrder), FindDriverOption, gDriverDisabledMarker);
  }
  MarkDisabledLegacyDevices(VariableCacheEntry(cache, kVarLegacyDevOrder));
  return status;
}

EFI_STATUS BuildDefaultCaches() {
  FreeVariableCache(&gStdDefaultsCache);
  FreeVariableCache(&gMfgDefaultsCache);
  const UINT32 count = GetVariableCount();
  gStdDefaultsCache = AllocateVariableCache(count);
  gMfgDefaultsCache = AllocateVariableCache(count);
  if (gStdDefaultsCache == nullptr || gMfgDefaultsCache == nullptr) {
    FreeVariableCache(&gStdDefaultsCache);
    FreeVariableCache(&gMfgDefaultsCache);
    return EFI_OUT_OF_RESOURCES;
  }

  // By priority a default is the image's value, else the control's default block, else the stored value.
  for (UINT32 index = 0; index < count; ++index) {
    VARIABLE_CACHE_ENTRY &standard = gStdDefaultsCache[index];
    standard.Buffer = static_cast<UINT8 *>(GetVariableFromStorage(index, &standard.Size));
    if (standard.Size != 0) TakeCopy(&gMfgDefaultsCache[index], standard.Buffer, standard.Size);
  }
  const UINT32 pages = GetPageCount();
  for (UINT32 pageIndex = 0; pageIndex < pages; ++pageIndex) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(pageIndex, &page)) || !PageHasFormSet(page)) continue;
    ForEachPageControl(page, [](CONTROL_INFO *control) { WriteControlDefaults(control, false); });
  }
  ApplyDefaultsImage(kStdDefaultsName, gStdDefaultsCache);
  ApplyDefaultsImage(kMfgDefaultsName, gMfgDefaultsCache);
  return EFI_SUCCESS;
}

void ApplyDefaultsImageEntry(UINT32 VarIndex, NVAR_STORE *Store, VARIABLE_CACHE_ENTRY *Entry) {
  const VARIABLE_INFO *record = GetVariableInfo(VarIndex);
  if (record == nullptr || Entry == nullptr || Store == nullptr) return;
  VariableName name(record);
  const EFI_GUID guid = RecordGuid(record);
  UINTN size = 0;
  if (NvarGetVariable(name.Text(), &guid, nullptr, &size, nullptr, Store) != EFI_BUFFER_TOO_SMALL) return;
  auto *value = static_cast<UINT8 *>(EfiLibAllocateZeroPool(size));
  if (value == nullptr) return;
  if (EFI_ERROR(NvarGetVariable(name.Text(), &guid, nullptr, &size, value, Store)) || size == 0) {
    FreePoolAndNull(&value);
    return;
  }
  // Defaults never carry passwords: whatever the image holds in the two password records is replaced by the
  // entry's bytes there (no password where the entry has none).
  if (VarIndex == kVarPasswords) {
    const UINTN records = size < kPasswordRecordsSize ? size : kPasswordRecordsSize;
    for (UINTN i = 0; i < records; ++i) value[i] = (Entry->Buffer != nullptr && i < Entry->Size) ? Entry->Buffer[i] : 0;
  }
  if (Entry->Size >= size && Entry->Buffer != nullptr) {
    std::memcpy(Entry->Buffer, value, size);
    FreePoolAndNull(&value);
    return;
  }
  ClearCacheEntry(Entry);
  Entry->Buffer = value;
  Entry->Size = size;
}

EFI_STATUS LoadDefaultCaches() {
  EFI_STATUS status = BuildDefaultCaches();
  if (EFI_ERROR(status)) return status;
  for (UINT32 index : {kVarBootOrder, kVarLegacyDevOrder, kVarDriverOrder}) {
    ClearCacheEntry(VariableCacheEntry(gStdDefaultsCache, index));
    ClearCacheEntry(VariableCacheEntry(gMfgDefaultsCache, index));
  }
  FreePoolAndNull(&gSavedLanguage);
  gSavedLanguage = static_cast<UINT8 *>(GetVariableFromStorage(kVarLanguage, &gSavedLanguageSize));

  TakeVariable(VariableCacheEntry(gStdDefaultsCache, kVarBootOrder), u"DefaultBootOrder", gDefaultBootOrderGuid);
  TakeVariable(VariableCacheEntry(gStdDefaultsCache, kVarDriverOrder), u"DefaultDriverOrder", gDefaultDriverOrderGuid);
  VARIABLE_CACHE_ENTRY *legacy = VariableCacheEntry(gStdDefaultsCache, kVarLegacyDevOrder);
  UINTN size = 0;
  VOID *stored = GetVariableAlloc(u"DefaultLegacyDevOrder", &gDefaultLegacyDevOrderGuid, nullptr, &size);
  if (legacy != nullptr && stored != nullptr) {
    legacy->Buffer = static_cast<UINT8 *>(AlignDefaultLegacyDevOrder(stored, size));
    legacy->Size = legacy->Buffer != nullptr ? size : 0;
  }
  FreePoolAndNull(&stored);
  RunHook(HOOK_DEFAULT_BOOT_ORDER, HookEmpty);
  RememberOptionsAtSetupStart();
  return EFI_SUCCESS;
}

BOOLEAN IsUsbDeviceHandle(EFI_HANDLE Handle) {
  if (Handle == nullptr) return FALSE;
  EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&path))) ||
      path == nullptr) {
    return FALSE;
  }
  return DevicePathHasUsbNode(path) ? TRUE : FALSE;
}

VOID *AlignDefaultLegacyDevOrder(VOID *Default, UINTN Size) {
  if (Default == nullptr || Size == 0) return nullptr;
  EFI_LEGACY_BIOS_PROTOCOL *legacyBios = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiLegacyBiosProtocolGuid, nullptr, reinterpret_cast<VOID **>(&legacyBios)))) {
    return nullptr;
  }
  UINT16 hddCount = 0;
  HDD_INFO *hddInfo = nullptr;
  UINT16 bbsCount = 0;
  BBS_TABLE *bbsTable = nullptr;
  if (EFI_ERROR(legacyBios->GetBbsInfo(legacyBios, &hddCount, &hddInfo, &bbsCount, &bbsTable))) return nullptr;

  UINTN storedSize = 0;
  auto *stored =
      static_cast<UINT8 *>(GetVariableAlloc(kLegacyDevOrderName, &gLegacyDevOrderGuid, nullptr, &storedSize));
  if (stored == nullptr || storedSize != Size) {
    FreePoolAndNull(&stored);
    return nullptr;
  }
  auto *result = static_cast<UINT8 *>(EfiLibAllocateZeroPool(Size));
  const auto *defaults = static_cast<const UINT8 *>(Default);
  UINTN used = 0;
  bool ok = result != nullptr;
  // For each stored group, in order, the first default group of the same device type (for hard disks, of the same
  // kind of first device, USB or not) is appended. A stored group without a default adds nothing, and the rest of
  // the result stays zero, as the save leaves the tail of its images.
  ForEachLegacyGroup(stored, storedSize, [&](const UINT8 *group, UINTN) {
    if (!ok) return false;
    const UINT32 type = LoadU32(group);
    const UINT8 *match = nullptr;
    const LegacyWalk walk = ForEachLegacyGroup(defaults, Size, [&](const UINT8 *candidate, UINTN) {
      if (LoadU32(candidate) != type) return true;
      if (type == kBbsTypeHardDisk &&
          IsUsbFirstDevice(candidate, bbsTable, bbsCount) != IsUsbFirstDevice(group, bbsTable, bbsCount)) {
        return true;
      }
      match = candidate;
      return false;
    });
    if (match == nullptr) {
      ok = ok && walk != LegacyWalk::Broken;  // a default group that does not fit its list spoils the default
      return ok;
    }
    const UINTN length = LegacyGroupSize(match);
    if (used + length > Size) return true;
    std::memcpy(result + used, match, length);
    used += length;
    return true;
  });
  FreePoolAndNull(&stored);
  if (!ok) FreePoolAndNull(&result);
  return result;
}

EFI_STATUS ApplyPageDefaults(PAGE_INFO *Page, UINT32 FirstNewVariable) {
  if (Page == nullptr) return EFI_SUCCESS;
  ForEachPageControl(Page, [FirstNewVariable](CONTROL_INFO *control) {
    WriteControlDefaults(control, control->VarIndex >= FirstNewVariable);
  });
  return EFI_SUCCESS;
}

EFI_STATUS PrepareSetupVariables() {
  EFI_STATUS status = MergeHiiFormSets();
  if (!EFI_ERROR(status)) {
    InvokeAllControlCallbacks(kCallbackFormOpen);
    status = LoadDefaultCaches();
  }
  if (!EFI_ERROR(status)) status = BuildVariableCache(&gVariableCache, gStdDefaultsCache);
  if (!EFI_ERROR(status)) {
    InvokeAllControlCallbacks(kCallbackRetrieve);
    UINTN storedSize = 0;
    VOID *stored = GetVariableFromStorage(kVarPasswords, &storedSize);
    FreePoolAndNull(&stored);
    if (storedSize < kPasswordVariableSize) {
      // A short password variable is widened once, so that every reader finds the 81-byte layout.
      UINT8 widened[kPasswordVariableSize] = {};
      const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, kVarPasswords);
      if (entry != nullptr && entry->Buffer != nullptr) {
        std::memcpy(widened, entry->Buffer, entry->Size < sizeof(widened) ? entry->Size : sizeof(widened));
      }
      SetVariableToStorage(kVarPasswords, widened, sizeof(widened));
      ReloadCacheEntry(VariableCacheEntry(gStdDefaultsCache, kVarPasswords), kVarPasswords);
      ReloadCacheEntry(VariableCacheEntry(gMfgDefaultsCache, kVarPasswords), kVarPasswords);
      status = EFI_SUCCESS;
    }
  }
  FreeNvramSnapshot();
  return status;
}

// --- Access ------------------------------------------------------------------------------------------------

EFI_STATUS CopyCacheBytes(UINTN Mode, VARIABLE_CACHE_ENTRY *Cache, UINT32 VarIndex, UINT32 Offset, UINTN Width,
                          VOID *Buffer) {
  if (Buffer == nullptr || Width == 0) return EFI_INVALID_PARAMETER;
  const bool write = Mode == kCacheWrite;
  auto *bytes = static_cast<UINT8 *>(Buffer);
  if (!write) std::memset(bytes, 0, Width);
  VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(Cache, VarIndex);
  if (entry == nullptr || Width > kMaxCachedVariableSize || Offset > kMaxCachedVariableSize - Width) {
    return EFI_INVALID_PARAMETER;
  }
  const UINTN end = Offset + Width;

  if (write && entry->Buffer == nullptr) {
    entry->Buffer = static_cast<UINT8 *>(EfiLibAllocateZeroPool(end));
    if (entry->Buffer == nullptr) return EFI_INVALID_PARAMETER;
    entry->Size = end;
  }
  if (entry->Size == 0) {
    UINTN size = 0;
    auto *stored = static_cast<UINT8 *>(GetVariableFromStorage(VarIndex, &size));
    if (stored == nullptr) return EFI_INVALID_PARAMETER;
    ClearCacheEntry(entry);
    entry->Buffer = stored;
    entry->Size = size;
  }
  if (write && entry->Size < end) {
    auto *grown = static_cast<UINT8 *>(ReallocateZeroPool(entry->Buffer, entry->Size, end));
    if (grown == nullptr) return EFI_INVALID_PARAMETER;
    entry->Buffer = grown;
    entry->Size = end;
  }
  if (write) {
    std::memcpy(entry->Buffer + Offset, bytes, Width);
  } else if (Offset < entry->Size) {
    const UINTN available = entry->Size - Offset;
    std::memcpy(bytes, entry->Buffer + Offset, available < Width ? available : Width);
  }
  return EFI_SUCCESS;
}

namespace {

// The engine's language list, a weak neighbour: a build without the engine's boot support has none,
// and the language is then stored as the bytes the question gives.
const LANGUAGE_INFO *LanguageList(UINTN *count) {
  *count = 0;
  return &GetLanguageList != nullptr ? GetLanguageList(count) : nullptr;
}

}  // namespace

EFI_STATUS GetCachedValue(UINT32 VarIndex, UINT32 Offset, UINTN Width, VOID *Buffer, BOOLEAN UseDefaults) {
  VARIABLE_CACHE_ENTRY *cache = (UseDefaults || gVariableCache == nullptr) ? gStdDefaultsCache : gVariableCache;
  const EFI_STATUS status = CopyCacheBytes(kCacheRead, cache, VarIndex, Offset, Width, Buffer);
  if (EFI_ERROR(status) || VarIndex != kVarLanguage) return status;

  // Questions see the language as its position in the language list.
  const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, kVarLanguage);
  const UINT8 *code = entry != nullptr ? entry->Buffer : nullptr;
  const UINTN size = code != nullptr ? entry->Size : 0;
  UINTN languageCount = 0;
  const LANGUAGE_INFO *languages = LanguageList(&languageCount);
  for (UINTN position = 0; languages != nullptr && position < languageCount; ++position) {
    if (!LanguageCodeMatches(code, size, languages[position].AsciiCode)) continue;
    auto *bytes = static_cast<UINT8 *>(Buffer);
    std::memset(bytes, 0, Width);
    const auto value = static_cast<UINT16>(position);
    std::memcpy(bytes, &value, Width < sizeof(value) ? Width : sizeof(value));
    break;
  }
  return EFI_SUCCESS;
}

namespace {

// The value the write stores: a language code for a language position, a whole new order for an order edit.
struct ConvertedWrite {
  UINT32 Offset;
  UINTN Width;
  const UINT8 *Bytes;
  VOID *Owned;  // a converted copy, freed after the write
};

ConvertedWrite ConvertWrite(UINT32 varIndex, UINT32 offset, UINTN width, const UINT8 *bytes) {
  ConvertedWrite write{offset, width, bytes, nullptr};
  if (width < sizeof(UINT16)) return write;
  UINT16 value = LoadU16(bytes);
  UINTN size = 0;
  VOID *result = nullptr;
  EFI_STATUS status = EFI_UNSUPPORTED;
  switch (varIndex) {
    case kVarLanguage: {
      UINTN languageCount = 0;
      const LANGUAGE_INFO *languages = LanguageList(&languageCount);
      if (languages != nullptr && value < languageCount && languages[value].AsciiCode != nullptr) {
        const CHAR8 *code = languages[value].AsciiCode;
        write.Bytes = reinterpret_cast<const UINT8 *>(code);
        write.Width = std::strlen(code) + 1;
      }
      return write;
    }
    case kVarBootOrder:
      status = ApplyBootOrderEdit(&value, &offset, &size, &result);
      break;
    case kVarDriverOrder:
      status = ApplyDriverOrderEdit(&value, &offset, &size, &result);
      break;
    case kVarLegacyDevOrder:
      if (&UpdateLegacyGroupOrder == nullptr) return write;  // no order-list editor linked: the bytes go in as given
      status = UpdateLegacyGroupOrder(value, &offset, &size, &result);
      break;
    default:
      return write;
  }
  if (EFI_ERROR(status) || result == nullptr) {
    FreePoolAndNull(&result);
    return write;
  }
  return ConvertedWrite{0, size, static_cast<const UINT8 *>(result), result};
}

EFI_STATUS WriteCachedValue(UINT32 varIndex, UINT32 offset, UINTN width, VOID *buffer, bool quiet) {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  // A question without storage (offset 0xFFFF) has no bytes in its variable: its value is its driver's. Taken as an
  // offset, the write would grow the variable past 64 KiB, which storage refuses, and every later save would fail.
  if (offset == kNoStorageOffset) return EFI_UNSUPPORTED;
  ConvertedWrite write = ConvertWrite(varIndex, offset, width, static_cast<const UINT8 *>(buffer));
  EFI_STATUS status = CopyCacheBytes(kCacheWrite, gVariableCache, varIndex, write.Offset, write.Width,
                                     const_cast<UINT8 *>(write.Bytes));
  if (!quiet && varIndex == kVarLanguage && !EFI_ERROR(status)) {
    RedrawTextPage();
    status = SetVariableToStorage(kVarLanguage, const_cast<UINT8 *>(write.Bytes), write.Width);
  }
  FreePoolAndNull(&write.Owned);
  if (!quiet && !IsBookkeepingVariable(varIndex)) {
    RunHook(HOOK_VARIABLE_CHANGED, HookEmpty);
    gSetupModified = TRUE;
  }
  return status;
}

}  // namespace

EFI_STATUS SetCachedValue(UINT32 VarIndex, UINT32 Offset, UINTN Width, VOID *Buffer) {
  return WriteCachedValue(VarIndex, Offset, Width, Buffer, false);
}

EFI_STATUS SetCachedValueQuiet(UINT32 VarIndex, UINT32 Offset, UINTN Width, VOID *Buffer) {
  return WriteCachedValue(VarIndex, Offset, Width, Buffer, true);
}

VOID *CopyCachedVariable(UINT32 VarIndex, UINTN *Size) {
  if (Size == nullptr) return nullptr;
  const VARIABLE_CACHE_ENTRY *entry =
      VarIndex < GetVariableCount() ? VariableCacheEntry(gVariableCache, VarIndex) : nullptr;
  if (entry == nullptr || entry->Buffer == nullptr) {
    *Size = 0;
    return nullptr;
  }
  const UINTN size = (*Size == 0 || *Size > entry->Size) ? entry->Size : *Size;
  auto *copy = static_cast<UINT8 *>(EfiLibAllocateZeroPool(size == 0 ? 1 : size));
  if (copy == nullptr) {
    *Size = 0;
    return nullptr;
  }
  std::memcpy(copy, entry->Buffer, size);
  *Size = size;
  return copy;
}

VOID *GetVariableByIndex(UINT32 VarIndex, CHAR16 * /*Name*/, EFI_GUID * /*Guid*/, VOID * /*Reserved*/, UINTN *Size) {
  if (Size == nullptr) return nullptr;
  if (VarIndex < GetVariableCount()) {
    UINTN size = 0;
    VOID *copy = CopyCachedVariable(VarIndex, &size);
    if (copy != nullptr) {
      *Size = size;
      return copy;
    }
  }
  return GetVariableFromStorage(VarIndex, Size);
}

void ExtendSetupEntryCache() {
  const UINT32 variables = GetVariableCount();
  const UINT32 have = VariableCacheCount(gSetupEntryCache);
  if (gSetupEntryCache == nullptr || have >= variables) return;
  VARIABLE_CACHE_ENTRY *grown = GrowVariableCache(gSetupEntryCache, variables);
  if (grown == nullptr) return;
  gSetupEntryCache = grown;
  for (UINT32 index = have; index < variables; ++index) {
    UINTN size = 0;
    auto *copy = static_cast<UINT8 *>(CopyCachedVariable(index, &size));
    VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gSetupEntryCache, index);
    if (entry == nullptr) {
      FreePoolAndNull(&copy);
      continue;
    }
    entry->Buffer = copy;
    entry->Size = copy != nullptr ? size : 0;
  }
}

void ReloadCacheEntry(VARIABLE_CACHE_ENTRY *Entry, UINT32 VarIndex) {
  if (Entry == nullptr) return;
  UINTN size = 0;
  auto *stored = static_cast<UINT8 *>(GetVariableFromStorage(VarIndex, &size));
  if (stored == nullptr) return;
  ClearCacheEntry(Entry);
  Entry->Buffer = stored;
  Entry->Size = size;
}

EFI_STATUS RefreshCacheEntry(UINT32 VarIndex) {
  if (gVariableCache == nullptr && EFI_ERROR(BuildVariableCache(&gVariableCache, nullptr))) return EFI_NOT_READY;
  VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, VarIndex);
  if (entry == nullptr) return EFI_INVALID_PARAMETER;
  UINTN size = 0;
  auto *stored = static_cast<UINT8 *>(GetVariableFromStorage(VarIndex, &size));
  if (stored == nullptr) return EFI_NOT_FOUND;
  ClearCacheEntry(entry);
  entry->Buffer = stored;
  entry->Size = size;
  return EFI_SUCCESS;
}

EFI_STATUS ResizeVariableCaches(UINT32 VariableCount) {
  for (VARIABLE_CACHE_ENTRY **cache : {&gVariableCache, &gStdDefaultsCache, &gMfgDefaultsCache}) {
    if (*cache == nullptr || VariableCacheCount(*cache) == VariableCount) continue;
    VARIABLE_CACHE_ENTRY *resized = GrowVariableCache(*cache, VariableCount);
    if (resized == nullptr) return EFI_OUT_OF_RESOURCES;
    *cache = resized;
  }
  return EFI_SUCCESS;
}

EFI_STATUS LoadNewCacheEntries(UINT32 FirstNewVariable) {
  EFI_STATUS status = ResizeVariableCaches(GetVariableCount());
  if (EFI_ERROR(status)) return status;
  const UINT32 count = GetVariableCount();
  for (UINT32 index = FirstNewVariable; index < count; ++index) {
    VARIABLE_CACHE_ENTRY *working = VariableCacheEntry(gVariableCache, index);
    if (working == nullptr) continue;
    ReloadCacheEntry(working, index);
    if (working->Size == 0) continue;
    for (VARIABLE_CACHE_ENTRY *defaults : {gStdDefaultsCache, gMfgDefaultsCache}) {
      VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(defaults, index);
      if (entry != nullptr && !TakeCopy(entry, working->Buffer, working->Size)) status = EFI_OUT_OF_RESOURCES;
    }
  }
  return status;
}
