// The board's small services behind the setup driver's board hooks: the board control polled at POST, the boot
// hook service, the OS-loader folder (inactive), the table digest, TPM information, the SHA-256 hash, the board
// register, the pending reset, and the variables the hooks expect the board to have made.
#include "board/base/board_services.h"

#include <bearssl_hash.h>

#include <cstring>

#include "board/base/trace.h"
#include "board_item_control.h"
#include "protocols/board_services.h"
#include "runtime/services.h"
#include "uefi/global_variable.h"
#include "uefi/image_authentication.h"
#include "uefi/runtime_services.h"

namespace board {
namespace {

constexpr UINT8 kBoardId = 1;  // the low nibble of the board register: the first board revision
constexpr UINTN kTableRegionSize = 64;
constexpr EFI_GUID kSecureVarPresentGuid = EfiGuid("7B59104A-C00D-4158-87FF-F04D6396A915");

UINTN gPostPolls = 0;
UINTN gTablesRecorded = 0;
UINT8 gTableRegion[kTableRegionSize] = {};

EFI_STATUS EFIAPI PostKeyPoll(BOARD_CONTROL_PROTOCOL *, UINTN) {
  ++gPostPolls;
  return EFI_SUCCESS;
}
BOARD_CONTROL_PROTOCOL gBoardControl = {nullptr, PostKeyPoll};

EFI_STATUS EFIAPI BeforeBoot() {
  Trace("board: before boot");
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI AfterBoot() {
  Trace("board: after boot");
  return EFI_SUCCESS;
}
BOARD_HOOK_SERVICE_PROTOCOL gHookService = {BeforeBoot, AfterBoot};

EFI_STATUS EFIAPI FolderSetupEntered() {
  return EFI_SUCCESS;
}
BOOLEAN EFIAPI FolderShouldLaunch() {
  return FALSE;
}
// No OS loader folder on this board: state 0, so the launcher starts only the chosen image.
EFI_STATUS EFIAPI GetFolder(OS_LOADER_FOLDER_RECORD *record) {
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  std::memset(record, 0, sizeof(*record));
  return EFI_SUCCESS;
}
OS_LOADER_FOLDER_PROTOCOL gOsLoaderFolder = {nullptr, FolderSetupEntered, FolderShouldLaunch, GetFolder};

// Keeps nothing but the count; the first call hands out a region that the legacy path may clear.
EFI_STATUS EFIAPI RecordTable(const VOID *data, UINTN, UINTN length, TABLE_DIGEST_REGION *region) {
  if (data == nullptr || length == 0) return EFI_INVALID_PARAMETER;
  ++gTablesRecorded;
  if (region != nullptr) {
    region->Address = reinterpret_cast<UINT64>(gTableRegion);
    region->Length = sizeof(gTableRegion);
  }
  return EFI_SUCCESS;
}
TABLE_DIGEST_PROTOCOL gTableDigest = {nullptr, RecordTable};

// The TPM driver's summary for setup's defaults: a firmware TPM 2.0, SHA-256 bank active.
UINT8 gTpmInformation[32] = {0x02, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00,
                             0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                             0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

EFI_STATUS EFIAPI HashSize(const BOARD_HASH_PROTOCOL *, const EFI_GUID *algorithm, UINTN *size) {
  if (algorithm == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  if (!(*algorithm == gBoardHashSha256Guid)) return EFI_UNSUPPORTED;
  *size = br_sha256_SIZE;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI Hash(const BOARD_HASH_PROTOCOL *, const EFI_GUID *algorithm, BOOLEAN extend, const UINT8 *message,
                       UINT64 size, UINT8 *digest) {
  if (algorithm == nullptr || digest == nullptr || (message == nullptr && size != 0)) return EFI_INVALID_PARAMETER;
  if (!(*algorithm == gBoardHashSha256Guid)) return EFI_UNSUPPORTED;
  // Only fresh digests: nothing of an earlier message is kept to extend.
  if (!extend) return EFI_UNSUPPORTED;
  br_sha256_context context;
  br_sha256_init(&context);
  br_sha256_update(&context, message, static_cast<size_t>(size));
  br_sha256_out(&context, digest);
  return EFI_SUCCESS;
}
BOARD_HASH_PROTOCOL gHash = {HashSize, nullptr, Hash};

EFI_STATUS EFIAPI ReadRegister(BOARD_REGISTER_PROTOCOL *, UINT16 reg, UINT8 *value) {
  if (value == nullptr) return EFI_INVALID_PARAMETER;
  if (reg != kBoardIdRegister) return EFI_UNSUPPORTED;
  *value = kBoardId;
  return EFI_SUCCESS;
}
BOARD_REGISTER_PROTOCOL gBoardRegister = {nullptr, ReadRegister};

PENDING_RESET_PROTOCOL gPendingReset = {0, 0};

bool Absent(const CHAR16 *name, const EFI_GUID &guid) {
  UINTN size = 0;
  return gRT->GetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(&guid), nullptr, &size, nullptr) ==
         EFI_NOT_FOUND;
}

// Setup shows one byte per signature database; until defaults are loaded it says only which are present.
void SeedSecureVarPresent() {
  struct Database {
    const CHAR16 *Name;
    const EFI_GUID *Guid;
  };
  const Database databases[] = {{u"dbx", &gEfiImageSecurityDatabaseGuid}, {u"dbt", &gEfiImageSecurityDatabaseGuid},
                                {u"dbr", &gEfiImageSecurityDatabaseGuid}, {u"db", &gEfiImageSecurityDatabaseGuid},
                                {u"KEK", &gEfiGlobalVariableGuid},        {u"PK", &gEfiGlobalVariableGuid}};
  UINT8 present[6] = {};
  for (UINTN i = 0; i < 6; ++i) present[i] = Absent(databases[i].Name, *databases[i].Guid) ? 0 : 1;
  gRT->SetVariable(const_cast<CHAR16 *>(u"SecureVarPresent"), const_cast<EFI_GUID *>(&kSecureVarPresentGuid),
                   EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(present), present);
}

// Made once with the board's defaults; setup's board page edits it afterwards. A shorter variable keeps its bytes
// and gets the defaults behind them; a longer one is another layout and is left alone, as is a store that cannot be
// read now.
void SeedItemControl() {
  BOARD_ITEM_CONTROL control = BoardItemControlDefaults();
  BOARD_ITEM_CONTROL stored{};
  UINTN size = sizeof(stored);
  const EFI_STATUS status = gRT->GetVariable(const_cast<CHAR16 *>(kBoardItemControlName),
                                             const_cast<EFI_GUID *>(&gBoardItemControlGuid), nullptr, &size, &stored);
  if (status == EFI_SUCCESS) {
    if (size >= sizeof(stored)) return;
    std::memcpy(&control, &stored, size);
  } else if (status != EFI_NOT_FOUND) {
    return;
  }
  const EFI_STATUS written =
      gRT->SetVariable(const_cast<CHAR16 *>(kBoardItemControlName), const_cast<EFI_GUID *>(&gBoardItemControlGuid),
                       kEfiVariableNvBsRt, sizeof(control), &control);
  if (EFI_ERROR(written)) TraceStatus("the item-control bytes could not be made", written);
}

}  // namespace

EFI_STATUS StartBoardServices() {
  struct Service {
    const EFI_GUID *Guid;
    VOID *Interface;
  };
  const Service services[] = {
      {&gBoardControlProtocolGuid, &gBoardControl},     {&gBoardHookServiceProtocolGuid, &gHookService},
      {&gOsLoaderFolderProtocolGuid, &gOsLoaderFolder}, {&gTableDigestProtocolGuid, &gTableDigest},
      {&gTpmInformationProtocolGuid, gTpmInformation},  {&gBoardHashProtocolGuid, &gHash},
      {&gBoardRegisterProtocolGuid, &gBoardRegister},   {&gPendingResetProtocolGuid, &gPendingReset},
  };
  EFI_HANDLE handle = nullptr;
  EFI_STATUS result = EFI_SUCCESS;
  for (const Service &service : services) {
    const EFI_STATUS status = gBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(service.Guid),
                                                            EFI_NATIVE_INTERFACE, service.Interface);
    if (EFI_ERROR(status)) {
      TraceStatus("a board service could not be installed", status);
      result = status;
    }
  }
  SeedItemControl();
  SeedSecureVarPresent();
  return result;
}

UINTN BoardPostKeyPolls() {
  return gPostPolls;
}

}  // namespace board
