// The secure-boot status that setup shows: one byte per signature database in "SecureVarPresent", refreshed when
// defaults are loaded or changes discarded, and handed to the open forms with the platform's secure-boot mode.
#include "engine/core/board_hooks/board_hooks.h"

#include "data/build_settings.h"
#include "engine/core/base/pool.h"
#include "engine/core/security/signature_lists.h"
#include "engine/core/security/forms_access.h"
#include "protocols/board_services.h"
#include "runtime/services.h"
#include "uefi/global_variable.h"
#include "uefi/image_authentication.h"
#include "uefi/runtime_services.h"

namespace {

struct Database {
  const CHAR16 *Name;
  const EFI_GUID *Guid;
  const CHAR16 *DefaultName;
};
// In the order of the status bytes.
constexpr Database kDatabases[kSecureVarPresentSize] = {
    {u"dbx", &gEfiImageSecurityDatabaseGuid, u"dbxDefault"}, {u"dbt", &gEfiImageSecurityDatabaseGuid, u"dbtDefault"},
    {u"dbr", &gEfiImageSecurityDatabaseGuid, u"dbrDefault"}, {u"db", &gEfiImageSecurityDatabaseGuid, u"dbDefault"},
    {u"KEK", &gEfiGlobalVariableGuid, u"KEKDefault"},        {u"PK", &gEfiGlobalVariableGuid, u"PKDefault"},
};
constexpr const CHAR16 *kSecureBootModeVariables[] = {u"SetupMode", u"SecureBoot", u"VendorKeys", u"AuditMode",
                                                      u"DeployedMode"};

// The whole variable in a new buffer; *size its length. NULL when it is absent or cannot be read.
UINT8 *ReadWhole(const CHAR16 *name, const EFI_GUID *guid, UINTN *size) {
  *size = 0;
  if (gRT->GetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(guid), nullptr, size, nullptr) !=
      EFI_BUFFER_TOO_SMALL) {
    *size = 0;
    return nullptr;
  }
  auto *bytes = static_cast<UINT8 *>(EfiLibAllocateZeroPool(*size));
  if (bytes == nullptr ||
      EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(guid), nullptr, size, bytes))) {
    FreePoolAndNull(&bytes);
    *size = 0;
  }
  return bytes;
}

struct DigestSearch {
  const BOARD_HASH_PROTOCOL *Hash;
};

bool HasVendorDigest(const UINT8 *data, UINTN size, VOID *context) {
  const BOARD_HASH_PROTOCOL *hash = static_cast<DigestSearch *>(context)->Hash;
  UINT8 digest[kSha256DigestSize] = {};
  if (EFI_ERROR(hash->Hash(hash, &gBoardHashSha256Guid, TRUE, data, size, digest))) return false;
  for (const auto &known : settings::kVendorCertificateDigests) {
    if (__builtin_memcmp(digest, known, sizeof(digest)) == 0) return true;
  }
  return false;
}

// The status of one present database, or EFI_SECURITY_VIOLATION when it is not a valid chain of lists.
EFI_STATUS DatabaseStatus(const Database &database, const BOARD_HASH_PROTOCOL *hash, UINT8 *status) {
  *status = kSecureVarAbsent;
  UINTN size = 0;
  if (gRT->GetVariable(const_cast<CHAR16 *>(database.Name), const_cast<EFI_GUID *>(database.Guid), nullptr, &size,
                       nullptr) != EFI_BUFFER_TOO_SMALL) {
    return EFI_SUCCESS;
  }
  *status = kSecureVarPresent;
  UINT8 *bytes = ReadWhole(database.Name, database.Guid, &size);
  if (EFI_ERROR(ValidateSignatureDatabase(bytes, size, nullptr))) {
    FreePoolAndNull(&bytes);
    return EFI_SECURITY_VIOLATION;
  }
  const std::span<const UINT8> data(bytes, size);
  // The default copy counts only when it is no larger than the database.
  auto *defaults = static_cast<UINT8 *>(EfiLibAllocateZeroPool(size));
  UINTN defaultSize = size;
  if (defaults != nullptr &&
      !EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(database.DefaultName),
                                  const_cast<EFI_GUID *>(&gEfiGlobalVariableGuid), nullptr, &defaultSize, defaults))) {
    *status = CompareWithDefault(data, std::span<const UINT8>(defaults, defaultSize));
  }
  FreePoolAndNull(&defaults);
  if (hash != nullptr) {
    DigestSearch search{hash};
    if (WalkFirstCertificates(data, HasVendorDigest, &search)) *status = kSecureVarVendorKey;
  }
  FreePoolAndNull(&bytes);
  return EFI_SUCCESS;
}

// Copies a stored variable into the forms' uncommitted copy, unmarked: the user changed nothing.
void ShowInForms(const CHAR16 *name, const EFI_GUID &guid, UINTN size) {
  UINT32 index = 0;
  if (!FindEngineVariableIndex(guid, name, &index)) return;
  UINT8 bytes[kSecureVarPresentSize] = {};
  UINTN read = size;
  if (size > sizeof(bytes) ||
      EFI_ERROR(gRT->GetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(&guid), nullptr, &read, bytes))) {
    return;
  }
  if (auto quiet = &SetCachedValueQuiet; quiet != nullptr) {
    quiet(index, 0, read, bytes);
  } else if (auto write = &SetCachedValue; write != nullptr) {
    write(index, 0, read, bytes);
  }
}

}  // namespace

void UpdateSecureBootBrowserData() {
  ShowInForms(u"SecureVarPresent", gSecureVarPresentGuid, kSecureVarPresentSize);
  for (const CHAR16 *name : kSecureBootModeVariables) ShowInForms(name, gEfiGlobalVariableGuid, 1);
}

EFI_STATUS ComputeSecureBootStatus(UINT8 Status[kSecureVarPresentSize]) {
  const BOARD_HASH_PROTOCOL *hash = nullptr;
  VOID *interface = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gBoardHashProtocolGuid), nullptr, &interface))) {
    hash = static_cast<const BOARD_HASH_PROTOCOL *>(interface);
  }
  for (UINTN i = 0; i < kSecureVarPresentSize; ++i) {
    const EFI_STATUS status = DatabaseStatus(kDatabases[i], hash, &Status[i]);
    if (EFI_ERROR(status)) return status;
  }
  return EFI_SUCCESS;
}

void UpdateSecureBootStatus() {
  UINT8 status[kSecureVarPresentSize] = {};
  if (EFI_ERROR(ComputeSecureBootStatus(status))) return;  // a damaged database: the old status stands
  gRT->SetVariable(const_cast<CHAR16 *>(u"SecureVarPresent"), const_cast<EFI_GUID *>(&gSecureVarPresentGuid),
                   EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(status), status);
  UpdateSecureBootBrowserData();
}
