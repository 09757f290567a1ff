// The Internet update's flow: the network stack switch, the start, the index, the download with its progress
// box, the check and the flash, and the result texts.
#include "gui/frontend/internet/internet_update.h"

#include <cstring>

#include "data/build_settings.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/variable.h"
#include "engine/core/hii/engine_strings.h"
#include "frontend.h"
#include "gui/frontend/internet/connection_page.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/update/firmware_image.h"
#include "gui/frontend/update/update_texts.h"
#include "gui/frontend/update/internet_flash_calls.h"
#include "gui/toolkit/gui_manager.h"
#include "protocols/flash_update.h"
#include "protocols/post_manager.h"
#include "runtime/hw/hw.h"
#include "runtime/memory.h"
#include "runtime/services.h"
#include "setup_data.h"

INTERNET_UPDATE_STATE gInternetUpdate = {};

namespace {

constexpr FallbackText kDownloadingText = {STR_NET_DOWNLOADING_FILE, u"Downloading file from the internet..."};
constexpr FallbackText kDownloadedText = {STR_NET_DOWNLOADED, u"Download successfully!"};
constexpr FallbackText kNoUtilityText = {STR_NO_UPDATE_UTILITY, u"The update utility is not part of this firmware."};

constexpr UINTN kTraceLevel = ~static_cast<UINTN>(0);
constexpr EFI_GUID kEnterQvUpdateGuid = EfiGuid("96569704-FCF8-4D11-9972-95C0E1FF65B7");
constexpr UINT32 kEnterQvUpdateAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT8 kFtmActive = 1;

// Texts of the update utility that this path shows too.
constexpr UINT16 kStrUpdateSuccessful = 555;
constexpr UINT16 kStrReallyUpdate = 556;
constexpr UINT16 kStrNotUefiImage = 557;
constexpr UINT16 kStrQvFlash = 591;
constexpr UINT16 kStrEmptyTitle = 592;
constexpr UINT16 kStrInternetButton = 597;

// The progress box: state words of the post manager's operation and the tick.
constexpr UINT8 kProgressOpen = 1;
constexpr UINT8 kProgressUpdate = 2;
constexpr UINT8 kProgressClose = 3;
constexpr UINT64 kProgressPeriod = 1000000;  // 100 ms in 100 ns units
constexpr UINT64 kResetDelay = 50000000;     // 5 s
constexpr UINT16 kPostCodePort = 0x80;
constexpr UINT8 kPostCodeFlashed = 0x55;
constexpr UINTN kConfirmChars = 100;

BOOLEAN AskWithMessageBox(UINT16 titleToken, UINT16 messageToken, const CHAR16 *messageText, UINT8 type) {
  UINT8 answer = 1;
  if (messageText != nullptr) {
    GuiMessageBoxTextMessage(titleToken, const_cast<CHAR16 *>(messageText), type, &answer);
  } else {
    GuiMessageBoxTokens(titleToken, messageToken, type, &answer);
  }
  return answer == 0;
}

// Whether the board reads the factory index: "FTMActiveFlag" absent, unreadable or 1.
BOOLEAN PrivateIndexChosen() {
  UINTN size = 0;
  PoolPtr<UINT8> flag(static_cast<UINT8 *>(GetVariableAlloc(u"FTMActiveFlag", &gFtmActiveFlagGuid, nullptr, &size)));
  return flag == nullptr || size < 1 || flag.get()[0] == kFtmActive;
}

void CopyAscii(CHAR8 *out, UINTN capacity, UINTN *used, const CHAR8 *text) {
  while (*text != 0 && *used + 1 < capacity) out[(*used)++] = *text++;
  out[*used] = 0;
}

UINT64 AppendDigits(UINT64 value, const CHAR8 *digits) {
  for (; digits != nullptr && *digits >= '0' && *digits <= '9'; ++digits) value = value * 10 + (*digits - '0');
  return value;
}

const CHAR8 *FlashText(FLASH_UPDATE_PROTOCOL *flash, FLASH_INFO_FIELD field, const CHAR8 *fallback) {
  const CHAR8 *text = FlashInfoPointer<const CHAR8>(flash, field);
  return text != nullptr ? text : fallback;
}

// The post manager's progress box, which is the front-end's while the graphical setup runs.
POST_SHOW_PROGRESS_BOX ProgressOperation() {
  POST_MANAGER_PROTOCOL *postManager = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gPostManagerProtocolGuid, nullptr, reinterpret_cast<VOID **>(&postManager))) ||
      postManager == nullptr) {
    return nullptr;
  }
  return postManager->ShowProgressBox;
}

void CallProgress(UINT8 action, UINTN percent) {
  POST_SHOW_PROGRESS_BOX progress = ProgressOperation();
  if (progress == nullptr) return;
  CHAR16 title[] = u"VORN Network";
  CHAR16 *message = LocalText(kDownloadingText);
  VOID *handle = nullptr;
  progress(action, title, message != nullptr ? message : const_cast<CHAR16 *>(kDownloadingText.English), nullptr,
           percent, &handle, nullptr);
  FreePoolAndNull(&message);
}

void RunOneGuiPass() {
  CGuiManager::Instance().RunPass();
}

void ShowInternetButton(UINT16 sourceId) {
  SetStringFromHiiAndRefresh(kStrInternetButton, gPageRootNode, 0, sourceId);
}

VOID EFIAPI ResetAfterFlash(EFI_EVENT, VOID *) {
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
}

// A written image ends as one written from a file: the reset comes after five seconds even while the message
// is shown, or when it is closed.
[[noreturn]] void FinishSuccessfulFlash() {
  EFI_EVENT timer = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, ResetAfterFlash, nullptr, &timer))) {
    gBS->SetTimer(timer, TimerRelative, kResetDelay);
  }
  if (gST->ConIn != nullptr) gST->ConIn->Reset(gST->ConIn, TRUE);
  gInternetQuestion(kStrEmptyTitle, kStrUpdateSuccessful, nullptr, MSGBOX_TYPE_OK);
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  for (;;) hw::IoWrite8(kPostCodePort, kPostCodeFlashed);
}

// Steps after a good download: the image's own driver, its check, the question and the write.
void CheckAndFlash(VOID *image, UINT64 size) {
  EFI_STATUS status = LoadImageFlashDriver(static_cast<const UINT8 *>(image), size);
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "LoadImageFlashDriver = %r\n", status);
    gInternetQuestion(kStrQvFlash, kStrNotUefiImage, nullptr, MSGBOX_TYPE_OK);
    RestoreResidentFlashDriver();
    ShowUpdatePageRoot();
    return;
  }
  FLASH_UPDATE_PROTOCOL *flash = nullptr;
  status = gBS->LocateProtocol(&gFlashUpdateProtocolGuid, nullptr, reinterpret_cast<VOID **>(&flash));
  if (!EFI_ERROR(status) && flash != nullptr) status = CheckFirmwareImage(image, EFI_SUCCESS, flash);
  if (EFI_ERROR(status) || flash == nullptr) {
    DebugPrint(kTraceLevel, "CheckFirmwareImage = %r\n", status);
    CHAR16 *text = LocalText(kNotProperBiosText);
    gInternetQuestion(kStrQvFlash, 0, text != nullptr ? text : kNotProperBiosText.English, MSGBOX_TYPE_OK);
    FreePoolAndNull(&text);
    RestoreResidentFlashDriver();
    ShowUpdatePageRoot();
    return;
  }
  auto showInfo = &ShowImageFirmwareInfo;
  if (showInfo != nullptr) showInfo();
  CHAR16 *downloaded = LocalText(kDownloadedText);
  CHAR16 *format = LocalText(kImageInfoText);
  CHAR16 details[kConfirmChars];
  SPrint(details, kConfirmChars, format != nullptr ? format : kImageInfoText.English,
         FlashText(flash, kFlashInfoModel, ""), FlashText(flash, kFlashInfoVersionMajor, ""),
         FlashText(flash, kFlashInfoVersionMinor, ""), FlashText(flash, kFlashInfoDate, ""));
  CHAR16 question[kConfirmChars];
  SPrint(question, kConfirmChars, u"%s\n%s", downloaded != nullptr ? downloaded : kDownloadedText.English, details);
  FreePoolAndNull(&format);
  FreePoolAndNull(&downloaded);
  if (!gInternetQuestion(kStrReallyUpdate, 0, question, MSGBOX_TYPE_YES_NO)) {
    RestoreResidentFlashDriver();
    ShowUpdatePageRoot();
    return;
  }
  ShowUpdatePageRoot();
  RunOneGuiPass();
  // What the message says when no flash utility fills in its own reason.
  CHAR16 errorText[kInternetFlashErrorChars] = {};
  CHAR16 *noUtility = LocalText(kNoUtilityText);
  SPrint(errorText, kInternetFlashErrorChars, u"%s", noUtility != nullptr ? noUtility : kNoUtilityText.English);
  FreePoolAndNull(&noUtility);
  auto flashImage = &FlashFirmwareImage;
  status = flashImage != nullptr ? flashImage(image, errorText) : EFI_UNSUPPORTED;
  if (!EFI_ERROR(status)) FinishSuccessfulFlash();
  DebugPrint(kTraceLevel, "FlashFirmwareImage = %r\n", status);
  CHAR16 *title = LocalText(kFlashFailedText);
  GuiShowMessageBox(title != nullptr ? title : const_cast<CHAR16 *>(kFlashFailedText.English), errorText,
                    MSGBOX_TYPE_OK, nullptr);
  FreePoolAndNull(&title);
  RunOneGuiPass();
  RestoreResidentFlashDriver();
  ShowUpdatePageRoot();
}

}  // namespace

INTERNET_QUESTION gInternetQuestion = AskWithMessageBox;

// ---------------------------------------------------------------------------------------------
// Small pieces.

void BuildIndexPath(BOOLEAN privateIndex, CHAR8 *path, UINTN capacity) {
  UINTN used = 0;
  path[0] = 0;
  CopyAscii(path, capacity, &used, "/pub/VORN/mb/idx");
  CopyAscii(path, capacity, &used, privateIndex ? "/AM4/private/" : "/Z2/");
  CopyAscii(path, capacity, &used, settings::kIndexModelName);
  CopyAscii(path, capacity, &used, ".idx");
}

UINT64 RunningFirmwareVersion() {
  FLASH_UPDATE_PROTOCOL *flash = ResidentFlashDriver();
  const UINT64 major = AppendDigits(0, FlashText(flash, kFlashInfoVersionMajor, settings::kFirmwareVersionMajor));
  const CHAR8 *minor = FlashText(flash, kFlashInfoVersionMinor, settings::kFirmwareVersionMinor);
  UINT64 value = major;
  for (const CHAR8 *c = minor; *c >= '0' && *c <= '9'; ++c) value = value * 10 + (*c - '0');
  return value;
}

void FormatAddress(const UINT8 *octets, CHAR16 *text, UINTN capacity) {
  SPrint(text, capacity, u"%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
}

// ---------------------------------------------------------------------------------------------
// The stack switch and the start.

BOOLEAN EnsureNetworkStackEnabled() {
  UINT32 stackAttributes = 0;
  UINT32 setupAttributes = 0;
  UINTN stackSize = 0;
  UINTN setupSize = 0;
  PoolPtr<UINT8> stack(static_cast<UINT8 *>(
      GetVariableAlloc(u"NetworkStackVar", &gNetworkStackVariableGuid, &stackAttributes, &stackSize)));
  PoolPtr<UINT8> setup(
      static_cast<UINT8 *>(GetVariableAlloc(u"Setup", &gSetupVariableGuid, &setupAttributes, &setupSize)));
  // Only what was read is written back: a missing or short variable stops here, and nothing changes.
  if (stack == nullptr || stackSize < 1 || setup == nullptr || setupSize <= kSetupNetworkBootOffset) {
    DebugPrint(kTraceLevel, "Network stack variables unreadable\n");
    return FALSE;
  }
  UINT8 *stackBytes = stack.get();
  UINT8 *setupBytes = setup.get();
  if (stackBytes[0] == 1 && (setupBytes[kSetupNetworkBootOffset] == kSetupNetworkBootForUpdate ||
                             setupBytes[kSetupNetworkStackOffset] != kSetupNetworkStackOff)) {
    return TRUE;
  }
  if (!gInternetQuestion(kStrUpdateTitle, kStrEnableNetworkStack, nullptr, MSGBOX_TYPE_YES_NO)) return FALSE;
  const UINT8 oldStack = stackBytes[0];
  stackBytes[0] = 1;
  setupBytes[kSetupNetworkBootOffset] = kSetupNetworkBootForUpdate;
  EFI_STATUS status = gRT->SetVariable(const_cast<CHAR16 *>(u"NetworkStackVar"), &gNetworkStackVariableGuid,
                                       stackAttributes, stackSize, stackBytes);
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "Set NetworkStackVar = %r\n", status);
    return FALSE;
  }
  status =
      gRT->SetVariable(const_cast<CHAR16 *>(u"Setup"), &gSetupVariableGuid, setupAttributes, setupSize, setupBytes);
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "Set Setup = %r\n", status);
    // The switch is all or nothing: the stack variable goes back to what it held.
    stackBytes[0] = oldStack;
    gRT->SetVariable(const_cast<CHAR16 *>(u"NetworkStackVar"), &gNetworkStackVariableGuid, stackAttributes, stackSize,
                     stackBytes);
    return FALSE;
  }
  UINT8 enter = 1;
  status = gRT->SetVariable(const_cast<CHAR16 *>(u"EnterQvUpdate"), &kEnterQvUpdateGuid, kEnterQvUpdateAttributes,
                            sizeof(enter), &enter);
  if (EFI_ERROR(status)) DebugPrint(kTraceLevel, "Set EnterQvUpdate = %r\n", status);
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  return FALSE;
}

void StartInternetUpdate() {
  if (!EnsureNetworkStackEnabled()) return;
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  state.ServerHost = PrivateIndexChosen() ? settings::kUpdateServerHostFactory : settings::kUpdateServerHost;
  if (state.Account == nullptr) {
    state.Account = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((kAccountChars + 1) * sizeof(CHAR16)));
  }
  if (state.Password == nullptr) {
    state.Password = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((kAccountChars + 1) * sizeof(CHAR16)));
  }
  if (state.Account == nullptr || state.Password == nullptr || BuildNetworkConnectionPage() == nullptr) {
    DebugPrint(kTraceLevel, "Internet update: out of resources\n");
    return;
  }
  state.PendingChoice = 0;
  ShowConnectionPage(kPanelConnectionType, kItemDhcp);
  if (state.Connected) FetchFirmwareIndex();
}

// The utility page's Internet button.
void StartInternetUpdate(ITEM_DESCRIPTOR *, void *) {
  StartInternetUpdate();
}

// ---------------------------------------------------------------------------------------------
// The index, the download and the results.

void FetchFirmwareIndex() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  CHAR8 path[kIndexPathChars];
  BuildIndexPath(PrivateIndexChosen(), path, sizeof(path));
  HTTP_HANDLE *handle = state.HttpHandle;
  EFI_STATUS status = EFI_NOT_READY;
  if (state.Http != nullptr && handle != nullptr)
    status = state.Http->GET_Idx(state.Http, handle, state.ServerHost, path);
  if (!EFI_ERROR(status) && (handle->RecordCount == 0 || handle->IdexDataptr == nullptr)) status = EFI_NOT_FOUND;
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "vornhttp->GET_Idx = %r\n", status);
    ShowConnectionResult(kResultIndexFailed);
    return;
  }
  ShowInternetButton(kStrInternetOnline);
  const IDX_DATA &newest = handle->IdexDataptr[0];
  DebugPrint(kTraceLevel, "internet: newest %ld, running %ld\n", newest.Version, RunningFirmwareVersion());
  if (newest.Version <= RunningFirmwareVersion()) {
    ShowConnectionResult(kResultUpToDate);
    return;
  }
  const UINTN used =
      SPrint(state.DownloadPath, kDownloadPathChars, u"%s/%s", newest.ROMPath != nullptr ? newest.ROMPath : u"",
             newest.Name != nullptr ? newest.Name : u"");
  if (newest.Name == nullptr || used == kPrintFailed || used + 1 >= kDownloadPathChars) {
    DebugPrint(kTraceLevel, "Index path unusable\n");
    ShowConnectionResult(kResultIndexFailed);
    return;
  }
  SetStringAndRefresh(kStrLatestFileName, newest.Name, gNetworkConnectionPageRoot, kItemFileName);
  ShowConnectionPage(kPanelNote, kItemNoteOk);
  ShowDownloadingText(FALSE);
}

void DownloadAndFlash() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  ShowDownloadingText(TRUE);
  RunOneGuiPass();
  CHAR8 path[kDownloadPathChars];
  UINTN n = 0;
  for (; n + 1 < kDownloadPathChars && state.DownloadPath[n] != 0; ++n) {
    const CHAR16 c = state.DownloadPath[n] == u'\\' ? u'/' : state.DownloadPath[n];
    path[n] = static_cast<CHAR8>(c);
  }
  path[n] = 0;
  DownloadProgressBox(TRUE);
  VOID *image = nullptr;
  UINT64 size = 0;
  EFI_STATUS status = EFI_NOT_READY;
  if (state.Download != nullptr && state.Download->CurrentHttpHandle != nullptr) {
    status = state.Download->DownloadFile(state.Download, state.ServerHost, path, TRUE, TRUE, &image, &size);
  }
  DownloadProgressBox(FALSE);
  if (!EFI_ERROR(status) && (image == nullptr || size == 0)) status = EFI_NOT_FOUND;
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "vorndownload->DownloadFile = %r\n", status);
    ShowConnectionResult(kResultDownloadFailed);
    return;
  }
  DebugPrint(kTraceLevel, "internet: downloaded %ld bytes\n", size);
  CheckAndFlash(image, size);
}

EFI_STATUS DownloadProgressBox(BOOLEAN open) {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  if (open && !state.ProgressOpen) {
    state.ProgressPercent = 0;
    CallProgress(kProgressOpen, 0);
    state.ProgressOpen = TRUE;
    if (!EFI_ERROR(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnDownloadProgressTimer, nullptr,
                                    &state.ProgressTimer))) {
      gBS->SetTimer(state.ProgressTimer, TimerPeriodic, kProgressPeriod);
    } else {
      state.ProgressTimer = nullptr;
    }
    return EFI_SUCCESS;
  }
  if (!open && state.ProgressOpen) {
    if (state.ProgressTimer != nullptr) gBS->CloseEvent(state.ProgressTimer);
    state.ProgressTimer = nullptr;
    state.ProgressOpen = FALSE;
    CallProgress(kProgressClose, state.ProgressPercent);
    return EFI_SUCCESS;
  }
  return EFI_INVALID_PARAMETER;
}

VOID EFIAPI OnDownloadProgressTimer(EFI_EVENT, VOID *) {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  UINT64 total = 0;
  UINT64 received = 0;
  if (state.Download != nullptr && state.Download->GetProgress != nullptr) {
    state.Download->GetProgress(state.Download, &total, &received);
  }
  if (total != 0) state.ProgressPercent = static_cast<UINTN>((received > total ? total : received) * 100 / total);
  CallProgress(kProgressUpdate, state.ProgressPercent);
}

void ShowConnectionResult(UINT8 kind) {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  DebugPrint(kTraceLevel, "internet: result %d\n", kind);
  UINT16 title = kStrConnectionFailed;
  UINT16 text = kStrCheckConnection;
  if (kind == kResultIndexFailed || kind == kResultDownloadFailed) {
    title = kStrFileNotFound;
    text = kStrServerConnectionFailed;
  } else if (kind == kResultUpToDate) {
    title = kStrSmile;
    text = kStrUpToDate;
  }
  SetStringFromHiiAndRefresh(kStrResultTitle, gNetworkConnectionPageRoot, kItemResultTitle, title);
  SetStringFromHiiAndRefresh(kStrResultText, gNetworkConnectionPageRoot, kItemResultText, text);
  if (kind == kResultLinkFailed || kind == kResultIndexFailed || kind == kResultDownloadFailed) {
    const BOOLEAN wasConnected = state.Connected;
    StopInternetLink();
    if (wasConnected) ShowInternetButton(kStrInternetOffline);
  }
  state.PendingChoice = 0;
  ShowConnectionPage(kPanelMessage, kItemMessageOk);
}

void ResetInternetUpdate() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  if (state.ProgressOpen) DownloadProgressBox(FALSE);
  StopInternetLink();
  ReleaseNetworkConnectionPage();
  if (state.Password != nullptr) std::memset(state.Password, 0, (kAccountChars + 1) * sizeof(CHAR16));
  FreePoolAndNull(&state.Account);
  FreePoolAndNull(&state.Password);
  const INTERNET_QUESTION question = gInternetQuestion;
  state = {};
  gInternetQuestion = question;
}
