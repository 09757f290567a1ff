#include "engine/forms/save/save.h"

#include <cstring>

#include "engine/core/base/debug_print.h"
#include "engine/core/base/named_event.h"
#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/forms/cache/order_values.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/save/option_writeback.h"
#include "engine/forms/save/user_defaults_image.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "engine/forms/storage/storage.h"
#include "engine/forms/storage/variable_record.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/text_page.h"
#include "engine/core/boot/legacy_order.h"
#include "hooks.h"

namespace {

constexpr UINT8 kAnswerYes = 0;

// Never part of the user-defaults image: the image itself, the driver entries, the orders and the option counts.
bool LeftOutOfUserDefaults(UINT32 index) {
  return index == kVarUserDefaults || index == 4 || index == kVarBootOrder || index == kVarLegacyDevOrder ||
         index == kVarBootOptionCount || index == kVarBootOverrideCount;
}

// Loading defaults never touches the language, the user-defaults image, the drive-security record, the boot
// override, the selectors of the boot pages, and the engine's own count of run-time formsets (a default there
// would gray or drop the rows of drivers that are present).
bool KeptByLoadDefaults(UINT32 index) {
  switch (index) {
    case kVarLanguage:
    case kVarDynamicPageCount:
    case kVarUserDefaults:
    case kVarDriveSecurity:
    case 9:
    case 10:
    case 13:
    case kVarBootOverride:
    case 24:
    case 25:
      return true;
    default:
      return false;
  }
}

bool Confirmed(const MSGBOX_TEMPLATE *confirm) {
  return confirm == nullptr || (ShowTemplateMessageBox(confirm, MSGBOX_TYPE_YES_NO) & 0xFF) == kAnswerYes;
}

// A write that failed matters when storage does not already hold what was to be written.
bool StoredDiffers(UINT32 index, const UINT8 *bytes, UINTN size) {
  UINTN storedSize = 0;
  auto *stored = static_cast<UINT8 *>(GetVariableFromStorage(index, &storedSize));
  const bool differs = stored == nullptr ? size != 0 : storedSize != size || std::memcmp(stored, bytes, size) != 0;
  FreePoolAndNull(&stored);
  return differs;
}

bool WriteVariable(UINT32 index) {
  VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, index);
  if (entry == nullptr || entry->Buffer == nullptr) return true;  // an empty entry is not written
  const EFI_STATUS status = SetVariableToStorage(index, entry->Buffer, entry->Size);
  if (!EFI_ERROR(status)) return true;
  entry = VariableCacheEntry(gVariableCache, index);
  if (entry == nullptr || !StoredDiffers(index, entry->Buffer, entry->Size)) return true;
  // The one trace of a lost setting: the save's result says only that something was not stored.
  DebugPrint(0, "setup: variable %d not stored: %r\n", index, status);
  return false;
}

// A refusal by a check is shown by the check itself; a variable that could not be stored is for the caller to tell.
bool gLastSaveRefused = false;

bool RunSave(bool checkCurrentPage) {
  gLastSaveRefused = true;
  if (CheckNoSubmit()) return false;
  UINT32 page = 0;
  if (checkCurrentPage && TextPageShown(&page) && CheckPageInconsistency(page)) return false;
  gLastSaveRefused = false;
  EfiNamedEventSignal(&gSaveSettingsSignalGuid);
  UINT32 flagIndex = 0;
  if (gResetRequired && FindChangeFlagVariable(kChangeFlagVarStoreId, &flagIndex) != nullptr) {
    UINT16 changed = 1;
    SetCachedValue(flagIndex, 0, sizeof(changed), &changed);
  }

  bool stored = true;
  const UINT32 count = GetVariableCount();
  for (UINT32 index = 0; index < count; ++index) {
    bool written = true;
    if (index == kVarBootOrder) {
      written = WriteBootOrder();
    } else if (index == kVarDriverOrder) {
      written = WriteDriverOrder();
    } else if (index == kVarLegacyDevOrder) {
      written = WriteLegacyDevOrder(VariableCacheEntry(gVariableCache, index)) != FALSE;
    } else {
      written = WriteVariable(index);
    }
    stored = stored && written;
  }
  RunHook(HOOK_SAVE_CHANGES, HookEmpty);
  // A discard after this save puts this save's language back, not the one setup started with.
  FreePoolAndNull(&gSavedLanguage);
  gSavedLanguage = static_cast<UINT8 *>(GetVariableFromStorage(kVarLanguage, &gSavedLanguageSize));
  EfiNamedEventSignal(&gSaveCompletedSignalGuid);
  return stored;
}

// The option the legacy-order page edits is found again by its number after the cache is rebuilt.
bool RememberLegacyOption(UINT16 *number) {
  const BOOT_OPTION_INFO *current = gCurrentLegacyOption;
  if (current != nullptr && gBootOptions != nullptr && current >= gBootOptions &&
      current < gBootOptions + gBootOptionCount) {
    *number = current->OptionNumber;
    return true;
  }
  gCurrentLegacyOption = nullptr;
  *number = 0;
  return false;
}

void RestoreLegacyOption(UINT16 number, bool hadOption) {
  if (!hadOption) return;
  gCurrentLegacyOption = FindBootOption(number);
  if (gCurrentLegacyOption == nullptr) return;
  UINT16 devices = gCurrentLegacyOption->LegacyDeviceCount;
  SetCachedValue(kVarBootOverride, 0, sizeof(devices), &devices);
}

// Copies a default into the working cache without a hook or a modified mark; the password records of variable 5
// are left as they are.
void CopyDefaultBytes(UINT32 index, const VARIABLE_CACHE_ENTRY &defaults, UINTN offset, UINTN width) {
  UINTN from = offset;
  if (index == kVarPasswords && from < kPasswordRecordsSize) from = kPasswordRecordsSize;
  if (from >= offset + width) return;
  CopyCacheBytes(kCacheWrite, gVariableCache, index, static_cast<UINT32>(from), offset + width - from,
                 defaults.Buffer + from);
}

void ReplaceWorkingEntry(UINT32 index, const VARIABLE_CACHE_ENTRY &defaults) {
  VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, index);
  if (entry == nullptr) return;
  auto *copy = static_cast<UINT8 *>(EfiLibAllocateZeroPool(defaults.Size));
  if (copy == nullptr) return;
  std::memcpy(copy, defaults.Buffer, defaults.Size);
  ClearCacheEntry(entry);
  entry->Buffer = copy;
  entry->Size = defaults.Size;
}

void LoadControlDefault(CONTROL_INFO *control, VARIABLE_CACHE_ENTRY *defaults) {
  if ((control->Flags & kControlFlagInteractive) != 0 &&
      InvokeControlCallback(control, control->QuestionId, 0, kCallbackDefaultStandard) != EFI_UNSUPPORTED) {
    return;  // the driver set its default itself
  }
  if ((control->Flags & kControlFlagDefaultExpression) != 0) return;
  const UINT32 index = control->VarIndex;
  const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(defaults, index);
  if (entry == nullptr || entry->Size == 0 || entry->Buffer == nullptr) return;
  const UINTN width = control->ControlType == kControlTypeOrderedList ? control->DataWidth
                                                                      : GetIfrStorageWidth(control->QuestionOpcode);
  const UINT16 offset = GetIfrStorageOffset(control->QuestionOpcode, control);
  if (width == 0 || offset == kNoStorageOffset || entry->Size < offset + width) return;
  if (KeptByLoadDefaults(index)) return;
  if (index == kVarBootOrder || index == kVarDriverOrder) {
    ReplaceWorkingEntry(index, *entry);
  } else if (index == kVarLegacyDevOrder) {
    VARIABLE_CACHE_ENTRY *working = VariableCacheEntry(gVariableCache, index);
    if (working != nullptr && working->Buffer != nullptr)
      ReorderLegacyDevOrder(&working->Buffer, entry->Buffer, entry->Size);
  } else {
    CopyDefaultBytes(index, *entry, offset, width);
  }
}

// The variable a user-defaults record goes to: its own index when that still names the same variable with the
// same cached size, else the first variable of that GUID, name and declared size.
VARIABLE_CACHE_ENTRY *UserDefaultsTarget(const USER_DEFAULTS_ENTRY &record) {
  auto sameVariable = [&record](const VARIABLE_INFO *info) {
    if (info == nullptr || !(RecordGuid(info) == record.VendorGuid)) return false;
    VariableName name(info);
    for (UINTN i = 0; i <= kVariableNameChars; ++i) {
      if (name.Text()[i] != record.Name[i]) return false;
      if (record.Name[i] == 0) return true;
    }
    return true;
  };
  VARIABLE_CACHE_ENTRY *own = VariableCacheEntry(gVariableCache, record.VarIndex);
  if (own != nullptr && own->Size == record.Size && sameVariable(GetVariableInfo(record.VarIndex))) return own;
  const UINT32 count = GetVariableCount();
  for (UINT32 index = 0; index < count; ++index) {
    const VARIABLE_INFO *info = GetVariableInfo(index);
    if (info != nullptr && RecordSize(info) == record.Size && sameVariable(info)) {
      return VariableCacheEntry(gVariableCache, index);
    }
  }
  return nullptr;
}

}  // namespace

BOOLEAN SaveChanges(const MSGBOX_TEMPLATE *Confirm) {
  if (!Confirmed(Confirm)) return FALSE;
  return RunSave(true) ? TRUE : FALSE;
}

BOOLEAN SaveChangesNoConfirm() {
  return RunSave(false) ? TRUE : FALSE;
}

BOOLEAN LastSaveRefused() {
  return gLastSaveRefused ? TRUE : FALSE;
}

BOOLEAN SaveChangesAndReset() {
  const BOOLEAN saved = SaveChanges(&gMsgBoxTemplates[kMsgBoxSaveAndReset]);
  if (saved) gSetupSaved = gResetRequired = TRUE;
  return saved;
}

EFI_STATUS LoadPreviousValues(BOOLEAN Confirm) {
  if (Confirm) {
    const UINT8 answer =
        static_cast<UINT8>(ShowTemplateMessageBox(&gMsgBoxTemplates[kMsgBoxLoadPreviousValues], MSGBOX_TYPE_YES_NO));
    if (answer != kAnswerYes) return answer;
  }
  UINT16 legacyNumber = 0;
  const bool hadOption = RememberLegacyOption(&legacyNumber);
  FreeNvramSnapshot();
  BuildVariableCache(&gVariableCache, nullptr);
  if (gSavedLanguage != nullptr) SetVariableToStorage(kVarLanguage, gSavedLanguage, gSavedLanguageSize);
  RunHook(HOOK_DISCARD_CHANGES, HookEmpty);
  RestoreLegacyOption(legacyNumber, hadOption);
  if (!gSetupSaved) gResetRequired = FALSE;
  InvokeAllControlCallbacks(kCallbackRetrieve);
  ResetTextPageAfterReload();
  return EfiNamedEventSignal(&gDiscardSettingsSignalGuid);
}

BOOLEAN ExitWithoutSaving() {
  if (!Confirmed(&gMsgBoxTemplates[kMsgBoxExitWithoutSaving])) return FALSE;
  if (!gSetupSaved) gResetRequired = FALSE;
  LoadPreviousValues(FALSE);
  gSetupSaved = FALSE;
  return TRUE;
}

void LoadDefaults(VARIABLE_CACHE_ENTRY *Defaults, const MSGBOX_TEMPLATE *Confirm) {
  if (!Confirmed(Confirm)) return;
  const BOOLEAN wasInCallback = gInDriverCallback;
  gInDriverCallback = TRUE;
  UINT16 legacyNumber = 0;
  const bool hadOption = RememberLegacyOption(&legacyNumber);
  const UINT32 pages = GetPageCount();
  for (UINT32 page = 0; page < pages; ++page) {
    PAGE_INFO *info = nullptr;
    if (EFI_ERROR(GetPageInfo(page, &info)) || !PageHasFormSet(info)) continue;
    UINT32 controls = 0;
    if (EFI_ERROR(GetPageControlCount(page, &controls))) continue;
    for (UINT32 i = 0; i < controls; ++i) {
      CONTROL_INFO *control = nullptr;
      if (EFI_ERROR(GetPageControl(page, i, &control)) || control == nullptr || control->QuestionOpcode == nullptr) {
        continue;
      }
      LoadControlDefault(control, Defaults);
    }
  }
  EfiNamedEventSignal(&gLoadDefaultsSignalGuid);
  gInDriverCallback = wasInCallback;
  RestoreLegacyOption(legacyNumber, hadOption);
  gResetRequired = TRUE;
  RunHook(HOOK_LOAD_DEFAULTS, HookEmpty);
  ResetTextPageAfterReload();
}

EFI_STATUS LoadDefaults(VOID *Defaults, VOID *Confirm) {
  LoadDefaults(static_cast<VARIABLE_CACHE_ENTRY *>(Defaults), static_cast<const MSGBOX_TEMPLATE *>(Confirm));
  return EFI_SUCCESS;
}

EFI_STATUS SaveUserDefaults() {
  VARIABLE_CACHE_ENTRY *image = VariableCacheEntry(gVariableCache, kVarUserDefaults);
  if (image == nullptr) return EFI_NOT_READY;
  ClearCacheEntry(image);
  // A variable too large for the record's 16-bit size is left out rather than stored cut.
  const UINT32 count = GetVariableCount();
  auto included = [](const VARIABLE_CACHE_ENTRY *entry, UINT32 index) {
    return !LeftOutOfUserDefaults(index) && (entry == nullptr || entry->Size <= 0xFFFF);
  };
  UINTN size = kUserDefaultsCountSize;
  UINT32 records = 0;
  for (UINT32 index = 0; index < count; ++index) {
    const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, index);
    if (!included(entry, index)) continue;
    size += sizeof(USER_DEFAULTS_RECORD) + (entry != nullptr ? entry->Size : 0);
    ++records;
  }
  auto *bytes = static_cast<UINT8 *>(EfiLibAllocateZeroPool(size));
  if (bytes == nullptr) return EFI_OUT_OF_RESOURCES;
  std::memcpy(bytes, &records, sizeof(records));
  UINTN at = kUserDefaultsCountSize;
  for (UINT32 index = 0; index < count; ++index) {
    const VARIABLE_CACHE_ENTRY *entry = VariableCacheEntry(gVariableCache, index);
    const VARIABLE_INFO *info = GetVariableInfo(index);
    if (!included(entry, index) || info == nullptr) continue;
    USER_DEFAULTS_RECORD record{};
    record.VarIndex = index;
    record.Size = static_cast<UINT16>(entry != nullptr ? entry->Size : 0);
    const EFI_GUID guid = RecordGuid(info);
    std::memcpy(reinterpret_cast<UINT8 *>(&record) + offsetof(USER_DEFAULTS_RECORD, VendorGuid), &guid, sizeof(guid));
    VariableName name(info);
    UINTN length = 0;
    while (length < kVariableNameChars - 1 && name.Text()[length] != 0) ++length;
    std::memcpy(reinterpret_cast<UINT8 *>(&record) + offsetof(USER_DEFAULTS_RECORD, Name), name.Text(),
                length * sizeof(CHAR16));
    std::memcpy(bytes + at, &record, sizeof(record));
    at += sizeof(record);
    if (record.Size != 0 && entry->Buffer != nullptr) std::memcpy(bytes + at, entry->Buffer, record.Size);
    at += record.Size;
  }
  image = VariableCacheEntry(gVariableCache, kVarUserDefaults);
  image->Buffer = bytes;
  image->Size = size;
  const EFI_STATUS status = SetVariableToStorage(kVarUserDefaults, bytes, size);
  // Unstored, the image would be restored before setup ends as if it had been saved.
  if (EFI_ERROR(status)) {
    image = VariableCacheEntry(gVariableCache, kVarUserDefaults);
    ClearCacheEntry(image);
    ReloadCacheEntry(image, kVarUserDefaults);
  }
  return status;
}

void RestoreUserDefaults() {
  const VARIABLE_CACHE_ENTRY *image = VariableCacheEntry(gVariableCache, kVarUserDefaults);
  if (image == nullptr || image->Buffer == nullptr || image->Size == 0) return;
  // The records are applied from a copy: restoring into variable 3 itself cannot move them.
  auto *copy = static_cast<UINT8 *>(EfiLibAllocateZeroPool(image->Size));
  if (copy == nullptr) return;
  std::memcpy(copy, image->Buffer, image->Size);
  UserDefaultsReader reader(copy, image->Size);
  USER_DEFAULTS_ENTRY record;
  while (reader.Next(&record)) {
    VARIABLE_CACHE_ENTRY *target = UserDefaultsTarget(record);
    if (target == nullptr || target->Buffer == nullptr || target->Size < record.Size) continue;
    if (target == VariableCacheEntry(gVariableCache, kVarDynamicPageCount)) continue;  // counted now, not restored
    if (record.Size != 0) std::memcpy(target->Buffer, record.Data, record.Size);
  }
  FreePoolAndNull(&copy);
  RunHook(HOOK_DEFAULTS_IMAGE_APPLIED, HookEmpty);
  gResetRequired = TRUE;
}

VARIABLE_INFO *FindChangeFlagVariable(UINT32 /*VarStoreId*/, UINT32 *Index) {
  const UINT32 count = GetVariableCount();
  for (UINT32 index = 0; index < count; ++index) {
    VARIABLE_INFO *info = GetVariableInfo(index);
    if (info != nullptr && RecordVarStoreId(info) == kChangeFlagVarStoreId) {
      if (Index != nullptr) *Index = index;
      return info;
    }
  }
  return nullptr;
}
