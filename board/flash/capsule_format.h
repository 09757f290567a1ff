// The signed update capsule of this board, as tools/mkcap.py writes it: the standard capsule header fields that
// setup reads (image size at 24, image offset at 28), then in the bytes before the image our signature record.
// The signature covers the header up to the signature itself and the whole image, so neither the version that
// the update question shows nor a byte of the volume can be changed.
#pragma once

#include <cstddef>

#include "uefi/base.h"

namespace board::flash {

inline constexpr UINT32 kSignatureMagic = EfiSignature32("VSIG");
inline constexpr UINT32 kSignatureRecordVersion = 1;
inline constexpr UINTN kRsaModulusBytes = 256;  // RSA-2048
inline constexpr UINT16 kCapsuleImageOffset = 512;

#pragma pack(push, 1)
struct SIGNED_CAPSULE_HEADER {
  EFI_GUID CapsuleGuid;
  UINT32 HeaderSize;        // = ImageOffset
  UINT32 Flags;             // 0
  UINT32 CapsuleImageSize;  // the whole file
  UINT16 ImageOffset;
  UINT16 Reserved;
  UINT32 Magic;
  UINT32 RecordVersion;
  CHAR8 Model[32];  // ASCII, NUL-padded
  CHAR8 VersionMajor[8];
  CHAR8 VersionMinor[8];
  CHAR8 Date[16];  // MM/DD/YYYY
  UINT32 SignatureLength;
  UINT8 Signature[kRsaModulusBytes];  // PKCS#1 v1.5, SHA-256
};
#pragma pack(pop)
static_assert(offsetof(SIGNED_CAPSULE_HEADER, CapsuleImageSize) == 24);
static_assert(offsetof(SIGNED_CAPSULE_HEADER, ImageOffset) == 28);
static_assert(offsetof(SIGNED_CAPSULE_HEADER, Model) == 40);
static_assert(offsetof(SIGNED_CAPSULE_HEADER, Signature) == 108);
static_assert(sizeof(SIGNED_CAPSULE_HEADER) <= kCapsuleImageOffset);

// The signed bytes: the header before the signature, then the image.
inline constexpr UINTN kSignedHeaderBytes = offsetof(SIGNED_CAPSULE_HEADER, Signature);

}  // namespace board::flash
