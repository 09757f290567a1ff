// The signature-list checks. Every read goes through ReadList, which refuses a header that is not whole.
#include "engine/core/security/signature_lists.h"

#include <cstring>

#include "uefi/image_authentication.h"

namespace {

const EFI_GUID *const kAcceptedTypes[] = {
    &gEfiCertX509Sha256Guid,    &gEfiCertX509Sha384Guid,  &gEfiCertX509Sha512Guid,
    &gEfiCertSha256Guid,        &gEfiCertX509Guid,        &gEfiCertRsa2048Guid,
    &gEfiCertRsa2048Sha256Guid, &gEfiCertRsa2048Sha1Guid, &gEfiCertExternalManagementGuid,
};

bool IsAcceptedType(const EFI_GUID &type) {
  for (const EFI_GUID *accepted : kAcceptedTypes) {
    if (type == *accepted) return true;
  }
  return false;
}

// The list header at offset, when all 28 bytes of it are there.
bool ReadList(std::span<const UINT8> data, UINTN offset, EFI_SIGNATURE_LIST *list) {
  if (offset > data.size() || data.size() - offset < kSignatureListHeaderSize) return false;
  std::memcpy(list, data.data() + offset, sizeof(*list));
  return true;
}

}  // namespace

EFI_STATUS ValidateSignatureDatabase(const VOID *Data, UINTN Size, UINTN *Count) {
  if (Count != nullptr) *Count = 0;
  if (Data == nullptr || Size == 0 || Size > kSignatureDatabaseMaxSize) return EFI_SECURITY_VIOLATION;
  const std::span<const UINT8> data(static_cast<const UINT8 *>(Data), Size);
  UINTN signatures = 0;
  for (UINTN offset = 0; offset < Size;) {
    EFI_SIGNATURE_LIST list;
    if (!ReadList(data, offset, &list)) return EFI_SECURITY_VIOLATION;  // a header cut short
    const UINTN left = Size - offset;
    if (list.SignatureListSize > left) return EFI_SECURITY_VIOLATION;
    if (!IsAcceptedType(list.SignatureType)) return EFI_SECURITY_VIOLATION;
    if (list.SignatureListSize < kSignatureListMinSize || list.SignatureListSize > kSignatureDatabaseMaxSize) {
      return EFI_SECURITY_VIOLATION;
    }
    if (list.SignatureHeaderSize != 0) return EFI_SECURITY_VIOLATION;
    // Each signature starts with its owner's GUID, and at least one must fit behind the header.
    const UINTN room = list.SignatureListSize - kSignatureListHeaderSize;
    if (list.SignatureSize < kSignatureOwnerSize || list.SignatureSize > room) return EFI_SECURITY_VIOLATION;
    signatures += room / list.SignatureSize;
    offset += list.SignatureListSize;
  }
  if (Count != nullptr) *Count = signatures;
  return EFI_SUCCESS;
}

UINT8 CompareWithDefault(std::span<const UINT8> Database, std::span<const UINT8> Default) {
  if (Default.empty() || Default.size() > Database.size()) return kSecureVarPresent;
  for (UINTN offset = 0; offset < Database.size();) {
    // The default is compared only where all of it fits.
    if (Database.size() - offset >= Default.size() &&
        std::memcmp(Database.data() + offset, Default.data(), Default.size()) == 0) {
      return Database.size() > Default.size() ? kSecureVarDefaultPlus : kSecureVarDefault;
    }
    EFI_SIGNATURE_LIST list;
    if (!ReadList(Database, offset, &list)) break;
    if (list.SignatureListSize < kSignatureListMinSize || list.SignatureListSize > kSignatureDatabaseMaxSize ||
        list.SignatureListSize > Database.size() - offset) {
      break;
    }
    offset += list.SignatureListSize;
  }
  return kSecureVarPresent;
}

bool WalkFirstCertificates(std::span<const UINT8> Database, CERTIFICATE_VISIT Visit, VOID *Context) {
  for (UINTN offset = 0; offset < Database.size();) {
    EFI_SIGNATURE_LIST list;
    if (!ReadList(Database, offset, &list)) return false;
    const UINTN left = Database.size() - offset;
    if (list.SignatureListSize < kCertificateListMinSize || list.SignatureListSize > kSignatureDatabaseMaxSize ||
        list.SignatureListSize > left) {
      return false;
    }
    const bool certificate = list.SignatureType == gEfiCertRsa2048Guid || list.SignatureType == gEfiCertX509Guid;
    // The first signature: its owner GUID, then SignatureSize - 16 bytes of data, all inside the list.
    const UINTN start = kSignatureListHeaderSize + static_cast<UINTN>(list.SignatureHeaderSize);
    const bool fits = list.SignatureSize >= kSignatureOwnerSize && list.SignatureHeaderSize <= list.SignatureListSize &&
                      start <= list.SignatureListSize && list.SignatureSize <= list.SignatureListSize - start;
    if (certificate && fits &&
        Visit(Database.data() + offset + start + kSignatureOwnerSize, list.SignatureSize - kSignatureOwnerSize,
              Context)) {
      return true;
    }
    offset += list.SignatureListSize;
  }
  return false;
}
