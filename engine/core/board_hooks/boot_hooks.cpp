// The board overrides around booting: the board drivers' services before and after a boot, the table digest, the
// legacy copy region, the OS-loader folder, the console-input-ready group, the save counter and the board id.
#include <cstring>

#include "engine/core/base/device_path.h"
#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/system_table.h"
#include "engine/core/board_hooks/board_hooks.h"
#include "protocols/board_services.h"
#include "runtime/hw/hw.h"
#include "runtime/services.h"
#include "uefi/block_io.h"
#include "uefi/console.h"
#include "uefi/file_system.h"
#include "uefi/runtime_services.h"
#include "uefi/system_table.h"

namespace {

constexpr EFI_GUID kBeforeImageEvent = EfiGuid("3677770F-EFB2-43B2-B8AE-B302E9604882");
constexpr UINTN kAcpiRootPointerSize = 36;
constexpr UINTN kSmbiosEntryPointSize = 31;
constexpr UINT8 kImageTag[] = {'I', 'F', 'E', '$', 0};
constexpr UINT32 kSaveCounterAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT8 kPlatformIdMask = 0x0F;
constexpr UINT8 kPlatformFlagBit = 0x80;
constexpr CHAR16 kOsLoaderPathStart[] = u"EFI\\";
constexpr CHAR16 kOsLoaderPathEnd[] = u"\\Boot\\bootmgfw.efi";

// Fixed-range MTRRs of the legacy region, in the order they are written: F0000, F8000, E0000, E8000.
constexpr UINT32 kFixedMtrrs[] = {0x26E, 0x26F, 0x26C, 0x26D};
constexpr UINT32 kSysCfgMsr = 0xC0010010;
constexpr UINT64 kSysCfgFixedDramEnable = 0xC0000;  // bits 18 and 19
constexpr UINT64 kFixedMtrrDramReadWrite = 0x1818181818181818ull;

TABLE_DIGEST_REGION gLegacyCopyRegion = {};
UINT64 gSavedFixedMtrrs[4] = {};
bool gConsoleInSignalled = false;
EFI_EVENT gConsoleInWatch = nullptr;
VOID *gConsoleInRegistration = nullptr;

void EFIAPI NoNotify(EFI_EVENT, VOID *) {}

// Creates, signals and closes a member of the group.
void SignalGroup(const EFI_GUID &group) {
  EFI_EVENT event = nullptr;
  if (EFI_ERROR(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, NoNotify, nullptr, &group, &event))) return;
  gBS->SignalEvent(event);
  gBS->CloseEvent(event);
}

template <typename T>
T *Locate(const EFI_GUID &guid) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&guid), nullptr, &interface))) return nullptr;
  return static_cast<T *>(interface);
}

void SignalConsoleInGroup() {
  SignalGroup(gConsoleInReadyGroupGuid);
  gConsoleInSignalled = true;
}

void EFIAPI ConsoleInArrived(EFI_EVENT, VOID *) {
  if (gConsoleInSignalled) return;
  EFI_HANDLE handle = nullptr;
  UINTN size = sizeof(handle);
  if (EFI_ERROR(gBS->LocateHandle(ByRegisterNotify, nullptr, gConsoleInRegistration, &size, &handle))) return;
  SignalConsoleInGroup();
}

// Starts the folder's loader from every fixed disk that holds it, in handle order.
void StartLoaderFromFixedDisks(const CHAR16 *path) {
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, const_cast<EFI_GUID *>(&gEfiSimpleFileSystemProtocolGuid), nullptr,
                                        &count, &handles))) {
    return;
  }
  for (UINTN i = 0; i < count; ++i) {
    EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], const_cast<EFI_GUID *>(&gEfiBlockIoProtocolGuid),
                                      reinterpret_cast<VOID **>(&blockIo))) ||
        blockIo->Media == nullptr || blockIo->Media->RemovableMedia) {
      continue;
    }
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *fs = nullptr;
    EFI_FILE_PROTOCOL *root = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], const_cast<EFI_GUID *>(&gEfiSimpleFileSystemProtocolGuid),
                                      reinterpret_cast<VOID **>(&fs))) ||
        EFI_ERROR(fs->OpenVolume(fs, &root))) {
      continue;
    }
    EFI_FILE_PROTOCOL *file = nullptr;
    const bool present = !EFI_ERROR(root->Open(root, &file, const_cast<CHAR16 *>(path), EFI_FILE_MODE_READ, 0));
    if (present) file->Close(file);
    root->Close(root);
    if (!present) continue;
    EFI_DEVICE_PATH_PROTOCOL *filePath = DevicePathForFile(handles[i], path);
    if (filePath == nullptr) continue;
    EFI_HANDLE image = nullptr;
    if (!EFI_ERROR(gBS->LoadImage(TRUE, gImageHandle, filePath, nullptr, 0, &image))) {
      SignalGroup(kBeforeImageEvent);
      gBS->StartImage(image, nullptr, nullptr);
    }
    FreePoolAndNull(&filePath);
  }
  FreePoolAndNull(&handles);
}

}  // namespace

EFI_STATUS BoardPostKeyHook(UINTN, UINTN) {
  auto *control = Locate<BOARD_CONTROL_PROTOCOL>(gBoardControlProtocolGuid);
  if (control == nullptr) return EFI_NOT_FOUND;
  return control->PostKeyPoll(control, 0);
}

void BoardBeforeBootService() {
  if (auto *service = Locate<BOARD_HOOK_SERVICE_PROTOCOL>(gBoardHookServiceProtocolGuid); service != nullptr) {
    service->BeforeBoot();
  }
}

void BoardAfterBootService() {
  if (auto *service = Locate<BOARD_HOOK_SERVICE_PROTOCOL>(gBoardHookServiceProtocolGuid); service != nullptr) {
    service->AfterBoot();
  }
}

void OsLoaderFolderSetupHook() {
  if (auto *folder = Locate<OS_LOADER_FOLDER_PROTOCOL>(gOsLoaderFolderProtocolGuid); folder != nullptr) {
    folder->SetupEntered();
  }
}

void LaunchOsLoaderFromFolder() {
  auto *folder = Locate<OS_LOADER_FOLDER_PROTOCOL>(gOsLoaderFolderProtocolGuid);
  if (folder == nullptr) return;
  OS_LOADER_FOLDER_RECORD record = {};
  if (EFI_ERROR(folder->GetFolder(&record))) return;
  if (record.State != kOsLoaderFolderActive || !folder->ShouldLaunch()) return;
  // The name comes from another driver: it ends at its buffer's end, and a path that would not fit is dropped.
  record.Folder[kOsLoaderFolderNameChars - 1] = 0;
  constexpr UINTN kStart = sizeof(kOsLoaderPathStart) / sizeof(CHAR16) - 1;
  constexpr UINTN kEnd = sizeof(kOsLoaderPathEnd) / sizeof(CHAR16) - 1;
  const UINTN name = StrLen(record.Folder);
  if (name == 0 || kStart + name + kEnd >= kOsLoaderFolderNameChars) return;
  CHAR16 path[kOsLoaderFolderNameChars] = {};
  std::memcpy(path, kOsLoaderPathStart, kStart * sizeof(CHAR16));
  std::memcpy(path + kStart, record.Folder, name * sizeof(CHAR16));
  std::memcpy(path + kStart + name, kOsLoaderPathEnd, kEnd * sizeof(CHAR16));
  StartLoaderFromFixedDisks(path);
}

void BeforeEfiBootTables() {
  const VOID *rsdp = EfiLibGetSystemConfigurationTable(&gEfiAcpi20TableGuid);
  if (rsdp == nullptr) rsdp = EfiLibGetSystemConfigurationTable(&gEfiAcpi10TableGuid);
  if (rsdp == nullptr) return;
  auto *digest = Locate<TABLE_DIGEST_PROTOCOL>(gTableDigestProtocolGuid);
  if (digest == nullptr) return;
  UINT8 exitFlag = 0;
  UINTN size = sizeof(exitFlag);
  if (!EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"Exitflag"), const_cast<EFI_GUID *>(&gTableDigestProtocolGuid),
                                  nullptr, &size, &exitFlag))) {
    return;
  }
  digest->Record(rsdp, kTableDigestAlignment, kAcpiRootPointerSize, &gLegacyCopyRegion);
  digest->Record(kImageTag, kTableDigestAlignment, sizeof(kImageTag), nullptr);
  if (const VOID *smbios = EfiLibGetSystemConfigurationTable(&gEfiSmbiosTableGuid); smbios != nullptr) {
    digest->Record(smbios, kTableDigestAlignment, kSmbiosEntryPointSize, nullptr);
  }
}

void SetFixedDramMtrrs(BOOLEAN Enable) {
  const UINT64 sysCfg = hw::ReadMsr(kSysCfgMsr);
  hw::WriteMsr(kSysCfgMsr, sysCfg | kSysCfgFixedDramEnable);
  for (UINTN i = 0; i < 4; ++i) {
    if (Enable) {
      gSavedFixedMtrrs[i] = hw::ReadMsr(kFixedMtrrs[i]);
      hw::WriteMsr(kFixedMtrrs[i], kFixedMtrrDramReadWrite);
    } else {
      hw::WriteMsr(kFixedMtrrs[i], gSavedFixedMtrrs[i]);
    }
  }
  hw::WriteMsr(kSysCfgMsr, sysCfg);
}

void ClearLegacyCopyRegion() {
  if (gLegacyCopyRegion.Address == 0 || gLegacyCopyRegion.Length == 0) return;
  UINT8 setup[kBoardSetupSize] = {};
  UINTN size = sizeof(setup);
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"Setup"), const_cast<EFI_GUID *>(&gBoardSetupGuid), nullptr,
                                 &size, setup)) ||
      size <= kSetupCsmStateOffset || setup[kSetupCsmStateOffset] != 1) {
    return;
  }
  SetFixedDramMtrrs(TRUE);
  std::memset(reinterpret_cast<VOID *>(static_cast<UINTN>(gLegacyCopyRegion.Address)), 0,
              static_cast<UINTN>(gLegacyCopyRegion.Length));
  SetFixedDramMtrrs(FALSE);
}

void SignalConsoleInReady() {
  if (gST->ConIn != nullptr) {
    SignalConsoleInGroup();
    return;
  }
  if (gConsoleInWatch != nullptr) return;
  if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ConsoleInArrived, nullptr, &gConsoleInWatch))) return;
  if (EFI_ERROR(gBS->RegisterProtocolNotify(const_cast<EFI_GUID *>(&gEfiSimpleTextInProtocolGuid), gConsoleInWatch,
                                            &gConsoleInRegistration))) {
    gBS->CloseEvent(gConsoleInWatch);
    gConsoleInWatch = nullptr;
  }
}

void CountSettingsUpdate() {
  UINT32 count = 0;
  UINTN size = sizeof(count);
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(u"SetUpdateCountVar"),
                                 const_cast<EFI_GUID *>(&gSetUpdateCountGuid), nullptr, &size, &count)) ||
      size != sizeof(count)) {
    count = 0;
  }
  ++count;
  gRT->SetVariable(const_cast<CHAR16 *>(u"SetUpdateCountVar"), const_cast<EFI_GUID *>(&gSetUpdateCountGuid),
                   kSaveCounterAttributes, sizeof(count), &count);
}

EFI_STATUS GetPlatformId(UINT8 *Id, UINT8 *Flag) {
  VOID *interface = nullptr;
  const EFI_STATUS located =
      gBS->LocateProtocol(const_cast<EFI_GUID *>(&gBoardRegisterProtocolGuid), nullptr, &interface);
  if (EFI_ERROR(located)) return located;
  auto *registers = static_cast<BOARD_REGISTER_PROTOCOL *>(interface);
  UINT8 value = 0;
  const EFI_STATUS status = registers->Read(registers, kBoardIdRegister, &value);
  if (EFI_ERROR(status)) return status;
  if (Id != nullptr) *Id = value & kPlatformIdMask;
  if (Flag != nullptr) *Flag = (value & kPlatformFlagBit) != 0 ? 1 : 0;
  return EFI_SUCCESS;
}

void ResetBoardHookState() {
  gLegacyCopyRegion = {};
  std::memset(gSavedFixedMtrrs, 0, sizeof(gSavedFixedMtrrs));
  gConsoleInSignalled = false;
  if (gConsoleInWatch != nullptr) gBS->CloseEvent(gConsoleInWatch);
  gConsoleInWatch = nullptr;
  gConsoleInRegistration = nullptr;
  ResetCsmState();
}
