// Secure boot signature databases: the image security database GUID, the signature list layout
// that db, dbx, dbt, dbr, KEK and PK hold, and the signature type GUIDs.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gEfiImageSecurityDatabaseGuid = EfiGuid("D719B2CB-3D3A-4596-A3BC-DAD00E67656F");

inline constexpr CHAR16 EFI_IMAGE_SECURITY_DATABASE[] = u"db";
inline constexpr CHAR16 EFI_IMAGE_SECURITY_DATABASE1[] = u"dbx";
inline constexpr CHAR16 EFI_IMAGE_SECURITY_DATABASE2[] = u"dbt";
inline constexpr CHAR16 EFI_IMAGE_SECURITY_DATABASE3[] = u"dbr";

inline constexpr EFI_GUID gEfiCertSha1Guid = EfiGuid("826CA512-CF10-4AC9-B187-BE01496631BD");
inline constexpr EFI_GUID gEfiCertSha224Guid = EfiGuid("0B6E5233-A65C-44C9-9407-D9AB83BFC8BD");
inline constexpr EFI_GUID gEfiCertSha256Guid = EfiGuid("C1C41626-504C-4092-ACA9-41F936934328");
inline constexpr EFI_GUID gEfiCertSha384Guid = EfiGuid("FF3E5307-9FD0-48C9-85F1-8AD56C701E01");
inline constexpr EFI_GUID gEfiCertSha512Guid = EfiGuid("093E0FAE-A6C4-4F50-9F1B-D41E2B89C19A");
inline constexpr EFI_GUID gEfiCertRsa2048Guid = EfiGuid("3C5766E8-269C-4E34-AA14-ED776E85B3B6");
inline constexpr EFI_GUID gEfiCertRsa2048Sha1Guid = EfiGuid("67F8444F-8743-48F1-A328-1EAAB8736080");
inline constexpr EFI_GUID gEfiCertRsa2048Sha256Guid = EfiGuid("E2B36190-879B-4A3D-AD8D-F2E7BBA32784");
inline constexpr EFI_GUID gEfiCertX509Guid = EfiGuid("A5C059A1-94E4-4AA7-87B5-AB155C2BF072");
inline constexpr EFI_GUID gEfiCertX509Sha256Guid = EfiGuid("3BD2A492-96C0-4079-B420-FCF98EF103ED");
inline constexpr EFI_GUID gEfiCertX509Sha384Guid = EfiGuid("7076876E-80C2-4EE6-AAD2-28B349A6865B");
inline constexpr EFI_GUID gEfiCertX509Sha512Guid = EfiGuid("446DBF63-2502-4CDA-BCFA-2465D2B0FE9D");
inline constexpr EFI_GUID gEfiCertExternalManagementGuid = EfiGuid("452E8CED-DFFF-4B8C-AE01-5118862E682C");

#pragma pack(push, 1)

// Stored lists run end to end: this header, SignatureHeaderSize bytes, then signatures of
// SignatureSize bytes each up to SignatureListSize. No field is trusted until checked.
struct EFI_SIGNATURE_LIST {
  EFI_GUID SignatureType;
  UINT32 SignatureListSize;
  UINT32 SignatureHeaderSize;
  UINT32 SignatureSize;
};
static_assert(sizeof(EFI_SIGNATURE_LIST) == 28 && offsetof(EFI_SIGNATURE_LIST, SignatureSize) == 24);

struct EFI_SIGNATURE_DATA {
  EFI_GUID SignatureOwner;
  UINT8 SignatureData[];
};
static_assert(sizeof(EFI_SIGNATURE_DATA) == 16);

#pragma pack(pop)
