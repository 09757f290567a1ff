// Option deletion. The option array keeps its allocation: the record is taken out and the later ones move down,
// so the array's capacity stays what the boot-option module knows it to be.
#include "engine/core/options/option_deletion.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/screen/text_utils.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/engine_globals.h"
#include "engine/core/security/forms_access.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/global_variable.h"
#include "uefi/runtime_services.h"

namespace {

constexpr EFI_GUID kSaveCompletedSignal = EfiGuid("D84BEFF0-159A-4B60-9AB9-AC5C474BD3B1");
constexpr EFI_GUID kDiscardSettingsSignal = EfiGuid("AD138458-C1BF-4D2A-A806-6DFDA004024F");
constexpr UINT32 kVarDriverOptionCount = 22;
constexpr UINTN kOptionNameChars = 16;  // "Driver####" and its terminator, with room

enum class Kind { Boot, Driver };

struct DeletedOption {
  Kind Which;
  UINTN Index;  // where it stood in the array
  BOOT_OPTION_INFO Record;
};

DeletedOption *gDeleted = nullptr;
UINTN gDeletedCount = 0;
// The arrays the records were taken from: a discard puts them back only into the same array, which still has
// the room they left. An array rebuilt since then reads them back from their variables.
BOOT_OPTION_INFO *gDeletedFromBoot = nullptr;
BOOT_OPTION_INFO *gDeletedFromDriver = nullptr;
EFI_EVENT gSaveWatch = nullptr;
EFI_EVENT gDiscardWatch = nullptr;
VOID *gSaveRegistration = nullptr;
VOID *gDiscardRegistration = nullptr;

BOOT_OPTION_INFO *&Array(Kind kind) {
  return kind == Kind::Boot ? gBootOptions : gDriverOptions;
}
UINTN &Count(Kind kind) {
  return kind == Kind::Boot ? gBootOptionCount : gDriverOptionCount;
}
BOOT_OPTION_INFO *&DeletedFrom(Kind kind) {
  return kind == Kind::Boot ? gDeletedFromBoot : gDeletedFromDriver;
}

void FreeRecordFields(BOOT_OPTION_INFO *record) {
  FreePoolAndNull(&record->Description);
  FreePoolAndNull(&record->FilePath);
  FreePoolAndNull(&record->OptionalData);
  FreePoolAndNull(&record->LegacyDevices);
}

void EFIAPI OnSaveCompleted(EFI_EVENT, VOID *) {
  CommitDeletedOptions();
}
void EFIAPI OnDiscard(EFI_EVENT, VOID *) {
  RestoreDeletedOptions();
}

void Watch(const EFI_GUID &signal, EFI_EVENT_NOTIFY notify, EFI_EVENT *event, VOID **registration) {
  if (*event != nullptr) return;
  if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, notify, nullptr, event))) return;
  if (EFI_ERROR(gBS->RegisterProtocolNotify(const_cast<EFI_GUID *>(&signal), *event, registration))) {
    gBS->CloseEvent(*event);
    *event = nullptr;
  }
}

bool Remember(Kind kind, UINTN index, const BOOT_OPTION_INFO &record) {
  auto *grown = static_cast<DeletedOption *>(
      ReallocateZeroPool(gDeleted, gDeletedCount * sizeof(DeletedOption), (gDeletedCount + 1) * sizeof(DeletedOption)));
  if (grown == nullptr) return false;
  gDeleted = grown;
  gDeleted[gDeletedCount++] = {kind, index, record};
  Watch(kSaveCompletedSignal, OnSaveCompleted, &gSaveWatch, &gSaveRegistration);
  Watch(kDiscardSettingsSignal, OnDiscard, &gDiscardWatch, &gDiscardRegistration);
  return true;
}

// The cached order without the deleted number: at most count entries, never more than the cache holds (*kept
// receives how many). A disabled option stands in the order as the marker, so when the number is not there one
// marker is dropped instead.
UINT16 *OrderWithout(UINT32 varIndex, UINT16 number, UINT16 marker, UINTN count, UINTN *kept) {
  UINTN size = 0;
  auto *cached = static_cast<UINT16 *>(CopyCachedVariable(varIndex, &size));
  const UINTN entries = cached != nullptr ? size / sizeof(UINT16) : 0;
  auto *order = static_cast<UINT16 *>(EfiLibAllocateZeroPool((count > 0 ? count : 1) * sizeof(UINT16)));
  if (order == nullptr) {
    FreePoolAndNull(&cached);
    return nullptr;
  }
  bool present = false;
  for (UINTN i = 0; i < entries; ++i) present = present || cached[i] == number;
  bool dropped = false;
  UINTN out = 0;
  for (UINTN i = 0; i < entries && out < count; ++i) {
    const bool drop = present ? cached[i] == number : (!dropped && cached[i] == marker);
    if (drop) {
      dropped = true;
      continue;
    }
    order[out++] = cached[i];
  }
  FreePoolAndNull(&cached);
  *kept = out;
  return order;
}

// Replaces the working cache's buffer of the order with the new one (count entries).
bool TakeOrder(UINT32 varIndex, UINT16 *order, UINTN count) {
  auto entry = &VariableCacheEntry;
  auto cache = &gVariableCache;
  if (entry == nullptr || cache == nullptr || *cache == nullptr) return false;
  VARIABLE_CACHE_ENTRY *cached = entry(*cache, varIndex);
  if (cached == nullptr) return false;
  FreePoolAndNull(&cached->Buffer);
  cached->Buffer = reinterpret_cast<UINT8 *>(order);
  cached->Size = count * sizeof(UINT16);
  return true;
}

// Takes the option out of its array and order; false when nothing changed.
bool RemoveOption(Kind kind, UINTN index, UINT32 orderVar) {
  BOOT_OPTION_INFO *&array = Array(kind);
  UINTN &count = Count(kind);
  const UINT16 number = array[index].OptionNumber;
  const UINT16 marker = kind == Kind::Boot ? gBootDisabledMarker : gDriverDisabledMarker;
  UINTN kept = 0;
  UINT16 *order = OrderWithout(orderVar, number, marker, count - 1, &kept);
  if (order == nullptr) return false;
  if (!Remember(kind, index, array[index])) {
    FreePoolAndNull(&order);
    return false;
  }
  const UINT16 legacyNumber = gCurrentLegacyOption != nullptr ? gCurrentLegacyOption->OptionNumber : 0;
  const bool hadLegacy = kind == Kind::Boot && gCurrentLegacyOption != nullptr;
  std::memmove(&array[index], &array[index + 1], (count - index - 1) * sizeof(BOOT_OPTION_INFO));
  --count;
  std::memset(&array[count], 0, sizeof(BOOT_OPTION_INFO));
  DeletedFrom(kind) = array;
  // The legacy-order page's option is a pointer into the array: it is found again by its number.
  if (hadLegacy) gCurrentLegacyOption = FindBootOption(legacyNumber);
  MoveHiddenOptionsLast(kind == Kind::Driver ? TRUE : FALSE, order, kept);
  if (!TakeOrder(orderVar, order, kept)) FreePoolAndNull(&order);
  return true;
}

bool FindIndex(Kind kind, UINT16 number, UINTN *index) {
  for (UINTN i = 0; i < Count(kind); ++i) {
    if (Array(kind)[i].OptionNumber == number) {
      *index = i;
      return true;
    }
  }
  return false;
}

// The box takes writable texts.
template <UINTN N>
EFI_STATUS ShowDeleted(POST_MANAGER_PROTOCOL *manager, const CHAR16 (&text)[N]) {
  CHAR16 title[sizeof(kDeletedTitle) / sizeof(CHAR16)];
  std::memcpy(title, kDeletedTitle, sizeof(title));
  CHAR16 message[N];
  std::memcpy(message, text, sizeof(message));
  UINT8 answer = 0;
  return manager->ShowMessageBox(title, message, MSGBOX_TYPE_OK, &answer);
}

}  // namespace

EFI_STATUS DeleteBootOption(UINT16 OptionNumber) {
  VOID *interface = nullptr;
  const EFI_STATUS located =
      gBS->LocateProtocol(const_cast<EFI_GUID *>(&gPostManagerProtocolGuid), nullptr, &interface);
  if (EFI_ERROR(located)) return located;
  auto *manager = static_cast<POST_MANAGER_PROTOCOL *>(interface);
  UINTN index = 0;
  if (!FindIndex(Kind::Boot, OptionNumber, &index)) return EFI_NOT_FOUND;
  if (IsBbsBootOption(&gBootOptions[index])) return EFI_UNSUPPORTED;
  auto count = &GetVariableCount;
  if (count == nullptr || count() <= kVarBootOrder) return EFI_NOT_READY;
  if (!RemoveOption(Kind::Boot, index, kVarBootOrder)) return EFI_OUT_OF_RESOURCES;
  auto write = &SetCachedValue;
  if (write == nullptr) return EFI_NOT_READY;
  UINT16 options = static_cast<UINT16>(gBootOptionCount);
  write(kVarBootOptionCount, 0, sizeof(options), &options);
  UINT16 items = CountBootMenuItems();
  const EFI_STATUS counted = write(kVarBootOverrideCount, 0, sizeof(items), &items);
  if (EFI_ERROR(counted)) return counted;
  return ShowDeleted(manager, kBootDeletedText);
}

void DeleteDriverOption(UINT16 OptionNumber) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gPostManagerProtocolGuid), nullptr, &interface))) return;
  auto *manager = static_cast<POST_MANAGER_PROTOCOL *>(interface);
  if (gDriverOptionCount == 0) return;
  UINTN index = 0;
  if (!FindIndex(Kind::Driver, OptionNumber, &index)) return;
  auto count = &GetVariableCount;
  if (count == nullptr || count() <= kVarDriverOrder) return;
  if (!RemoveOption(Kind::Driver, index, kVarDriverOrder)) return;
  auto write = &SetCachedValue;
  if (write == nullptr) return;
  UINT16 options = static_cast<UINT16>(gDriverOptionCount);
  if (!EFI_ERROR(write(kVarDriverOptionCount, 0, sizeof(options), &options))) ShowDeleted(manager, kDriverDeletedText);
}

void CommitDeletedOptions() {
  for (UINTN i = 0; i < gDeletedCount; ++i) {
    DeletedOption &deleted = gDeleted[i];
    CHAR16 name[kOptionNameChars] = {};
    SPrint(name, kOptionNameChars, deleted.Which == Kind::Boot ? u"Boot%04X" : u"Driver%04X",
           static_cast<UINTN>(deleted.Record.OptionNumber));
    gRT->SetVariable(name, const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid), 0, 0, nullptr);
    FreeRecordFields(&deleted.Record);
  }
  FreePoolAndNull(&gDeleted);
  gDeletedCount = 0;
  gDeletedFromBoot = gDeletedFromDriver = nullptr;
}

void RestoreDeletedOptions() {
  // Last deleted first, so that each goes back to the place it left.
  for (UINTN i = gDeletedCount; i-- > 0;) {
    DeletedOption &deleted = gDeleted[i];
    BOOT_OPTION_INFO *&array = Array(deleted.Which);
    UINTN &count = Count(deleted.Which);
    UINTN existing = 0;
    if (array == nullptr || array != DeletedFrom(deleted.Which) ||
        FindIndex(deleted.Which, deleted.Record.OptionNumber, &existing)) {
      FreeRecordFields(&deleted.Record);
      continue;
    }
    const UINTN at = deleted.Index < count ? deleted.Index : count;
    const UINT16 legacyNumber = gCurrentLegacyOption != nullptr ? gCurrentLegacyOption->OptionNumber : 0;
    const bool hadLegacy = deleted.Which == Kind::Boot && gCurrentLegacyOption != nullptr;
    std::memmove(&array[at + 1], &array[at], (count - at) * sizeof(BOOT_OPTION_INFO));
    array[at] = deleted.Record;
    ++count;
    if (hadLegacy) gCurrentLegacyOption = FindBootOption(legacyNumber);
  }
  FreePoolAndNull(&gDeleted);
  gDeletedCount = 0;
  gDeletedFromBoot = gDeletedFromDriver = nullptr;
}

UINTN DeletedOptionCount() {
  return gDeletedCount;
}

void ResetOptionDeletion() {
  for (UINTN i = 0; i < gDeletedCount; ++i) FreeRecordFields(&gDeleted[i].Record);
  FreePoolAndNull(&gDeleted);
  gDeletedCount = 0;
  gDeletedFromBoot = gDeletedFromDriver = nullptr;
  for (EFI_EVENT *event : {&gSaveWatch, &gDiscardWatch}) {
    if (*event != nullptr) gBS->CloseEvent(*event);
    *event = nullptr;
  }
  gSaveRegistration = gDiscardRegistration = nullptr;
}
