// The driver entry of the engine, its console notifications and its teardown.
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/boot_support.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/hooks/hook_overrides.h"
#include "engine/core/pages/application_calls.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/post_screen.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/start/engine_start.h"
#include "engine/forms/forms_calls.h"
#include "hooks.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "uefi/console.h"
#include "uefi/console_control.h"
#include "uefi/device_path.h"
#include "uefi/firmware_volume.h"
#include "uefi/graphics_output.h"
#include "uefi/hii.h"
#include "uefi/ifr.h"
#include "uefi/loaded_image.h"

UINT8 *gSetupDataBase = nullptr;

namespace {

constexpr UINTN kSubtypeGuidBytes = sizeof(EFI_GUID);
constexpr UINTN kDevicePathHeaderBytes = 4;
constexpr UINT16 kTitleStringId = 3;
constexpr UINT16 kVersionStringId = 4;

// The section buffer that holds the blob, kept for the life of the driver.
VOID *gSetupSection = nullptr;
UINTN gSetupDataSize = 0;

// Set once InitPostScreen has run from here (when the POST screen module does not tell).

EFI_EVENT gGraphicsOutputEvent = nullptr;
VOID *gGraphicsOutputRegistration = nullptr;

bool gPostManagerInstalled = false;
bool gFormBrowserInstalled = false;
bool gScreenInfoInstalled = false;

CONSOLE_NOTIFY_ENTRY gGraphicsOutputEntry = {nullptr,
                                             nullptr,
                                             kConsoleGraphicsOutput,
                                             &gEfiGraphicsOutputProtocolGuid,
                                             1,
                                             nullptr,
                                             nullptr,
                                             reinterpret_cast<VOID **>(&gGraphicsOutput)};
CONSOLE_NOTIFY_ENTRY gConsoleControlEntry = {nullptr, nullptr, kConsoleControl, &gEfiConsoleControlProtocolGuid,
                                             0,       nullptr, nullptr,         nullptr};
CONSOLE_NOTIFY_ENTRY gTextInputEntry = {nullptr, nullptr, kConsoleTextInput, &gEfiSimpleTextInProtocolGuid,
                                        0,       nullptr, nullptr,           nullptr};
CONSOLE_NOTIFY_ENTRY gTextOutputEntry = {
    nullptr, nullptr, kConsoleTextOutput, &gEfiSimpleTextOutProtocolGuid, 0, nullptr, nullptr, nullptr};
CONSOLE_NOTIFY_ENTRY gPointerEntry = {nullptr, nullptr, kConsolePointer, &gPointerInputProtocolGuid,
                                      0,       nullptr, nullptr,         nullptr};

constexpr UINT32 kPostScreenConsoles = kConsoleGraphicsOutput | kConsoleControl | kConsoleTextOutput;

// InitPostScreen takes the console control interface; until it has, the POST screen is not up.
bool PostScreenTaken() {
  return gConsoleControl != nullptr;
}

void RunInitPostScreen() {
  InitPostScreen();
}

void RunInitPostGraphics() {
  InitPostGraphics();
  gPostGraphicsStarted = TRUE;
}

// The system table changed: its CRC must follow.
void UpdateSystemTableCrc() {
  gST->Hdr.CRC32 = 0;
  UINT32 crc = 0;
  if (!EFI_ERROR(gBS->CalculateCrc32(gST, gST->Hdr.HeaderSize, &crc))) gST->Hdr.CRC32 = crc;
}

void RegisterEngineStrings(EFI_HANDLE imageHandle) {
  EFI_HII_PACKAGE_LIST_HEADER *packageList = nullptr;
  if (EFI_ERROR(gBS->OpenProtocol(imageHandle, const_cast<EFI_GUID *>(&gEfiHiiPackageListProtocolGuid),
                                  reinterpret_cast<VOID **>(&packageList), imageHandle, nullptr,
                                  EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
    return;
  }
  EFI_HII_DATABASE_PROTOCOL *database = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiHiiDatabaseProtocolGuid, nullptr, reinterpret_cast<VOID **>(&database)))) {
    return;
  }
  const EFI_STATUS status = database->NewPackageList(database, packageList, nullptr, &gEngineHiiHandle);
  DebugPrint(0, "vorn: engine strings and font registered: %r\n", status);
}

// Title and version lines of the text page are the engine's strings 3 and 4 whatever the build
// stored.
void FixScreenStrings() {
  if (gSetupDataBase == nullptr || gSetupDataSize < sizeof(SETUP_DATA)) return;
  const auto *header = reinterpret_cast<const SETUP_DATA *>(gSetupDataBase);
  const UINT32 offset = header->ScreenStringOffset;
  if (offset > gSetupDataSize || gSetupDataSize - offset < sizeof(SCREEN_STRING_INFO)) return;
  auto *strings = reinterpret_cast<SCREEN_STRING_INFO *>(gSetupDataBase + offset);
  if (strings->TitleToken != kTitleStringId) strings->TitleToken = kTitleStringId;
  if (strings->VersionToken != kVersionStringId) strings->VersionToken = kVersionStringId;
}

void InstallEngineProtocols() {
  gEngineHandle = nullptr;
  if (EFI_ERROR(gBS->InstallProtocolInterface(&gEngineHandle, const_cast<EFI_GUID *>(&gPostManagerProtocolGuid),
                                              EFI_NATIVE_INTERFACE, &gPostManagerProtocol))) {
    return;
  }
  gPostManagerInstalled = true;
  auto uninstall = &UninstallOtherFormBrowsers;
  if (uninstall != nullptr) uninstall();
  EFI_FORM_BROWSER2_PROTOCOL *browser = &gFormBrowser2Protocol;
  if (browser != nullptr) {
    gFormBrowserInstalled = !EFI_ERROR(gBS->InstallProtocolInterface(
        &gEngineHandle, const_cast<EFI_GUID *>(&gEfiFormBrowser2ProtocolGuid), EFI_NATIVE_INTERFACE, browser));
  }
  gScreenInfoInstalled = !EFI_ERROR(gBS->InstallProtocolInterface(
      &gEngineHandle, const_cast<EFI_GUID *>(&gScreenInfoProtocolGuid), EFI_NATIVE_INTERFACE, &gScreenInfoProtocol));
}

void CloseConsoleEvents() {
  for (CONSOLE_NOTIFY_ENTRY **entry = gConsoleNotifyList; *entry != nullptr; ++entry) {
    if ((*entry)->Event != nullptr) gBS->CloseEvent((*entry)->Event);
    (*entry)->Event = nullptr;
    (*entry)->Registration = nullptr;
  }
  if (gGraphicsOutputEvent != nullptr) gBS->CloseEvent(gGraphicsOutputEvent);
  gGraphicsOutputEvent = nullptr;
  gGraphicsOutputRegistration = nullptr;
}

}  // namespace

CONSOLE_NOTIFY_ENTRY *gConsoleNotifyList[] = {&gGraphicsOutputEntry, &gConsoleControlEntry, &gTextInputEntry,
                                              &gTextOutputEntry,     &gPointerEntry,        nullptr};

EFI_STATUS ReadSetupData(EFI_HANDLE imageHandle) {
  EFI_LOADED_IMAGE_PROTOCOL *loadedImage = nullptr;
  EFI_STATUS status = gBS->HandleProtocol(imageHandle, const_cast<EFI_GUID *>(&gEfiLoadedImageProtocolGuid),
                                          reinterpret_cast<VOID **>(&loadedImage));
  if (EFI_ERROR(status)) return status;
  EFI_FIRMWARE_VOLUME2_PROTOCOL *fv = nullptr;
  status = gBS->HandleProtocol(loadedImage->DeviceHandle, const_cast<EFI_GUID *>(&gEfiFirmwareVolume2ProtocolGuid),
                               reinterpret_cast<VOID **>(&fv));
  if (EFI_ERROR(status)) return status;
  // The image's own file: the GUID behind the header of its file path's first node.
  const auto *node = reinterpret_cast<const UINT8 *>(loadedImage->FilePath);
  if (node == nullptr) return EFI_NOT_FOUND;
  const UINT16 nodeLength = static_cast<UINT16>(node[2] | (node[3] << 8));
  if (nodeLength < kDevicePathHeaderBytes + sizeof(EFI_GUID)) return EFI_NOT_FOUND;
  EFI_GUID fileName;
  __builtin_memcpy(&fileName, node + kDevicePathHeaderBytes, sizeof(fileName));

  for (UINTN instance = 0;; ++instance) {
    VOID *buffer = nullptr;
    UINTN size = 0;
    UINT32 authentication = 0;
    status =
        fv->ReadSection(fv, &fileName, EFI_SECTION_FREEFORM_SUBTYPE_GUID, instance, &buffer, &size, &authentication);
    if (!EFI_ERROR(status) && buffer != nullptr && size >= kSubtypeGuidBytes &&
        EfiCompareMem(buffer, &gSetupDataSectionGuid, kSubtypeGuidBytes) == 0) {
      gSetupSection = buffer;
      gSetupDataBase = static_cast<UINT8 *>(buffer) + kSubtypeGuidBytes;
      gSetupDataSize = size - kSubtypeGuidBytes;
      return EFI_SUCCESS;
    }
    if (buffer != nullptr) gBS->FreePool(buffer);
    if (EFI_ERROR(status)) return status;
  }
}

void SplitSetupData() {
  auto attach = &AttachSetupData;
  if (attach != nullptr && gSetupDataBase != nullptr) attach(reinterpret_cast<SETUP_DATA *>(gSetupDataBase));
  gProgressBar = static_cast<PROGRESS_BAR_INFO *>(EfiLibAllocateZeroPool(sizeof(PROGRESS_BAR_INFO)));
  if (gProgressBar != nullptr) {
    gProgressBar->DrawnOnLogo = FALSE;
    gProgressBar->Initialised = FALSE;
  }
}

EFI_STATUS RegisterConsoleNotifications() {
  for (CONSOLE_NOTIFY_ENTRY **entry = gConsoleNotifyList; *entry != nullptr; ++entry) {
    CONSOLE_NOTIFY_ENTRY *e = *entry;
    if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ConsoleArrivalNotify, e, &e->Event))) {
      e->Event = nullptr;
      continue;
    }
    gBS->RegisterProtocolNotify(const_cast<EFI_GUID *>(e->Protocol), e->Event, &e->Registration);
    // A console already installed is taken at once.
    gBS->SignalEvent(e->Event);
  }
  EFI_STATUS status =
      gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, GraphicsOutputArrivalNotify, nullptr, &gGraphicsOutputEvent);
  if (EFI_ERROR(status)) {
    gGraphicsOutputEvent = nullptr;
    return status;
  }
  status = gBS->RegisterProtocolNotify(const_cast<EFI_GUID *>(&gEfiGraphicsOutputProtocolGuid), gGraphicsOutputEvent,
                                       &gGraphicsOutputRegistration);
  if (EFI_ERROR(status)) return status;
  gBS->SignalEvent(gGraphicsOutputEvent);
  return EFI_SUCCESS;
}

void EFIAPI ConsoleArrivalNotify(EFI_EVENT, VOID *context) {
  auto *entry = static_cast<CONSOLE_NOTIFY_ENTRY *>(context);
  // Once setup or the boot has begun, arriving consoles are not the POST screen's business.
  if (entry == nullptr || gPostStatus >= POST_STATUS_SETUP) return;
  EFI_HANDLE handle = nullptr;
  for (;;) {
    UINTN count = 0;
    EFI_HANDLE *handles = nullptr;
    if (EFI_ERROR(gBS->LocateHandleBuffer(ByRegisterNotify, nullptr, entry->Registration, &count, &handles)) ||
        count == 0) {
      if (handles != nullptr) gBS->FreePool(handles);
      return;
    }
    handle = handles[0];
    gBS->FreePool(handles);
    VOID *path = nullptr;
    // A handle without a device path (a splitter's virtual handle) is passed over.
    if (entry->NeedDevicePath == 1 &&
        EFI_ERROR(gBS->HandleProtocol(handle, const_cast<EFI_GUID *>(&gEfiDevicePathProtocolGuid), &path))) {
      continue;
    }
    break;
  }
  entry->Handle = handle;
  gBS->HandleProtocol(handle, const_cast<EFI_GUID *>(entry->Protocol), &entry->Interface);
  if (entry->InterfaceOut != nullptr) *entry->InterfaceOut = entry->Interface;

  if ((gConsolePresentMask & entry->Bit) != 0) return;
  if (entry->Bit == kConsoleTextInput) {
    if (gST->ConIn == nullptr) return;
    gST->ConsoleInHandle = gST->ConsoleOutHandle;
    UpdateSystemTableCrc();
    gConsolePresentMask |= kConsoleTextInput;
  } else {
    gConsolePresentMask |= static_cast<UINT32>(entry->Bit);
  }

  if ((gConsolePresentMask & kPostScreenConsoles) != kPostScreenConsoles) return;
  if (!PostScreenTaken()) RunInitPostScreen();
  if ((gConsolePresentMask & kPostScreenConsoles) == kPostScreenConsoles && gST->ConIn != nullptr &&
      !gPostGraphicsStarted) {
    RunInitPostGraphics();
  }
}

void EFIAPI GraphicsOutputArrivalNotify(EFI_EVENT, VOID *) {
  LocateGraphicsOutput();
}

void StartPostScreenIfNeeded() {
  if (!PostScreenTaken()) RunInitPostScreen();
  if (!gPostGraphicsStarted) RunInitPostGraphics();
}

EFI_STATUS ReleaseEngineResources(EFI_STATUS status) {
  auto application = &ReleaseTextSetupApplication;
  if (application != nullptr) application(gPostFlowNesting > 2 ? TRUE : FALSE);
  // The refresh events watch questions of the pages freed below: none may fire once setup has ended.
  auto refreshEvents = &ReleaseRefreshEvents;
  if (refreshEvents != nullptr) refreshEvents();
  auto callbacks = &InvokeAllControlCallbacks;
  if (callbacks != nullptr) callbacks(EFI_BROWSER_ACTION_FORM_CLOSE);
  // The cache's entries sit behind a header of the forms layer's: only that layer frees it whole.
  auto freeCache = &FreeVariableCache;
  if (&gVariableCache != nullptr && freeCache != nullptr) freeCache(&gVariableCache);
  auto freeDynamic = &FreeDynamicSetupData;
  if (freeDynamic != nullptr) freeDynamic();
  FreeGlyphWidthTable();
  if (gST != nullptr && gST->ConOut != nullptr) {
    gST->ConOut->Reset(gST->ConOut, FALSE);
    gST->ConOut->ClearScreen(gST->ConOut);
    gST->ConOut->EnableCursor(gST->ConOut, FALSE);
  }
  return status;
}

void UnloadEngine() {
  CloseConsoleEvents();
  if (gPostManagerInstalled) {
    gBS->UninstallProtocolInterface(gEngineHandle, const_cast<EFI_GUID *>(&gPostManagerProtocolGuid),
                                    &gPostManagerProtocol);
  }
  if (gFormBrowserInstalled) {
    gBS->UninstallProtocolInterface(gEngineHandle, const_cast<EFI_GUID *>(&gEfiFormBrowser2ProtocolGuid),
                                    &gFormBrowser2Protocol);
  }
  if (gScreenInfoInstalled) {
    gBS->UninstallProtocolInterface(gEngineHandle, const_cast<EFI_GUID *>(&gScreenInfoProtocolGuid),
                                    &gScreenInfoProtocol);
  }
  gPostManagerInstalled = gFormBrowserInstalled = gScreenInfoInstalled = false;
  gEngineHandle = nullptr;
  UninstallPostHotKeyProtocol();
  if (gPostKeyTimer != nullptr) {
    gBS->CloseEvent(gPostKeyTimer);
    gPostKeyTimer = nullptr;
  }
  FreePoolAndNull(&gProgressBar);
  FreeScreenBuffers();
  FreeKeyOptionList();
  FreeGlyphWidthTable();
  if (gSetupSection != nullptr) gBS->FreePool(gSetupSection);
  gSetupSection = nullptr;
  gSetupDataBase = nullptr;
  gSetupDataSize = 0;
  gConsoleControl = nullptr;  // the next entry starts the POST screen afresh
}

EFI_STATUS EngineDriverEntry(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE *systemTable) {
  SetServiceTables(imageHandle, systemTable);
  RouteFatalStopsToDebugOutput();
  RegisterEngineStrings(imageHandle);
  EFI_STATUS status = LocateHiiProtocols();
  if (EFI_ERROR(status)) return status;

  // The text screen buffers are where every POST text and dialog is drawn: without them the
  // engine cannot work.
  if (EFI_ERROR(AllocateScreenBuffers())) {
    UnloadEngine();
    return EFI_OUT_OF_RESOURCES;
  }

  status = ReadSetupData(imageHandle);
  if (EFI_ERROR(status)) {
    ReleaseEngineResources(status);
    UnloadEngine();
    return status;
  }
  SplitSetupData();
  FixScreenStrings();

  auto build = &BuildVariableCache;
  if (build != nullptr) {
    status = build(&gVariableCache, nullptr);
    // A blob without static variables has nothing to cache before the formsets are merged.
    auto count = &GetVariableCount;
    if (status == EFI_NOT_READY && count != nullptr && count() == 0) status = EFI_SUCCESS;
    if (EFI_ERROR(status)) {
      UnloadEngine();
      return status;
    }
  }

  RunHook(HOOK_ENTRY_COMPLETE, [] { EntryCompleteDefault(); });
  gPostStatus = POST_STATUS_STARTING;
  InstallEngineProtocols();

  status = RegisterConsoleNotifications();
  if (EFI_ERROR(status)) {
    // The image is unloaded after a failing entry: nothing may still point into it.
    ReleaseEngineResources(status);
    UnloadEngine();
  }
  DebugPrint(0, "vorn: engine entry: %r\n", status);
  return status;
}
