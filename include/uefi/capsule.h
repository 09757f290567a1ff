// Capsules: the header that starts every capsule image, its flags, and the scatter-gather
// descriptors UpdateCapsule takes.
#pragma once

#include "uefi/base.h"

inline constexpr UINT32 CAPSULE_FLAGS_PERSIST_ACROSS_RESET = 0x00010000;
inline constexpr UINT32 CAPSULE_FLAGS_POPULATE_SYSTEM_TABLE = 0x00020000;
inline constexpr UINT32 CAPSULE_FLAGS_INITIATE_RESET = 0x00040000;

struct EFI_CAPSULE_HEADER {
  EFI_GUID CapsuleGuid;
  UINT32 HeaderSize;  // the payload starts this far from the header
  UINT32 Flags;
  UINT32 CapsuleImageSize;  // header included
};
static_assert(sizeof(EFI_CAPSULE_HEADER) == 28 && offsetof(EFI_CAPSULE_HEADER, CapsuleImageSize) == 24);

// Length 0 with a continuation address chains to the next list; both 0 ends it.
struct EFI_CAPSULE_BLOCK_DESCRIPTOR {
  UINT64 Length;
  union {
    EFI_PHYSICAL_ADDRESS DataBlock;
    EFI_PHYSICAL_ADDRESS ContinuationPointer;
  } Union;
};
static_assert(sizeof(EFI_CAPSULE_BLOCK_DESCRIPTOR) == 16);
