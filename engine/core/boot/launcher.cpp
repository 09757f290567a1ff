// The launcher and its roads: boot options, boot menu items, firmware-volume files, file paths.
#include "engine/core/boot/launcher.h"

#include <cstring>

#include "engine/core/base/debug_print.h"
#include "engine/core/base/device_path.h"
#include "engine/core/base/named_event.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/boot/boot_parse.h"
#include "engine/core/boot/boot_support.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/hooks/hook_overrides.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/post_screen.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/screen_draw.h"
#include "engine/core/screen/text_utils.h"
#include "hooks.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/block_io.h"
#include "uefi/console.h"
#include "uefi/console_control.h"
#include "uefi/file_system.h"
#include "uefi/firmware_volume.h"
#include "uefi/global_variable.h"
#include "uefi/loaded_image.h"
#include "uefi/runtime_services.h"
#include "uefi/shell.h"
#include "uefi/status_code.h"
#include "uefi/usb_io.h"

EFI_HANDLE gLastBootImage = nullptr;

namespace {

constexpr CHAR16 kRemovableLoader[] = u"\\EFI\\BOOT\\BOOTX64.EFI";
constexpr UINT32 kBootCurrentAttributes = kEfiVariableBsRt;
constexpr UINT32 kErrorMajor = EFI_ERROR_CODE | EFI_ERROR_MAJOR;
constexpr UINT16 kStrSecureBootTitle = 126;
constexpr UINT16 kStrSecureBootText = 127;
constexpr UINT16 kStrOk = 56;
constexpr UINT8 kMessageBoxButtonList = 4;
constexpr UINTN kShellTextMode = 3;
constexpr UINT8 kBrightWhite = 0x0F;
// The cell of the console's font: a text mode needs columns x 8 by rows x 19 pixels of the screen.
constexpr UINTN kGlyphWidth = 8;
constexpr UINTN kGlyphHeight = 19;

// The hard-drive media node: partition number at 4, signature at 24, signature type at 41.
constexpr UINTN kHdPartitionNumber = 4;
constexpr UINTN kHdSignature = 24;
constexpr UINTN kHdSignatureBytes = 16;
constexpr UINTN kHdSignatureType = 41;
constexpr UINTN kHdNodeSize = 42;
// USB short-form nodes.
constexpr UINTN kWwidVendor = 6, kWwidProduct = 8, kWwidSerial = 10;
constexpr UINTN kClassVendor = 4, kClassProduct = 6, kClassClass = 8, kClassSubClass = 9, kClassProtocol = 10;
constexpr UINTN kUsbClassNodeSize = 11;
constexpr UINT16 kAnyId = 0xFFFF;
constexpr UINT8 kAnyByte = 0xFF;

// The shell watch: one event per shell protocol, armed while an image runs.
EFI_EVENT gShellWatch[2] = {};
VOID *gShellRegistration[2] = {};
const EFI_GUID *const kShellProtocols[2] = {&gEfiShellInterfaceGuid, &gEfiShellProtocolGuid};

void ReportCode(UINT32 type, UINT32 value) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gEfiStatusCodeRuntimeProtocolGuid), nullptr, &interface))) {
    return;
  }
  static_cast<EFI_STATUS_CODE_PROTOCOL *>(interface)->ReportStatusCode(type, value, 0, nullptr, nullptr);
}

void EFIAPI EmptyNotify(EFI_EVENT, VOID *) {}

void CloseShellWatch() {
  for (EFI_EVENT &event : gShellWatch) {
    if (event != nullptr) gBS->CloseEvent(event);
    event = nullptr;
  }
}

void EFIAPI ShellArrived(EFI_EVENT, VOID *context) {
  const auto *protocol = static_cast<const EFI_GUID *>(context);
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(protocol), nullptr, &interface))) return;
  ClearBootLogoStatus();
  if (auto clear = &ClearGraphicsScreen; clear != nullptr) clear();
  if (gST->ConOut != nullptr) gST->ConOut->ClearScreen(gST->ConOut);
  CloseShellWatch();
  if (gST->ConOut != nullptr) {
    gST->ConOut->EnableCursor(gST->ConOut, TRUE);
    gST->ConOut->SetMode(gST->ConOut, kShellTextMode);
  }
}

void ArmShellWatch() {
  for (UINTN i = 0; i < 2; ++i) {
    if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ShellArrived,
                                   const_cast<EFI_GUID *>(kShellProtocols[i]), &gShellWatch[i]))) {
      gShellWatch[i] = nullptr;
      continue;
    }
    if (EFI_ERROR(gBS->RegisterProtocolNotify(const_cast<EFI_GUID *>(kShellProtocols[i]), gShellWatch[i],
                                              &gShellRegistration[i]))) {
      gBS->CloseEvent(gShellWatch[i]);
      gShellWatch[i] = nullptr;
    }
  }
}

void RestoreLogoResolution() {
  if (gGraphicsOutput == nullptr || gGraphicsOutput->Mode == nullptr || gGraphicsOutput->Mode->Info == nullptr) return;
  if (gLogoState.ScreenWidth == 0 || gLogoState.ScreenHeight == 0) return;
  if (gLogoState.ScreenWidth == gGraphicsOutput->Mode->Info->HorizontalResolution &&
      gLogoState.ScreenHeight == gGraphicsOutput->Mode->Info->VerticalResolution) {
    return;
  }
  UINT64 width = gLogoState.ScreenWidth;
  UINT64 height = gLogoState.ScreenHeight;
  if (auto nearest = &SetNearestGopMode; nearest != nullptr) nearest(&width, &height);
}

// EFI_SECURITY_VIOLATION (and on the EFI road EFI_ACCESS_DENIED) is explained to the user.
void ShowSecureBootMessage(EFI_STATUS status, bool efiRoad) {
  if (status != EFI_SECURITY_VIOLATION && !(efiRoad && status == EFI_ACCESS_DENIED)) return;
  if (auto select = &SelectTextMode; select != nullptr) select();
  if (auto clear = &ClearScreen; clear != nullptr) clear();
  const UINT64 saved = gPostStatus;
  if (efiRoad) gPostStatus = POST_STATUS_GUI_SETUP;
  CHAR16 *title = HiiGetString(kEngineHiiHandleValue, kStrSecureBootTitle, nullptr);
  CHAR16 *text = HiiGetString(kEngineHiiHandleValue, kStrSecureBootText, nullptr);
  if (auto box = &TextMessageBoxEx; box != nullptr && title != nullptr && text != nullptr) {
    UINT16 buttons[] = {kStrOk};
    UINT8 result = 0;
    box(title, text, nullptr, 0, kMessageBoxButtonList, buttons, 1, nullptr, 0, &result, nullptr);
  }
  FreePoolAndNull(&title);
  FreePoolAndNull(&text);
  if (efiRoad) {
    gPostStatus = saved;
    ClearBootLogoStatus();
  }
}

bool TextModeFits(UINTN mode, UINT32 width, UINT32 height) {
  UINTN columns = 0, rows = 0;
  if (EFI_ERROR(gST->ConOut->QueryMode(gST->ConOut, mode, &columns, &rows))) return false;
  return columns * kGlyphWidth <= width && rows * kGlyphHeight <= height;
}

// Setup, the native mode and the logo's resolution set the graphics mode directly, behind the text
// console's back: its text mode may then need more pixels than the screen has, and every clear or
// scroll fails (a shell that clears the screen first ends at once). The image gets the largest text
// mode that fits; a text mode that fits is left alone, and with it whatever the screen shows.
void KeepTextModeOnScreen() {
  if (gST->ConOut == nullptr || gST->ConOut->Mode == nullptr) return;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gGraphicsOutput;
  if (gop == nullptr) {
    VOID *interface = nullptr;
    if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gEfiGraphicsOutputProtocolGuid), nullptr, &interface))) {
      return;
    }
    gop = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL *>(interface);
  }
  if (gop == nullptr || gop->Mode == nullptr || gop->Mode->Info == nullptr) return;
  const UINT32 width = gop->Mode->Info->HorizontalResolution;
  const UINT32 height = gop->Mode->Info->VerticalResolution;
  const INT32 current = gST->ConOut->Mode->Mode;
  if (current >= 0 && TextModeFits(static_cast<UINTN>(current), width, height)) return;
  for (INT32 mode = gST->ConOut->Mode->MaxMode - 1; mode >= 0; --mode) {
    if (!TextModeFits(static_cast<UINTN>(mode), width, height)) continue;
    const EFI_STATUS status = gST->ConOut->SetMode(gST->ConOut, static_cast<UINTN>(mode));
    DebugPrint(0, "Boot: text mode %d did not fit %d x %d, mode %d: %r\n", current, width, height, mode, status);
    return;
  }
}

// LoadImage with boot policy TRUE; a handle that a refused load still gave is unloaded.
EFI_STATUS Load(const EFI_DEVICE_PATH_PROTOCOL *path, EFI_HANDLE *image) {
  *image = nullptr;
  const EFI_STATUS status =
      gBS->LoadImage(TRUE, gImageHandle, const_cast<EFI_DEVICE_PATH_PROTOCOL *>(path), nullptr, 0, image);
  if (EFI_ERROR(status)) {
    if (*image != nullptr) gBS->UnloadImage(*image);
    *image = nullptr;
  }
  return status;
}

bool NodeIs(const UINT8 *node, UINT8 type, UINT8 subType) {
  return node != nullptr && (node[0] & 0x7F) == type && node[1] == subType;
}

UINTN FirstNodeLength(const UINT8 *path, UINTN size) {
  if (path == nullptr || size < kDevicePathNodeHeader) return 0;
  const UINTN length = ReadU16At(path + 2);
  return length >= kDevicePathNodeHeader && length <= size ? length : 0;
}

EFI_HANDLE FileSystemOnWholePath(const EFI_DEVICE_PATH_PROTOCOL *path) {
  auto *remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(path);
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(
          gBS->LocateDevicePath(const_cast<EFI_GUID *>(&gEfiSimpleFileSystemProtocolGuid), &remaining, &handle))) {
    return nullptr;
  }
  // The file system must be the device itself, not one on the way to it.
  return (remaining->Type & 0x7F) == END_DEVICE_PATH_TYPE ? handle : nullptr;
}

// Reads the first block, which wakes media that report no change until they are read.
void TouchFirstBlock(EFI_HANDLE handle) {
  EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, const_cast<EFI_GUID *>(&gEfiBlockIoProtocolGuid),
                                    reinterpret_cast<VOID **>(&blockIo))) ||
      blockIo == nullptr || blockIo->Media == nullptr || blockIo->Media->BlockSize == 0) {
    return;
  }
  VOID *block = EfiLibAllocatePool(blockIo->Media->BlockSize);
  if (block == nullptr) return;
  blockIo->ReadBlocks(blockIo, blockIo->Media->MediaId, 0, blockIo->Media->BlockSize, block);
  FreePoolAndNull(&block);
}

// The removable-media fallback: \EFI\BOOT\BOOTX64.EFI on the file system the path names.
EFI_STATUS LoadRemovableMediaLoader(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN pathSize, EFI_HANDLE *image) {
  const auto *bytes = reinterpret_cast<const UINT8 *>(path);
  EFI_HANDLE fileSystem = nullptr;
  if (NodeIs(bytes, MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP) || NodeIs(bytes, MESSAGING_DEVICE_PATH, MSG_USB_WWID_DP)) {
    fileSystem = FindUsbShortFormBootDevice(path, pathSize);
  } else {
    fileSystem = FileSystemOnWholePath(path);
  }
  if (fileSystem == nullptr) return EFI_NOT_FOUND;
  EFI_DEVICE_PATH_PROTOCOL *loader = EfiFileDevicePath(fileSystem, kRemovableLoader);
  if (loader == nullptr) return EFI_NOT_FOUND;
  TouchFirstBlock(fileSystem);
  const EFI_STATUS status = Load(loader, image);
  FreePoolAndNull(&loader);
  if (EFI_ERROR(status)) ShowSecureBootMessage(status, true);
  return status;
}

EFI_STATUS LoadEfiImage(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN pathSize, EFI_HANDLE *image) {
  EFI_STATUS status = Load(path, image);
  if (!EFI_ERROR(status)) return status;
  ShowSecureBootMessage(status, true);
  if (!EFI_ERROR(RepairBootDeviceHealth(const_cast<EFI_DEVICE_PATH_PROTOCOL *>(path)))) {
    status = Load(path, image);
    if (!EFI_ERROR(status)) return status;
  }
  return LoadRemovableMediaLoader(path, pathSize, image);
}

void CursorOff() {
  if (gST->ConOut != nullptr) gST->ConOut->EnableCursor(gST->ConOut, FALSE);
}

// The console after an image that failed to start: blank, and the next flush redraws it all.
void ResetConsoleAfterFailedStart() {
  if (auto forget = &ForgetFlushedScreen; forget != nullptr) forget();
  CursorOff();
  if (gST->ConOut != nullptr) {
    gST->ConOut->SetAttribute(gST->ConOut, kBrightWhite);
    gST->ConOut->ClearScreen(gST->ConOut);
  }
  if (auto mark = &MarkScreenRowsDirty; mark != nullptr) mark(0, TextRows() > 0 ? TextRows() - 1 : 0);
}

EFI_STATUS LaunchEfiImage(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN pathSize, VOID *optionalData,
                          UINT32 optionalDataSize, UINT8 reportFailure) {
  const EFI_TPL callerTpl = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(TPL_APPLICATION);

  EFI_DEVICE_PATH_PROTOCOL *expanded = nullptr;
  const auto *bytes = reinterpret_cast<const UINT8 *>(path);
  EFI_STATUS status = EFI_SUCCESS;
  if (NodeIs(bytes, MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP)) {
    expanded = ExpandHardDriveShortPath(path, pathSize);
    // A short form that matches no partition names nothing that could be loaded.
    if (expanded == nullptr) status = EFI_NOT_FOUND;
    path = expanded;
    pathSize = expanded != nullptr ? GetDevicePathSize(expanded) : 0;
  }
  EFI_HANDLE image = nullptr;
  if (!EFI_ERROR(status)) status = LoadEfiImage(path, pathSize, &image);
  if (EFI_ERROR(status)) {
    if (reportFailure) ReportCode(kErrorMajor, kStatusCodeLoadFailed);
  } else {
    CursorOff();
    EFI_LOADED_IMAGE_PROTOCOL *loaded = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(image, const_cast<EFI_GUID *>(&gEfiLoadedImageProtocolGuid),
                                       reinterpret_cast<VOID **>(&loaded))) &&
        loaded != nullptr) {
      gLastBootImage = image;
      loaded->LoadOptions = optionalData;
      loaded->LoadOptionsSize = optionalDataSize;
    }
    RunHook(HOOK_BEFORE_EFI_BOOT, BeforeEfiBootDefault);
    RestoreLogoResolution();
    EfiNamedEventSignal(&gBeforeBootImageEvent);
    KeepTextModeOnScreen();
    ArmShellWatch();
    status = gBS->StartImage(image, nullptr, nullptr);
    CloseShellWatch();
    RunHook(HOOK_AFTER_EFI_BOOT, HookEmpty);
    EfiNamedEventSignal(&gAfterBootImageEvent);
    if (auto clear = &ClearGraphicsScreen; clear != nullptr) clear();
    if (EFI_ERROR(status)) {
      if (reportFailure) ReportCode(kErrorMajor, kStatusCodeStartFailed);
      ResetConsoleAfterFailedStart();
    } else {
      ClearBootLogoStatus();
    }
  }
  FreePoolAndNull(&expanded);
  if (callerTpl > TPL_APPLICATION) gBS->RaiseTPL(callerTpl);
  return status;
}

EFI_STATUS LaunchLegacy(const EFI_DEVICE_PATH_PROTOCOL *path) {
  VOID *interface = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gEfiConsoleControlProtocolGuid), nullptr, &interface))) {
    auto *control = static_cast<EFI_CONSOLE_CONTROL_PROTOCOL *>(interface);
    EFI_CONSOLE_CONTROL_SCREEN_MODE mode = EfiConsoleControlScreenText;
    if (!EFI_ERROR(control->GetMode(control, &mode, nullptr, nullptr)) && mode == EfiConsoleControlScreenGraphics) {
      control->SetMode(control, EfiConsoleControlScreenText);
      ClearBootLogoStatus();
    }
  }
  RunHook(HOOK_BEFORE_LEGACY_BOOT, HookEmpty);
  RemoveBootLogoTable();
  EFI_LEGACY_BIOS_PROTOCOL *bios = nullptr;
  EFI_STATUS status = LocateLegacyBios(&bios);
  if (!EFI_ERROR(status)) {
    status = bios->LegacyBoot(
        bios, reinterpret_cast<BBS_BBS_DEVICE_PATH *>(const_cast<EFI_DEVICE_PATH_PROTOCOL *>(path)), 0, nullptr);
    if (EFI_ERROR(status)) ShowSecureBootMessage(status, false);
  }
  RunHook(HOOK_AFTER_LEGACY_BOOT, HookEmpty);
  return status;
}

EFI_STATUS LaunchFast(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN pathSize) {
  if (ReadBbsDeviceType(reinterpret_cast<const UINT8 *>(path), pathSize, nullptr)) {
    RunHook(HOOK_BEFORE_LEGACY_BOOT, HookEmpty);
    RemoveBootLogoTable();
  } else {
    RunHook(HOOK_BEFORE_EFI_BOOT, BeforeEfiBootDefault);
    CloseShellWatch();
    RestoreLogoResolution();
    EfiNamedEventSignal(&gBeforeBootImageEvent);
    ArmShellWatch();
  }
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gFastBootProtocolGuid), nullptr, &interface)) ||
      interface == nullptr) {
    return EFI_UNSUPPORTED;
  }
  return static_cast<FAST_BOOT_PROTOCOL *>(interface)->Boot();
}

// The option about to start goes to the debug console too, so that a log tells which entry booted.
void WriteBootCurrent(UINT16 number) {
  DebugPrint(0, "Boot: starting Boot%04X\n", static_cast<UINTN>(number));
  gRT->SetVariable(const_cast<CHAR16 *>(u"BootCurrent"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid),
                   kBootCurrentAttributes, sizeof(number), &number);
}

void DeleteBootCurrent() {
  gRT->SetVariable(const_cast<CHAR16 *>(u"BootCurrent"), const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid),
                   kBootCurrentAttributes, 0, nullptr);
}

EFI_STATUS LaunchRecord(const BOOT_OPTION_INFO *option) {
  return LaunchBootDevicePath(option->FilePath, option->FilePathSize, option->OptionalData,
                              static_cast<UINT32>(option->OptionalDataSize), 1);
}

bool UsbDeviceMatches(EFI_USB_IO_PROTOCOL *usb, const UINT8 *node, UINTN length) {
  EFI_USB_DEVICE_DESCRIPTOR device = {};
  if (EFI_ERROR(usb->UsbGetDeviceDescriptor(usb, &device))) return false;
  if (node[1] == MSG_USB_CLASS_DP) {
    if (length < kUsbClassNodeSize) return false;
    const UINT16 vendor = ReadU16At(node + kClassVendor);
    const UINT16 product = ReadU16At(node + kClassProduct);
    return (vendor == kAnyId || vendor == device.IdVendor) && (product == kAnyId || product == device.IdProduct) &&
           (node[kClassClass] == kAnyByte || node[kClassClass] == device.DeviceClass) &&
           (node[kClassSubClass] == kAnyByte || node[kClassSubClass] == device.DeviceSubClass) &&
           (node[kClassProtocol] == kAnyByte || node[kClassProtocol] == device.DeviceProtocol);
  }
  if (length < kWwidSerial) return false;
  if (ReadU16At(node + kWwidVendor) != device.IdVendor || ReadU16At(node + kWwidProduct) != device.IdProduct) {
    return false;
  }
  const UINTN serialChars = (length - kWwidSerial) / 2;
  CHAR16 *serial = nullptr;
  UINT16 *languages = nullptr;
  UINT16 languageBytes = 0;
  if (device.StrSerialNumber != 0 && !EFI_ERROR(usb->UsbGetSupportedLanguages(usb, &languages, &languageBytes)) &&
      languages != nullptr && languageBytes >= sizeof(UINT16)) {
    if (EFI_ERROR(usb->UsbGetStringDescriptor(usb, languages[0], device.StrSerialNumber, &serial))) serial = nullptr;
  }
  bool same = false;
  if (serial == nullptr || serial[0] == 0) {
    same = serialChars == 0 || ReadU16At(node + kWwidSerial) == 0;
  } else {
    const UINTN deviceChars = StrLen(serial);
    UINTN nodeChars = 0;
    while (nodeChars < serialChars && ReadU16At(node + kWwidSerial + 2 * nodeChars) != 0) ++nodeChars;
    same = nodeChars == deviceChars;
    for (UINTN i = 0; same && i < nodeChars; ++i) same = ReadU16At(node + kWwidSerial + 2 * i) == serial[i];
  }
  FreePoolAndNull(&serial);
  return same;
}

// A controller of the USB device on which the removable-media loader loads.
EFI_HANDLE LoadableController(EFI_HANDLE usbHandle) {
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *entries = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(
          gBS->OpenProtocolInformation(usbHandle, const_cast<EFI_GUID *>(&gEfiDiskIoProtocolGuid), &entries, &count))) {
    return nullptr;
  }
  EFI_HANDLE found = nullptr;
  for (UINTN e = 0; e < count && found == nullptr; ++e) {
    EFI_HANDLE candidate = entries[e].ControllerHandle;
    VOID *fileSystem = nullptr;
    if (candidate == nullptr ||
        EFI_ERROR(
            gBS->HandleProtocol(candidate, const_cast<EFI_GUID *>(&gEfiSimpleFileSystemProtocolGuid), &fileSystem))) {
      continue;
    }
    EFI_DEVICE_PATH_PROTOCOL *loader = EfiFileDevicePath(candidate, kRemovableLoader);
    EFI_HANDLE probe = nullptr;
    // The probe only proves the loader is there; the launcher loads it again for real.
    if (loader != nullptr && !EFI_ERROR(Load(loader, &probe))) {
      gBS->UnloadImage(probe);
      found = candidate;
    }
    FreePoolAndNull(&loader);
  }
  FreePoolAndNull(&entries);
  return found;
}

// Tries a path on each handle of the protocol, made by makePath (null: none on that handle), until
// one starts. EFI_UNSUPPORTED without such a handle, EFI_NOT_FOUND when no path could be made, else
// the last launch's status.
template <typename MakePath>
EFI_STATUS LaunchOnEachHandle(const EFI_GUID &protocol, MakePath makePath) {
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&protocol), nullptr, &count, &handles)) ||
      count == 0) {
    FreePoolAndNull(&handles);
    return EFI_UNSUPPORTED;
  }
  EFI_STATUS status = EFI_NOT_FOUND;
  for (UINTN i = 0; i < count; ++i) {
    EFI_DEVICE_PATH_PROTOCOL *path = makePath(handles[i]);
    if (path == nullptr) continue;
    status = LaunchBootDevicePath(path, GetDevicePathSize(path), nullptr, 0, 0);
    FreePoolAndNull(&path);
    if (!EFI_ERROR(status)) break;
  }
  FreePoolAndNull(&handles);
  return status;
}

}  // namespace

EFI_STATUS LaunchBootDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN pathSize, VOID *optionalData,
                                UINT32 optionalDataSize, UINT8 reportFailure) {
  if (path == nullptr || BoundedDevicePathSize(reinterpret_cast<const UINT8 *>(path), pathSize) == 0) {
    return EFI_INVALID_PARAMETER;
  }
  const UINT64 savedStatus = gPostStatus;
  gPostStatus = POST_STATUS_BOOTING;
  EFI_EVENT readyToBoot = nullptr;
  EFI_STATUS status = gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, EmptyNotify, nullptr,
                                         &gEfiEventReadyToBootGuid, &readyToBoot);
  if (EFI_ERROR(status)) {
    // Nothing was booted: the POST status must not stay at "booting".
    gPostStatus = savedStatus;
    return status;
  }
  gBS->SignalEvent(readyToBoot);
  gBS->CloseEvent(readyToBoot);
  ReportCode(EFI_PROGRESS_CODE, kStatusCodeBootStart);
  if (auto freeze = &FreezeDriveSecurity; freeze != nullptr) freeze();

  if (gPendingBootFlow == kBootFlowFast) {
    status = LaunchFast(path, pathSize);
    EfiNamedEventSignal(&gAfterBootImageEvent);
    return status;
  }
  SetTextSize(kMaxTextRows, kMaxTextColumns);
  if (!ReadBbsDeviceType(reinterpret_cast<const UINT8 *>(path), pathSize, nullptr)) {
    status = LaunchEfiImage(path, pathSize, optionalData, optionalDataSize, reportFailure);
    gPostStatus = savedStatus;
    return status;
  }
  status = LaunchLegacy(path);
  gPostStatus = savedStatus;
  EfiNamedEventSignal(&gAfterBootImageEvent);
  return status;
}

EFI_STATUS BootLoadOption(UINT16 number, UINT16 *order, UINTN count) {
  BOOT_OPTION_INFO *option = FindBootOption(number);
  if (option == nullptr) return EFI_NOT_FOUND;
  WriteBootCurrent(number);
  if (gPendingBootFlow != kBootFlowFast) SetBbsPriorities(option, order, order != nullptr ? count : 0);
  const EFI_STATUS status = LaunchRecord(option);
  DeleteBootCurrent();
  return status;
}

EFI_STATUS LaunchBootMenuItem(UINT16 itemIndex, UINT8) {
  RunHook(HOOK_BEFORE_BOOT_MENU_ITEM, HookEmpty);
  if (gBootOptionCount == 0) return EFI_NOT_FOUND;
  UINT16 device = 0;
  BOOT_OPTION_INFO *option = FindBootMenuItem(itemIndex, &device);
  if (option == nullptr) return EFI_OUT_OF_RESOURCES;
  if (IsBbsBootOption(option) && EFI_ERROR(SelectLegacyBootDevice(option, device))) return EFI_UNSUPPORTED;
  WriteBootCurrent(option->OptionNumber);
  EFI_HANDLE marker = nullptr;
  const EFI_STATUS installed = gBS->InstallProtocolInterface(&marker, const_cast<EFI_GUID *>(&gBootMenuItemLaunchGuid),
                                                             EFI_NATIVE_INTERFACE, nullptr);
  const EFI_STATUS status = LaunchRecord(option);
  if (!EFI_ERROR(installed)) {
    gBS->UninstallProtocolInterface(marker, const_cast<EFI_GUID *>(&gBootMenuItemLaunchGuid), nullptr);
  }
  DeleteBootCurrent();
  return status;
}

EFI_STATUS LaunchFvApplication(const EFI_GUID *fileName) {
  if (fileName == nullptr) return EFI_INVALID_PARAMETER;
  // A firmware-file node: header, then the file name.
  constexpr UINT16 kFileNodeSize = 20;
  UINT8 node[kFileNodeSize] = {MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, kFileNodeSize, 0};
  std::memcpy(node + kDevicePathNodeHeader, fileName, sizeof(EFI_GUID));
  return LaunchOnEachHandle(gEfiFirmwareVolume2ProtocolGuid, [&node](EFI_HANDLE volume) {
    return EfiAppendDevicePathNode(EfiDevicePathFromHandle(volume), reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(node));
  });
}

EFI_STATUS LaunchFilePath(const CHAR16 *filePath) {
  if (filePath == nullptr) return EFI_INVALID_PARAMETER;
  return LaunchOnEachHandle(gEfiSimpleFileSystemProtocolGuid,
                            [filePath](EFI_HANDLE volume) { return EfiFileDevicePath(volume, filePath); });
}

EFI_DEVICE_PATH_PROTOCOL *ExpandHardDriveShortPath(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN pathSize) {
  const auto *bytes = reinterpret_cast<const UINT8 *>(path);
  const UINTN first = FirstNodeLength(bytes, pathSize);
  if (first < kHdNodeSize || !NodeIs(bytes, MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP)) return nullptr;
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiBlockIoProtocolGuid), nullptr, &count,
                                        &handles))) {
    return nullptr;
  }
  EFI_DEVICE_PATH_PROTOCOL *result = nullptr;
  for (UINTN h = 0; h < count && result == nullptr; ++h) {
    EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[h], const_cast<EFI_GUID *>(&gEfiBlockIoProtocolGuid),
                                      reinterpret_cast<VOID **>(&blockIo))) ||
        blockIo == nullptr || blockIo->Media == nullptr || !blockIo->Media->LogicalPartition) {
      continue;
    }
    EFI_DEVICE_PATH_PROTOCOL *handlePath = EfiDevicePathFromHandle(handles[h]);
    const UINTN handleSize = GetDevicePathSize(handlePath);
    const UINT8 *last = nullptr;
    UINTN lastLength = 0;
    ForEachDevicePathNode(reinterpret_cast<const UINT8 *>(handlePath), handleSize,
                          [&](const UINT8 *node, UINTN length) {
                            last = node;
                            lastLength = length;
                            return true;
                          });
    if (last == nullptr || lastLength < kHdNodeSize || !NodeIs(last, MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP)) continue;
    if (ReadU32At(last + kHdPartitionNumber) != ReadU32At(bytes + kHdPartitionNumber) ||
        last[kHdSignatureType] != bytes[kHdSignatureType] ||
        std::memcmp(last + kHdSignature, bytes + kHdSignature, kHdSignatureBytes) != 0) {
      continue;
    }
    // The partition's own path, then what followed the short form's first node.
    const UINTN restSize = BoundedDevicePathSize(bytes + first, pathSize - first);
    if (restSize == 0) break;
    result = EfiAppendDevicePath(handlePath, reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(bytes + first));
  }
  FreePoolAndNull(&handles);
  return result;
}

EFI_HANDLE FindUsbShortFormBootDevice(const EFI_DEVICE_PATH_PROTOCOL *path, UINTN pathSize) {
  const auto *node = reinterpret_cast<const UINT8 *>(path);
  const UINTN length = FirstNodeLength(node, pathSize);
  if (length == 0 || !(NodeIs(node, MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP) ||
                       NodeIs(node, MESSAGING_DEVICE_PATH, MSG_USB_WWID_DP))) {
    return nullptr;
  }
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiUsbIoProtocolGuid), nullptr, &count,
                                        &handles))) {
    return nullptr;
  }
  EFI_HANDLE found = nullptr;
  for (UINTN h = 0; h < count && found == nullptr; ++h) {
    EFI_USB_IO_PROTOCOL *usb = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[h], const_cast<EFI_GUID *>(&gEfiUsbIoProtocolGuid),
                                      reinterpret_cast<VOID **>(&usb))) ||
        usb == nullptr || !UsbDeviceMatches(usb, node, length)) {
      continue;
    }
    found = LoadableController(handles[h]);
  }
  FreePoolAndNull(&handles);
  return found;
}
