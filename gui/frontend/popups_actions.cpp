// The confirmation actions and the exit handlers that open them.
#include <initializer_list>

#include "gui/frontend/popups_actions.h"

#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/save/save.h"
#include "frontend.h"
#include "frontend_confirm.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/popups_password.h"
#include "gui/frontend/run_screens.h"
#include "gui/frontend/save_review.h"
#include "gui/frontend/screens_calls.h"
#include "gui/toolkit/gui_manager.h"
#include "hooks.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "uefi/global_variable.h"

// Weak: a build of the pop-ups without the engine-question module leaves the display language as it is.
void RestoreEntryLanguage() __attribute__((weak));
// Weak: a build without the Advanced frame's pages has no help panel to fetch again.
void RefreshHelpText() __attribute__((weak));

namespace {

constexpr UINT16 kStrGeneralHelp = 177;
constexpr UINT16 kStrKeyHelp = 179;
constexpr UINT16 kStrError = 71;
constexpr UINT16 kStrInvalidCurrentPassword = 780;
constexpr UINT16 kStrNoValidFile = 781;
constexpr UINT16 kStrSaveFailedTitle = 1878;
constexpr UINT16 kStrSaveFailed = 1879;
constexpr UINT32 kBootOrderAttributes = 0x7;

// The save review's Ok node is focused when it opens.
constexpr UINT32 kSaveReviewOkKey = 40978;

// The code is the Confirmation pop-up's: its Ok and Cancel carry out what it was last filled with.
UINT32 ActionOf(ITEM_DESCRIPTOR *) {
  return ConfirmPopupAction();
}

bool IsFrameShown() {
  return &gAdvancedFrameRoot != nullptr && gAdvancedFrameRoot != nullptr && gPageRootNode == gAdvancedFrameRoot;
}
bool IsQvModeShown() {
  return &gQvModePageRoot != nullptr && gQvModePageRoot != nullptr && gPageRootNode == gQvModePageRoot;
}
// The hot keys act only while their screen is the one shown: a key pressed while a pop-up is open
// over the frame must not put another pop-up in its place.
bool IsFrameActive() {
  return IsFrameShown() && gActiveItemTree == gAdvancedFrameRoot;
}
bool IsQvModeActive() {
  return IsQvModeShown() && gActiveItemTree == gQvModePageRoot;
}
ITEM_NODE *ScreenRoot(ITEM_NODE *const *root) {
  return root != nullptr ? *root : nullptr;
}

// Back: the current page again with its focus item. Back (frame): the frame's own remembered item.
void Back() {
  ShowItemTree(gPageRootNode, gFocusItem);
}
void BackToFrame() {
  if (IsFrameShown() && &gLastActivatedItem != nullptr && gLastActivatedItem != nullptr) {
    ShowItemTree(gPageRootNode, gLastActivatedItem);
    return;
  }
  Back();
}

void ShowScreen(ITEM_NODE *const *root) {
  ITEM_NODE *screen = ScreenRoot(root);
  if (screen == nullptr) {
    Back();
    return;
  }
  gPageRootNode = screen;
  ShowItemTree(screen, nullptr);
}

// The Start page is built the first time it is shown.
ITEM_NODE *const *StartPage() {
  return BuiltRunScreen(RunScreen::StartPage);
}

void Quit() {
  CGuiManager::Instance().quit = true;
}

// The display language follows the stored language: string lookups read it afresh.
void TakeStoredLanguage() {
  ForgetPlatformLanguage();
}

void Call(void (*function)()) {
  if (function != nullptr) function();
}

void CommitQvModePage() {
  if (!IsQvModeShown()) return;
  Call(CommitTuningProfile);
  Call(WriteBootOrderToCache);
}

// Codes 1 and 9: a save that a no-submit condition refuses leaves setup running and loses nothing.
EFI_STATUS SaveAndLeave(bool reset) {
  Call(SaveStartPageOrder);
  CommitQvModePage();
  if (!SaveChangesNoConfirm()) {
    Back();
    ReportFailedSave();
    return EFI_ABORTED;
  }
  Quit();
  if (reset) gResetRequired = TRUE;
  return EFI_SUCCESS;
}

void DiscardChanges() {
  if (!gSetupSaved) gResetRequired = FALSE;
  LoadPreviousValues(FALSE);
  RefreshFrontEndTexts();
  gSetupSaved = FALSE;
}

EFI_STATUS SaveChangesOnly() {
  if (!SaveChangesNoConfirm()) {
    Back();
    ReportFailedSave();
    return EFI_ABORTED;
  }
  TakeStoredLanguage();
  gSetupSaved = TRUE;
  Back();
  return EFI_SUCCESS;
}

void LoadOptimizedDefaults() {
  HookLoadDefaultsRequest(reinterpret_cast<UINTN>(gStdDefaultsCache), 0);
  Call(RememberOcProfile);
  if (IsQvModeShown()) {
    Call(RefreshQvModeAfterDefaults);
  }
  RefreshFrontEndTexts();
  BackToFrame();
}

// Code 15: the Boot page's working order becomes "BootOrder"; the working cache then reads it back,
// so a later save does not write the old order over it.
void SaveBootPageOrder() {
  if (&gBootPageOrder != nullptr && gBootPageOrder != nullptr && gBootPageOrderSize > 0) {
    gRT->SetVariable(const_cast<CHAR16 *>(u"BootOrder"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid),
                     kBootOrderAttributes, gBootPageOrderSize, gBootPageOrder);
    FreePoolAndNull(&gBootPageOrder);
    gBootPageOrderSize = 0;
    RefreshCacheEntry(kVarBootOrder);
  }
  ShowScreen(StartPage());
}

void ClearQuestionPassword() {
  ClearPopupPassword();
  RefreshPageRows(gCurrentPageNode);
  Back();
}

void EndMessageBox(UINT32 answer, bool refreshPage) {
  gMessageBoxAnswer = answer;
  CGuiManager::Instance().modalEnd = true;
  if (refreshPage && !gDeleteOptionPage) RefreshPageRows(gCurrentPageNode);
  Back();
}

void ExitToStartPage() {
  DiscardChanges();
  if (RestoreEntryLanguage != nullptr) RestoreEntryLanguage();
  ShowScreen(StartPage());
}

}  // namespace

const MSGBOX_TEMPLATE gGeneralHelpTemplate = {0, kStrGeneralHelp, kEngineHiiHandleValue, kStrKeyHelp};
const MSGBOX_TEMPLATE gInvalidCurrentPasswordTemplate = {0, kStrError, kEngineHiiHandleValue,
                                                         kStrInvalidCurrentPassword};
const MSGBOX_TEMPLATE gNoValidFileTemplate = {0, kStrError, kEngineHiiHandleValue, kStrNoValidFile};
const MSGBOX_TEMPLATE gSaveFailedTemplate = {0, kStrSaveFailedTitle, kEngineHiiHandleValue, kStrSaveFailed};

const MSGBOX_TEMPLATE *EngineTemplate(UINTN index) {
  return index < kMsgBoxTemplateCount ? &gMsgBoxTemplates[index] : nullptr;
}

void ShowConfirmation(const MSGBOX_TEMPLATE *msgTemplate, UINT32 code) {
  // Without a built pop-up nothing is shown.
  if (gConfirmationPopupRoot == nullptr) return;
  ShowConfirmPopup(msgTemplate, code);
}

// A save that a check refused has had its message from the check; one that ran and could not store a
// variable is told here. The notice is the Confirmation pop-up, not a modal box, because the caller is
// often that pop-up's own Ok: rebuilding it under its running handler would free the node in use.
void ReportFailedSave() {
  if (LastSaveRefused()) return;
  ShowConfirmation(&gSaveFailedTemplate, kActionNotice);
}

void RefreshFrontEndTexts() {
  // The help panel holds a copy of the focused question's help: it is fetched again in the language
  // of the moment before the frame's strings are read.
  if (ScreenRoot(&gAdvancedFrameRoot) != nullptr) Call(RefreshHelpText);
  for (ITEM_NODE *const *root : {&gAdvancedFrameRoot, &gQvModePageRoot, &gDFanPageRoot, &gMyFavoriteRoot}) {
    if (ScreenRoot(root) != nullptr) RefreshNodeStrings(*root);
  }
}

EFI_STATUS RunConfirmedAction(ITEM_DESCRIPTOR *ok) {
  if (ok == nullptr || ok == kNoDescriptor) return EFI_SUCCESS;
  return RunActionCode(ActionOf(ok));
}

EFI_STATUS CancelConfirmedAction(ITEM_DESCRIPTOR *cancel) {
  if (cancel == nullptr || cancel == kNoDescriptor) return EFI_SUCCESS;
  return CancelActionCode(ActionOf(cancel));
}

EFI_STATUS RunActionCode(UINT32 code) {
  switch (code) {
    case kActionSaveAndExit:
      return SaveAndLeave(false);
    case kActionSaveAndReset:
      return SaveAndLeave(true);
    case kActionExitWithoutSaving:
      DiscardChanges();
      Quit();
      return EFI_SUCCESS;
    case kActionSaveChanges:
      return SaveChangesOnly();
    case kActionPreviousValues:
      LoadPreviousValues(FALSE);
      TakeStoredLanguage();
      RefreshPrebuiltPages();
      BackToFrame();
      return EFI_SUCCESS;
    case kActionOptimizedDefaults:
      LoadOptimizedDefaults();
      return EFI_SUCCESS;
    case kActionSaveUserDefaults:
      SaveUserDefaults();
      TakeStoredLanguage();
      Back();
      return EFI_SUCCESS;
    case kActionRestoreUserDefaults:
      RestoreUserDefaults();
      RefreshFrontEndTexts();
      BackToFrame();
      return EFI_SUCCESS;
    case kActionResetWithoutSaving:
      // Nothing is discarded: a language written through at once stays.
      gResetRequired = TRUE;
      gSetupSaved = FALSE;
      Quit();
      return EFI_SUCCESS;
    case kActionSaveBootOrder:
      SaveBootPageOrder();
      return EFI_SUCCESS;
    case kActionExitToStartPage:
      ExitToStartPage();
      return EFI_SUCCESS;
    case kActionClearPassword:
      ClearQuestionPassword();
      return EFI_SUCCESS;
    case kActionRetryPassword:
      ReopenPasswordPopup();
      return EFI_SUCCESS;
    case kActionMessageBox:
      EndMessageBox(kMessageBoxAnswerOk, true);
      return EFI_SUCCESS;
    case kActionSaveBbsOrder:
      ShowScreen(StartPage());
      return EFI_SUCCESS;
    default:
      // Codes no confirmation uses (a fresh pop-up carries 0) only go back.
      Back();
      return EFI_SUCCESS;
  }
}

EFI_STATUS CancelActionCode(UINT32 code) {
  switch (code) {
    case kActionSaveBootOrder:
      ShowScreen(&gBootPageRoot);
      return EFI_SUCCESS;
    case kActionClearPassword:
      ReopenPasswordPopup();
      return EFI_SUCCESS;
    case kActionMessageBox:
      EndMessageBox(kMessageBoxAnswerCancel, false);
      return EFI_SUCCESS;
    case kActionSaveBbsOrder:
      ShowScreen(&gBbsPageRoot);
      return EFI_SUCCESS;
    case kActionSaveAndExit:
    case kActionExitWithoutSaving:
    case kActionSaveChanges:
    case kActionPreviousValues:
    case kActionOptimizedDefaults:
    case kActionSaveUserDefaults:
    case kActionRestoreUserDefaults:
    case kActionSaveAndReset:
    case kActionResetWithoutSaving:
    case kActionExitToStartPage:
    case kActionRetryPassword:
    case kActionNotice:
    case kActionNoValidFile:
    case kActionBack:
      Back();
      return EFI_SUCCESS;
    default:
      ShowScreen(StartPage());
      return EFI_SUCCESS;
  }
}

// --- Exit handlers ------------------------------------------------------------------------------

EFI_STATUS ConfirmSaveAndExit() {
  ShowConfirmation(EngineTemplate(kMsgBoxSaveAndExit), kActionSaveAndExit);
  return EFI_SUCCESS;
}
EFI_STATUS ConfirmExitWithoutSaving() {
  ShowConfirmation(EngineTemplate(kMsgBoxExitWithoutSaving), kActionExitWithoutSaving);
  return EFI_SUCCESS;
}
EFI_STATUS ConfirmSaveChanges() {
  ShowConfirmation(EngineTemplate(kMsgBoxSaveSetupValues), kActionSaveChanges);
  return EFI_SUCCESS;
}
EFI_STATUS ConfirmPreviousValues() {
  ShowConfirmation(EngineTemplate(kMsgBoxLoadPreviousValues), kActionPreviousValues);
  return EFI_SUCCESS;
}
EFI_STATUS ConfirmOptimizedDefaults() {
  ShowConfirmation(EngineTemplate(kMsgBoxLoadOptimizedDefaults), kActionOptimizedDefaults);
  return EFI_SUCCESS;
}
EFI_STATUS ConfirmSaveUserDefaults() {
  ShowConfirmation(EngineTemplate(kMsgBoxSaveUserDefaults), kActionSaveUserDefaults);
  return EFI_SUCCESS;
}
EFI_STATUS ConfirmRestoreUserDefaults() {
  ShowConfirmation(EngineTemplate(kMsgBoxRestoreUserDefaults), kActionRestoreUserDefaults);
  return EFI_SUCCESS;
}
EFI_STATUS ConfirmResetWithoutSaving() {
  ShowConfirmation(EngineTemplate(kMsgBoxResetWithoutSaving), kActionResetWithoutSaving);
  return EFI_SUCCESS;
}
EFI_STATUS ConfirmSaveAndReset() {
  ShowConfirmation(EngineTemplate(kMsgBoxSaveAndReset), kActionSaveAndReset);
  return EFI_SUCCESS;
}

EFI_STATUS OpenSaveReviewPopup() {
  ITEM_NODE *root = BuildSaveReviewPopup();
  if (root == nullptr) return EFI_OUT_OF_RESOURCES;
  ITEM_NODE *ok = FindNodeByKey(root, kSaveReviewOkKey);
  ShowReviewPopup(root, ok != nullptr ? NodeDescriptor(ok) : nullptr);
  return EFI_SUCCESS;
}

// --- Hot keys -----------------------------------------------------------------------------------

void SaveHotKey() {
  // The QV Mode page's working priorities are committed and then dropped, so they never overwrite
  // boot-priority edits made later on the frame.
  Call(WriteBootOrderToCache);
  if (IsFrameActive() || IsQvModeActive()) OpenSaveReviewPopup();
}

void PreviousValuesHotKey() {
  if (IsFrameActive()) ConfirmPreviousValues();
}

void OptimizedDefaultsHotKey() {
  if (IsFrameActive() || IsQvModeActive()) ConfirmOptimizedDefaults();
}

void GeneralHelpHotKey() {
  if (IsFrameActive() && gConfirmationPopupRoot != nullptr) ShowTallConfirmPopup(&gGeneralHelpTemplate, kActionNotice);
}

void ConfirmExitOnEsc() {
  if (IsFrameActive()) {
    ShowConfirmation(EngineTemplate(kMsgBoxExitWithoutSaving), kActionExitToStartPage);
  } else {
    Back();
  }
}

// --- The special-action table -------------------------------------------------------------------

namespace {
template <EFI_STATUS (*Handler)()>
void Run() {
  Handler();
}
// The update tool is a module of its own, reached weakly.
void RunQvFlash() {
  auto open = &OpenQvFlashFromSetup;
  if (open != nullptr) open();
}
constexpr UINT16 kSpecialActionQvFlash = 0x27;
}  // namespace

const SPECIAL_ACTION_ENTRY gSpecialActionTable[] = {
    {1, Run<ConfirmSaveAndExit>},           {2, Run<ConfirmExitWithoutSaving>}, {9, Run<OpenSaveReviewPopup>},
    {0x0A, Run<ConfirmResetWithoutSaving>}, {3, Run<ConfirmSaveChanges>},       {4, Run<ConfirmPreviousValues>},
    {5, Run<ConfirmOptimizedDefaults>},     {6, Run<ConfirmSaveUserDefaults>},  {7, Run<ConfirmRestoreUserDefaults>},
    {kSpecialActionQvFlash, RunQvFlash},    {kSpecialActionTableEnd, nullptr},
};
