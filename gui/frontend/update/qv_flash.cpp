// The update tool's flow: entry, the choice of a file, the check and the flash of its image, the boot-time
// capsule update, the reset that follows a flash, and the way out.
#include "gui/frontend/update/qv_flash.h"

#include <cstring>

#include "data/build_settings.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/system_table.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/variable.h"
#include "engine/core/hii/engine_strings.h"
#include "frontend.h"
#include "gui/frontend/board_info.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/files/volume_files.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/setup_run.h"
#include "gui/frontend/update/firmware_image.h"
#include "gui/frontend/update/update_texts.h"
#include "gui/frontend/update/qv_flash_state.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/widgets/progress_bar.h"
#include "protocols/setup_bridge.h"
#include "runtime/hw/hw.h"
#include "runtime/memory.h"
#include "runtime/services.h"
#include "string_ids.h"
#include "uefi/console_control.h"
#include "uefi/hob.h"

namespace {

constexpr UINT16 kScanEsc = 0x17;
constexpr UINT32 kMessageOk = 1;
constexpr UINT32 kMessageYesNo = 3;
constexpr UINT8 kAnswerYes = 0;

constexpr const FallbackText &kNotProperBios = kNotProperBiosText;
constexpr FallbackText kUpdateFailed = {STR_QVF_UPDATE_FAILED, u"Update failed!"};
constexpr FallbackText kUpdatingFailed = {STR_QVF_UPDATING_FAILED, u"Updating failed!"};
constexpr const FallbackText &kFlashFailedTitle = kFlashFailedText;
constexpr const FallbackText &kImageInfo = kImageInfoText;
constexpr UINTN kQuestionChars = 100;

// "Setup": the encryption notice shows when working byte 18 is 0 and stored byte 13 is 1.
constexpr UINTN kSetupVariableSize = 451;
constexpr UINTN kSetupWorkingNoticeOffset = 18;
constexpr UINTN kSetupStoredNoticeOffset = 13;
// "SIBoardItemControl": byte 9 hides the logo, byte 24 offers the Internet.
constexpr UINTN kBoardItemInternetOffset = 24;
constexpr UINT32 kEnterQvUpdateAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

constexpr UINT64 kResetDelay100ns = 50000000;  // 5 s
constexpr UINTN kAfterFlashStallUs = 500000;
constexpr UINT16 kPostCodePort = 0x80;
constexpr UINT8 kPostCodeFlashed = 0x55;

EFI_BOOT_MODE BootMode() {
  const auto *hob =
      static_cast<const EFI_HOB_HANDOFF_INFO_TABLE *>(EfiLibGetSystemConfigurationTable(&gEfiHobListGuid));
  if (hob == nullptr || hob->Header.HobType != EFI_HOB_TYPE_HANDOFF) return BOOT_WITH_FULL_CONFIGURATION;
  return hob->BootMode;
}

UINT8 AskTokens(UINT16 title, UINT16 text) {
  UINT8 answer = 1;
  GuiMessageBoxTokens(title, text, kMessageYesNo, &answer);
  return answer;
}

void ShowTokens(UINT16 title, UINT16 text) {
  GuiMessageBoxTokens(title, text, kMessageOk, nullptr);
}

void ShowTitleText(UINT16 title, const FallbackText &text) {
  CHAR16 *shown = LocalText(text);
  GuiMessageBoxTextMessage(title, shown != nullptr ? shown : const_cast<CHAR16 *>(text.English), kMessageOk, nullptr);
  FreePoolAndNull(&shown);
}

// The page starts on its drive list: the Internet button, which some boards add before the lists, must
// not take the focus from them when the page comes back after a file was read.
void ShowPage() {
  ITEM_NODE *drives = FindNodeByRowId(gQv.PageRoot, kQvRowDriveList);
  ShowItemTree(gQv.PageRoot, drives != nullptr ? NodeDescriptor(drives) : nullptr);
}

// One pass that only paints: during the flash no key, pointer or timer acts.
void PaintPass() {
  CGuiManager::Instance().RunPaintPass();
}

void ReadBoardItemControl() {
  UINTN size = 0;
  auto *bytes = static_cast<UINT8 *>(GetVariableAlloc(u"SIBoardItemControl", &kBoardItemControlGuid, nullptr, &size));
  gQv.LogoHidden = bytes != nullptr && size > kBoardItemFlagOffset && bytes[kBoardItemFlagOffset] != 0;
  gQv.InternetOffered = bytes != nullptr && size > kBoardItemInternetOffset && bytes[kBoardItemInternetOffset] != 0;
  FreePoolAndNull(&bytes);
}

ITEM_NODE *NodeOfRow(UINT32 row) {
  return FindNodeByRowId(gQv.PageRoot, row);
}

// The encryption notice: only while setup runs (the working copy comes through the bridge).
bool NoticeDeclined() {
  UINTN storedSize = 0;
  auto *stored = static_cast<UINT8 *>(GetVariableAlloc(u"Setup", &kSetupVariableGuid, nullptr, &storedSize));
  PoolBuffer storedOwner = PoolBuffer::Adopt(stored, storedSize);
  SETUP_BRIDGE_PROTOCOL *bridge = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gSetupBridgeProtocolGuid, nullptr, reinterpret_cast<VOID **>(&bridge))) ||
      bridge == nullptr || stored == nullptr || storedSize < kSetupVariableSize) {
    return false;
  }
  VOID *working = nullptr;
  UINTN workingSize = 0;
  if (EFI_ERROR(bridge->FindVariable(u"Setup", &kSetupVariableGuid, &working, &workingSize)) || working == nullptr ||
      workingSize <= kSetupWorkingNoticeOffset) {
    return false;
  }
  if (static_cast<const UINT8 *>(working)[kSetupWorkingNoticeOffset] != 0 || stored[kSetupStoredNoticeOffset] != 1) {
    return false;
  }
  return AskTokens(kStrQvNoticeTitle, kStrQvNoticeText) != kAnswerYes;
}

constexpr UINT32 kHelpRows[] = {kQvRowHelpBox, kQvRowHelpImage, kQvRowHelpCaption, kQvRowHelpText};

// The help box gives way to the bar while the flash runs, and comes back when it failed.
void ShowHelpBox() {
  for (UINT32 row : kHelpRows) {
    ITEM_NODE *node = NodeOfRow(row);
    if (node != nullptr && !NodeHasWidget(node)) CreateNodeWidgets(node);
  }
  SetEngineText(kStrQvStatus, u" ");
  RefreshRow(kQvRowStatus);
}

bool AskToUpdate() {
  FLASH_UPDATE_PROTOCOL *flash = CurrentFlashProtocol();
  const CHAR8 *model = FlashInfoPointer<const CHAR8>(flash, kFlashInfoModel);
  const CHAR8 *major = FlashInfoPointer<const CHAR8>(flash, kFlashInfoVersionMajor);
  const CHAR8 *minor = FlashInfoPointer<const CHAR8>(flash, kFlashInfoVersionMinor);
  const CHAR8 *date = FlashInfoPointer<const CHAR8>(flash, kFlashInfoDate);
  CHAR16 text[kQuestionChars + 1] = {};
  CHAR16 *format = LocalText(kImageInfo);
  SPrint(text, kQuestionChars + 1, format != nullptr ? format : kImageInfo.English, model != nullptr ? model : "",
         major != nullptr ? major : "", minor != nullptr ? minor : "", date != nullptr ? date : "");
  FreePoolAndNull(&format);
  UINT8 answer = 1;
  CHAR16 *title = HiiGetString(kEngineHiiHandleValue, kStrQvReallyUpdate, nullptr);
  GuiShowMessageBox(title != nullptr ? title : const_cast<CHAR16 *>(u""), text, kMessageYesNo, &answer);
  FreePoolAndNull(&title);
  return answer == kAnswerYes;
}

// The name the flashed image would have in the current folder, on the path line.
void ShowFlashedName() {
  FLASH_UPDATE_PROTOCOL *flash = CurrentFlashProtocol();
  const CHAR8 *model = FlashInfoPointer<const CHAR8>(flash, kFlashInfoModel);
  const CHAR8 *major = FlashInfoPointer<const CHAR8>(flash, kFlashInfoVersionMajor);
  const CHAR8 *minor = FlashInfoPointer<const CHAR8>(flash, kFlashInfoVersionMinor);
  CHAR16 *prefix = HiiGetString(kEngineHiiHandleValue, kStrQvFilePath, nullptr);
  CHAR16 line[kQvPathChars + kQvLineChars] = {};
  SPrint(line, kQvPathChars + kQvLineChars, u"%s%s%a-VORN-%a%a.CAP", prefix != nullptr ? prefix : u"", gQv.Path,
         model != nullptr ? model : "", major != nullptr ? major : "", minor != nullptr ? minor : "");
  FreePoolAndNull(&prefix);
  SetEngineText(kStrQvPathLine, line);
  RefreshRow(kQvRowPath);
}

void LockInput() {
  EFI_CONSOLE_CONTROL_PROTOCOL *console = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gEfiConsoleControlProtocolGuid, nullptr, reinterpret_cast<VOID **>(&console))) &&
      console != nullptr) {
    CHAR16 password[sizeof(settings::kUpdateInputLockPassword) / sizeof(CHAR16)];
    std::memcpy(password, settings::kUpdateInputLockPassword, sizeof(password));
    console->LockStdIn(console, password);
  }
}

// After a successful flash the system always resets: a timer in 5 s, the message's close, or the last resort.
[[noreturn]] void ResetAfterFlash() {
  EFI_EVENT timer = nullptr;
  if (!EFI_ERROR(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, ColdResetNotify, nullptr, &timer))) {
    gBS->SetTimer(timer, TimerRelative, kResetDelay100ns);
  }
  LockInput();
  if (gST->ConIn != nullptr) gST->ConIn->Reset(gST->ConIn, TRUE);
  ShowTokens(kStrQvEmpty, kStrQvUpdateDone);
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  for (;;) hw::IoWrite8(kPostCodePort, kPostCodeFlashed);
}

// Starts the image's own flash driver and has it check the image; the message of a refusal when it fails.
EFI_STATUS StartAndCheck(UINT8 *image, UINTN size, bool atBoot) {
  EFI_STATUS status = LoadImageFlashDriver(image, size);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "update: the image's flash driver did not start (%r)\n", status);
    // A buffer the resident driver refused (or could not judge) that holds a firmware volume is a foreign or
    // altered image; anything else is no firmware image at all.
    const bool refused = status == EFI_SECURITY_VIOLATION || ResidentFlashDriver() == nullptr;
    if (atBoot) {
      ShowTitleText(kStrQvEmpty, kUpdateFailed);
    } else if (refused && ImageHasFirmwareVolume(image, size)) {
      ShowTitleText(kStrQvMessageTitle, kNotProperBios);
    } else {
      ShowTokens(kStrQvMessageTitle, kStrQvNotUefiBios);
    }
    return status;
  }
  status = CheckFirmwareImage(image, EFI_SUCCESS, CurrentFlashProtocol());
  if (EFI_ERROR(status)) {
    DebugPrint(0, "update: the image's flash driver refused its image\n");
    RestoreResidentFlashDriver();
    ShowTitleText(atBoot ? kStrQvEmpty : kStrQvMessageTitle, atBoot ? kUpdateFailed : kNotProperBios);
  }
  return status;
}

// Reads, checks and flashes the file at path; false when the file cannot be opened.
bool UpdateFromFile(const CHAR16 *path) {
  if (NoticeDeclined()) return true;
  if (AskTokens(kStrQvMessageTitle, kStrQvReadFileAsk) != kAnswerYes) return true;
  EFI_FILE_PROTOCOL *file = OpenVolumeFile(&gFileSystemList, path, EFI_FILE_MODE_READ);
  if (file == nullptr) return false;
  VOID *bytes = nullptr;
  UINTN size = 0;
  const UINTN read = ReadWholeFile(file, &bytes, &size, 0);
  file->Close(file);
  DebugPrint(0, "update: read %d bytes\n", static_cast<UINT32>(read));
  if (read == 0) {
    ShowTokens(kStrQvMessageTitle, kStrQvReadFailed);
    return true;
  }
  // The buffer goes on every way that does not reset.
  PoolBuffer image = PoolBuffer::Adopt(bytes, size);
  if (EFI_ERROR(StartAndCheck(image.Data(), image.Size(), false))) return true;
  ShowImageFirmwareInfo();
  if (!AskToUpdate()) {
    RestoreResidentFlashDriver();
    return true;
  }
  ShowPage();
  PaintPass();
  ShowFlashedName();
  CHAR16 error[kFlashErrorChars * 2] = {};
  if (EFI_ERROR(FlashFirmwareImage(image.Data(), error))) {
    RestoreResidentFlashDriver();
    ShowFlashProgressBar(kFlashBarHidden);
    ShowHelpBox();
    CHAR16 *title = LocalText(kFlashFailedTitle);
    GuiShowMessageBox(title != nullptr ? title : const_cast<CHAR16 *>(kFlashFailedTitle.English), error, kMessageOk,
                      nullptr);
    FreePoolAndNull(&title);
    PaintPass();
    return true;
  }
  ResetAfterFlash();
}

// The flag goes back to 0 with the attributes it has: a write with others would be refused and leave the
// flag set, so every start would open the tool again.
EFI_STATUS ClearEnterQvUpdate() {
  UINT32 attributes = kEnterQvUpdateAttributes;
  UINTN size = 0;
  VOID *old = GetVariableAlloc(u"EnterQvUpdate", &kEnterQvUpdateGuid, &attributes, &size);
  if (old == nullptr) attributes = kEnterQvUpdateAttributes;
  FreePoolAndNull(&old);
  UINT8 cleared = 0;
  return gRT->SetVariable(const_cast<CHAR16 *>(u"EnterQvUpdate"), const_cast<EFI_GUID *>(&kEnterQvUpdateGuid),
                          attributes, sizeof(cleared), &cleared);
}

}  // namespace

FLASH_UPDATE_PROTOCOL *CurrentFlashProtocol() {
  FLASH_UPDATE_PROTOCOL *flash = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gFlashUpdateProtocolGuid, nullptr, reinterpret_cast<VOID **>(&flash)))) {
    return nullptr;
  }
  return flash;
}

EFI_STATUS EnterQvFlash() {
  gQv.HaveVolumes = TRUE;
  const EFI_STATUS scanned = ScanFileSystems();
  if (EFI_ERROR(scanned) || gFileSystemList.VolumeCount == 0) {
    FreeFileSystemList();
    gQv.HaveVolumes = FALSE;
  }
  ReadBoardItemControl();
  // The resident driver and the running firmware's identity are taken before any candidate's Check.
  ResidentFlashDriver();
  if (gQv.Path == nullptr) gQv.Path = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(kQvPathChars * sizeof(CHAR16)));
  if (gQv.Path == nullptr) return EFI_OUT_OF_RESOURCES;
  SPrint(gQv.Path, kQvPathChars, u"fs0:\\");
  SetPathLine();
  if (gQv.InternetOffered) {
    CHAR16 *offline = HiiGetString(kEngineHiiHandleValue, kStrQvInternetOffline, nullptr);
    if (offline != nullptr) SetEngineText(kStrQvInternetButton, offline);
    FreePoolAndNull(&offline);
  }
  SetEngineText(kStrQvStatus, u" ");
  ClearImageFirmwareInfo();
  if (BuildQvFlashPage() == nullptr) return EFI_OUT_OF_RESOURCES;
  ShowCurrentFirmwareInfo();
  if (gQv.HaveVolumes) FillQvFlashLists();

  if (!gQv.Entered) {
    gQv.RememberedRoot = gPageRootNode;
    gQv.RememberedFocus = gFocusItem;
  }
  ShowPage();
  ShowFlashProgressBar(kFlashBarHidden);
  gPageRootNode = gQv.PageRoot;
  gQv.Entered = TRUE;
  DebugPrint(0, "update: page shown\n");

  RunCapsuleBootUpdate();
  const EFI_BOOT_MODE mode = BootMode();
  if (gQv.InternetOffered && mode != BOOT_ON_FLASH_UPDATE && mode != BOOT_IN_RECOVERY_MODE &&
      BuildQvFlashMethodPopup() != nullptr) {
    ShowItemTree(gQv.MethodRoot, nullptr);
  }
  return ClearEnterQvUpdate();
}

void OpenQvFlashFromSetup() {
  EnterQvFlash();
}

EFI_STATUS ChooseQvFlashEntry(UINT64 entry) {
  CHAR16 path[kQvPathChars] = {};
  // A folder is walked into, a file read and checked; a row that is gone or does not fit changes nothing.
  const FOLDER_ENTRY taken = TakeFolderEntry(QvFlashBrowser(), entry, path);
  if (taken == FOLDER_ENTRY::None) return EFI_SUCCESS;
  if (taken == FOLDER_ENTRY::File && !UpdateFromFile(path)) return EFI_LOAD_ERROR;
  ShowPage();
  return EFI_SUCCESS;
}

EFI_STATUS FlashFirmwareImage(VOID *image, CHAR16 *errorText) {
  FLASH_UPDATE_PROTOCOL *flash = CurrentFlashProtocol();
  if (flash == nullptr) {
    CHAR16 *text = LocalText(kUpdatingFailed);
    SPrint(errorText, kFlashErrorChars, u"%s", text != nullptr ? text : kUpdatingFailed.English);
    FreePoolAndNull(&text);
    return EFI_NOT_FOUND;
  }
  LockInput();
  if (gST->ConIn != nullptr) gST->ConIn->Reset(gST->ConIn, FALSE);
  ShowFlashProcessing();
  const UINT32 *counter = FlashInfoPointer<const UINT32>(flash, kFlashInfoWorkCounter);
  gQv.FlashTotal = counter != nullptr ? *counter : 0;
  UINT32 *options = FlashInfoPointer<UINT32>(flash, kFlashInfoOptions);
  if (options != nullptr) *options = kFlashOptions;
  DebugPrint(0, "update: flashing %d blocks\n", gQv.FlashTotal);
  if (flash->Flash(image, OnFlashProgress, kFlashCallMode) != 0) {
    const CHAR8 *text = FlashInfoPointer<const CHAR8>(flash, kFlashInfoErrorText);
    SPrint(errorText, kFlashErrorChars, u"%a", text != nullptr ? text : "");
    DebugPrint(0, "update: flash failed\n");
    return EFI_UNSUPPORTED;
  }
  DebugPrint(0, "update: flash done\n");
  gBS->Stall(kAfterFlashStallUs);
  return EFI_SUCCESS;
}

VOID EFIAPI OnFlashProgress() {
  const UINT32 *counter = FlashInfoPointer<const UINT32>(CurrentFlashProtocol(), kFlashInfoWorkCounter);
  if (counter == nullptr || *counter > gQv.FlashTotal) return;
  UINT32 done = gQv.FlashTotal - *counter;
  ITEM_NODE *bar = NodeOfRow(kQvRowProgress);
  if (bar == nullptr || bar->Widget == nullptr) return;
  auto *progress = static_cast<CProgressBar *>(bar->Widget);
  // Only a changed share repaints: a pass per block would slow the write for nothing.
  const UINT32 percent =
      gQv.FlashTotal != 0 ? static_cast<UINT32>(static_cast<UINT64>(done) * 100 / gQv.FlashTotal) : 100;
  if (percent == gQv.FlashPercent && done != 0) return;
  gQv.FlashPercent = percent;
  progress->SetValue(&done, sizeof(done), gQv.FlashTotal);
  DebugPrint(0, "update: progress %d%%\n", percent);
  PaintPass();
}

void ShowFlashProgressBar(UINT32 mode) {
  ITEM_NODE *bar = NodeOfRow(kQvRowProgress);
  CElement *element = bar != nullptr ? NodeElement(bar) : nullptr;
  if (element == nullptr) return;
  element->SetVisible(mode != kFlashBarHidden);
}

void ShowFlashProcessing() {
  CHAR16 *text = HiiGetString(kEngineHiiHandleValue, kStrQvProcessing, nullptr);
  if (text != nullptr) SetEngineText(kStrQvStatus, text);
  FreePoolAndNull(&text);
  RefreshRow(kQvRowStatus);
  // The help box gives way to the bar.
  for (UINT32 row : kHelpRows) {
    ITEM_NODE *node = NodeOfRow(row);
    if (node != nullptr && NodeHasWidget(node)) DetachItemWidgets(node);
  }
  gQv.FlashPercent = 0;
  ShowFlashProgressBar(kFlashBarShown);
  ITEM_NODE *bar = NodeOfRow(kQvRowProgress);
  if (bar != nullptr && bar->Widget != nullptr) {
    UINT32 zero = 0;
    static_cast<CProgressBar *>(bar->Widget)->SetValue(&zero, sizeof(zero), 1);
  }
  PaintPass();
}

void RunCapsuleBootUpdate() {
  if (BootMode() != BOOT_ON_FLASH_UPDATE) return;
  VOID *image = nullptr;
  UINT64 size = 0;
  FindUpdateCapsule(&image, &size);
  if (image == nullptr || size == 0) {
    DebugPrint(0, "update: no capsule in memory\n");
    ShowTitleText(kStrQvEmpty, kUpdateFailed);
    return;
  }
  auto *bytes = static_cast<UINT8 *>(image);
  if (EFI_ERROR(StartAndCheck(bytes, static_cast<UINTN>(size), true))) return;
  CHAR16 error[kFlashErrorChars * 2] = {};
  if (EFI_ERROR(FlashFirmwareImage(bytes, error))) {
    RestoreResidentFlashDriver();
    ShowFlashProgressBar(kFlashBarHidden);
    ShowTitleText(kStrQvEmpty, kUpdateFailed);
    return;
  }
  ResetAfterFlash();
}

VOID EFIAPI ColdResetNotify(EFI_EVENT, VOID *) {
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
}

void LeaveQvFlash() {
  if (AskTokens(kStrQvMessageTitle, kStrQvLeaveAsk) != kAnswerYes) {
    ShowItemTree(gActiveItemTree == gQv.MethodRoot ? gQv.MethodRoot : gQv.PageRoot, nullptr);
    return;
  }
  gQv.MethodChoice = kQvMethodNone;
  const EFI_BOOT_MODE mode = BootMode();
  if (mode == BOOT_IN_RECOVERY_MODE) {
    gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
    for (;;) {
    }
  }
  gQv.Entered = FALSE;
  if (gQv.RememberedRoot != nullptr) {
    gPageRootNode = gQv.RememberedRoot;
    ShowItemTree(gQv.RememberedRoot, gQv.RememberedFocus);
    return;
  }
  // Entered at boot time there is no setup behind the tool yet: it starts now, with its password check.
  StartFrontEnd();
}

void OnQvFlashPageKey(ITEM_DESCRIPTOR *, void *) {
  if (CGuiManager::Instance().lastKey.ScanCode == kScanEsc) LeaveQvFlash();
}

void OnQvFlashExit(ITEM_DESCRIPTOR *, void *) {
  LeaveQvFlash();
}

void OnMethodStorage(ITEM_DESCRIPTOR *, void *) {
  if (gQv.MethodChoice != kQvMethodStorage) {
    gQv.MethodChoice = kQvMethodStorage;
    return;
  }
  gQv.MethodChoice = kQvMethodNone;
  ShowPage();
}

void OnMethodInternet(ITEM_DESCRIPTOR *item, void *event) {
  if (gQv.MethodChoice != kQvMethodInternet) {
    gQv.MethodChoice = kQvMethodInternet;
    return;
  }
  auto ensure = &EnsureNetworkStackEnabled;
  auto start = &StartInternetUpdate;
  if (ensure == nullptr || start == nullptr || !ensure()) return;
  gQv.MethodChoice = kQvMethodNone;
  start(item, event);
}

void OnMethodNext(ITEM_DESCRIPTOR *item, void *event) {
  if (gQv.MethodChoice == kQvMethodStorage) {
    OnMethodStorage(item, event);
  } else if (gQv.MethodChoice == kQvMethodInternet) {
    OnMethodInternet(item, event);
  }
}
