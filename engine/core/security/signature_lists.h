// Secure-boot signature databases as setup reports them: the check of a database's list chain, its relation to
// the default copy, and the search for a certificate of the platform's own vendor keys. Functions over a buffer and
// its length: db, dbx, KEK and PK are written by the OS, so no size in them is trusted.
#pragma once

#include <span>

#include "uefi/base.h"

// Status of one database as "SecureVarPresent" holds it.
inline constexpr UINT8 kSecureVarAbsent = 0;
inline constexpr UINT8 kSecureVarPresent = 1;
inline constexpr UINT8 kSecureVarDefault = 2;      // holds the default copy's lists
inline constexpr UINT8 kSecureVarDefaultPlus = 3;  // holds them and more
inline constexpr UINT8 kSecureVarVendorKey = 4;    // holds a certificate with a built-in digest

inline constexpr UINTN kSignatureDatabaseMaxSize = 0x20000;
inline constexpr UINTN kSignatureListHeaderSize = 28;
inline constexpr UINTN kSignatureOwnerSize = 16;
inline constexpr UINTN kSignatureListMinSize = 45;
// The certificate walk takes only lists that can hold a whole RSA-2048 key: header, owner and 32 bytes.
inline constexpr UINTN kCertificateListMinSize = 0x4C;
inline constexpr UINTN kSha256DigestSize = 32;

// EFI_SUCCESS when every list of the chain is well formed: a whole header, a size inside what is left and within
// 45 .. 0x20000, one of the nine signature types, no signature header, and a signature size of at least the owner
// GUID that fits the list. *Count (may be NULL) receives the number of signatures. EFI_SECURITY_VIOLATION for NULL,
// an empty or too large database, and any list that fails.
EFI_STATUS ValidateSignatureDatabase(const VOID *Data, UINTN Size, UINTN *Count);

// kSecureVarDefault or kSecureVarDefaultPlus when the default copy's bytes stand whole at a list start of the
// database, else kSecureVarPresent. An empty or larger default gives kSecureVarPresent.
UINT8 CompareWithDefault(std::span<const UINT8> Database, std::span<const UINT8> Default);

// The data of each RSA-2048 or X.509 list's first signature, in list order, for the caller to hash. The walk ends at
// a list below 0x4C or above 0x20000 bytes, or at the end of the data. Stops when Visit returns true; the result
// says whether it did.
template <typename Visit>
bool ForEachFirstCertificate(std::span<const UINT8> Database, Visit visit);

// The same walk with a plain callback, for code that cannot take a template.
typedef bool (*CERTIFICATE_VISIT)(const UINT8 *Data, UINTN Size, VOID *Context);
bool WalkFirstCertificates(std::span<const UINT8> Database, CERTIFICATE_VISIT Visit, VOID *Context);

template <typename Visit>
bool ForEachFirstCertificate(std::span<const UINT8> Database, Visit visit) {
  return WalkFirstCertificates(
      Database,
      [](const UINT8 *data, UINTN size, VOID *context) { return (*static_cast<Visit *>(context))(data, size); },
      &visit);
}
