#include "engine/core/boot/special_actions.h"

#include "engine/core/base/pool.h"
#include "engine/core/boot/launcher.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/boot/special_action_calls.h"
#include "engine/core/engine_globals.h"
#include "engine/core/pages/application_calls.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/save/save.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "frontend.h"
#include "runtime/services.h"
#include "uefi/console.h"

// The front-end's table; a build without the graphical setup has none.
extern const SPECIAL_ACTION_ENTRY gSpecialActionTable[] __attribute__((weak));

namespace {

constexpr UINTN kConsoleAttribute = 0x0F;
constexpr UINTN kBootOverrideCountOffset = 0;
constexpr UINT32 kMinVariablesForDriveSecurity = 7;

// Unsaved changes turn a boot or a launch into a save and a reset.
bool SaveAndResetInstead() {
  if (!gResetRequired) return false;
  const BOOLEAN exit = SaveChangesAndReset();
  if (SetApplicationExit != nullptr) SetApplicationExit(exit);
  return true;
}

void SetLeaving(BOOLEAN leaving) {
  if (SetApplicationLeaving != nullptr) SetApplicationLeaving(leaving);
}

void PrepareConsole() {
  if (gST == nullptr || gST->ConOut == nullptr) return;
  gST->ConOut->EnableCursor(gST->ConOut, FALSE);
  gST->ConOut->SetAttribute(gST->ConOut, kConsoleAttribute);
  gST->ConOut->ClearScreen(gST->ConOut);
}

void RestoreLayout() {
  if (PrepareTextLayout != nullptr) PrepareTextLayout();
}

void BootOverride(UINT16 item) {
  if (SaveAndResetInstead() || gBootFlowHolds) return;
  SetLeaving(TRUE);
  PrepareConsole();
  LaunchBootMenuItem(item, 1);
  RestoreLayout();
}

void RunFrontEndAction(UINT16 id) {
  if (&gSpecialActionTable == nullptr) return;
  RunSpecialActionHandler(id);
}

// The boot-override page shows the devices of the chosen legacy group; without a group it shows none.
void SelectLegacyGroup(UINT16 value) {
  SelectLegacyBootOption(value);
  UINT16 count = gCurrentLegacyOption != nullptr ? gCurrentLegacyOption->LegacyDeviceCount : 0;
  SetCachedValue(kVarBootOverride, kBootOverrideCountOffset, sizeof(count), &count);
}

void RefreshDriveSecurity(UINT16 drive) {
  if (GetVariableCount() < kMinVariablesForDriveSecurity || RefreshHddSecurityRecord == nullptr) return;
  UINTN size = 0;
  VOID *record = CopyCachedVariable(kVarDriveSecurity, &size);
  if (record == nullptr) return;
  RefreshHddSecurityRecord(static_cast<UINT8 *>(record), drive);
  SetCachedValue(kVarDriveSecurity, 0, size, record);
  FreePoolAndNull(&record);
}

BOOLEAN RunActionKind(CONTROL_INFO *control, const SPECIAL_CONTROL_INFO *record, UINT16 value) {
  switch (record->SpecialKind) {
    case kSpecialKindBootPriority:
      BootOverride(value);
      return TRUE;
    case kSpecialKindAction:
      RunFrontEndAction(value);
      return TRUE;
    default:
      return RunQuestionCommand(control, record, value);
  }
}

}  // namespace

BOOLEAN RunQuestionCommand(CONTROL_INFO *control, const SPECIAL_CONTROL_INFO *record, UINT16 value) {
  switch (record->SpecialKind) {
    case kSpecialKindDriverEntries: {
      UINT64 word = 0;
      static_assert(sizeof(record->Guid) >= sizeof(word));
      __builtin_memcpy(&word, &record->Guid, sizeof(word));
      NotifyQuestionChanged(control->HiiHandle, value, word);
      return FALSE;
    }
    case kSpecialKindLegacyDevice:
      SelectLegacyGroup(value);
      return FALSE;
    case kSpecialKindDriveSecurity:
      RefreshDriveSecurity(value);
      return FALSE;
    case kSpecialKindHealthDrivers:
      if (RefreshDriverHealthList != nullptr) RefreshDriverHealthList(value);
      return FALSE;
    case kSpecialKindHealthControllers:
      if (ProcessDriverHealthNode != nullptr) ProcessDriverHealthNode(control, value);
      return FALSE;
    default:
      return FALSE;
  }
}

namespace {

struct Launch {
  bool Attempted = false;
  bool Succeeded = false;
  bool ConsolePrepared = false;
  bool SavedInstead = false;
};

void LaunchFvFile(const SPECIAL_CONTROL_INFO *record, Launch *launch) {
  if (SaveAndResetInstead()) {
    launch->SavedInstead = true;
    return;
  }
  if (gBootFlowHolds) return;
  SetLeaving(TRUE);
  PrepareConsole();
  launch->ConsolePrepared = true;
  launch->Attempted = true;
  EFI_GUID name = record->Guid;
  launch->Succeeded = !EFI_ERROR(LaunchFvApplication(&name));
  if (launch->Succeeded) SetLeaving(TRUE);
}

// Each '|'-separated path in turn; the first that starts ends the list.
void LaunchPathList(const SPECIAL_CONTROL_INFO *record, Launch *launch) {
  if (SaveAndResetInstead()) {
    launch->SavedInstead = true;
    return;
  }
  if (gBootFlowHolds) return;
  CHAR16 path[kVariableNameChars + 1] = {};
  UINTN from = 0;
  while (from < kVariableNameChars && record->PathList[from] != 0) {
    UINTN length = 0;
    while (from + length < kVariableNameChars && record->PathList[from + length] != 0 &&
           record->PathList[from + length] != u'|') {
      path[length] = record->PathList[from + length];
      ++length;
    }
    path[length] = 0;
    from += length + 1;
    if (length == 0) continue;
    if (!launch->ConsolePrepared) {
      PrepareConsole();
      SetLeaving(TRUE);
      launch->ConsolePrepared = true;
    }
    launch->Attempted = true;
    if (!EFI_ERROR(LaunchFilePath(path))) {
      launch->Succeeded = true;
      return;
    }
  }
}

BOOLEAN RunLaunches(const SPECIAL_CONTROL_INFO *record, SCREEN_BUFFER *saved) {
  Launch launch;
  if ((record->SpecialFlags & kSpecialFlagFvApplication) != 0) LaunchFvFile(record, &launch);
  if ((record->SpecialFlags & kSpecialFlagFilePathList) != 0 && !launch.Succeeded && !launch.SavedInstead) {
    LaunchPathList(record, &launch);
  }
  if (launch.ConsolePrepared) RestoreLayout();
  if (launch.Attempted && !launch.Succeeded) {
    RestoreScreen(saved);
    ShowTemplateMessageBox(&gMsgBoxTemplates[kMsgBoxSecureBootShell], MSGBOX_TYPE_OK);
    return FALSE;
  }
  FreePoolAndNull(&saved);
  return launch.Succeeded || launch.SavedInstead ? TRUE : FALSE;
}

}  // namespace

BOOLEAN RunSpecialAction(CONTROL_INFO *control, const SPECIAL_CONTROL_INFO *record, UINT16 value,
                         SCREEN_BUFFER *saved) {
  if (control == nullptr || record == nullptr) {
    FreePoolAndNull(&saved);
    return FALSE;
  }
  if ((record->SpecialFlags & kSpecialFlagRunsAction) != 0) {
    FreePoolAndNull(&saved);
    return RunActionKind(control, record, value);
  }
  return RunLaunches(record, saved);
}

BOOLEAN ProcessSpecialAction(CONTROL_INFO *control) {
  if (control == nullptr) return FALSE;
  SCREEN_BUFFER *saved = SaveScreen();
  SPECIAL_CONTROL_INFO *record = nullptr;
  const UINT16 value = GetSpecialControlValue(control, &record);
  if (value == kNotSpecialControl || record == nullptr) {
    FreePoolAndNull(&saved);
    return FALSE;
  }
  return RunSpecialAction(control, record, value, saved);
}
