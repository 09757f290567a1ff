// Reads one variable out of an in-memory image of a variable store in the NVAR record format, the way
// GetVariable reads the real store. The firmware keeps its default settings as such images ("StdDefaults",
// "MfgDefaults"); the image is outside data, so every length, link and index in it is checked before it is
// followed. The reader never writes or compacts an image.
#pragma once

#include "uefi/base.h"

#pragma pack(push, 1)
// The fixed head of every record; a GUID (or GUID index), a name and the data follow.
struct NVAR_RECORD_HEADER {
  UINT32 Signature;  // kNvarSignature
  UINT16 Size;       // the whole record, header and trailer included
  UINT8 Next[3];     // offset to the next version of the same variable; kNvarNoNext for the newest
  UINT8 Attributes;  // kNvarAttribute*
};
#pragma pack(pop)
static_assert(sizeof(NVAR_RECORD_HEADER) == 10);
static_assert(offsetof(NVAR_RECORD_HEADER, Size) == 4 && offsetof(NVAR_RECORD_HEADER, Next) == 6);
static_assert(offsetof(NVAR_RECORD_HEADER, Attributes) == 9);

inline constexpr UINT32 kNvarSignature = 0x5241564E;  // 'N', 'V', 'A', 'R'
inline constexpr UINT16 kNvarErasedSize = 0xFFFF;
inline constexpr UINT16 kNvarMinRecordSize = 11;  // sizes of 10 and below are not records
inline constexpr UINT32 kNvarNoNext = 0xFFFFFF;
inline constexpr UINT8 kNvarErasedAttributes = 0xFF;

inline constexpr UINT8 kNvarAttributeValid = 0x80;
inline constexpr UINT8 kNvarAttributeTrailer = 0x10;   // an extended trailer ends the record
inline constexpr UINT8 kNvarAttributeDataOnly = 0x08;  // a later version: no GUID, no name
inline constexpr UINT8 kNvarAttributeGuid = 0x04;      // the GUID itself, not an index into the GUID table
inline constexpr UINT8 kNvarAttributeAsciiName = 0x02;

// The trailer's first byte holds the extended attributes and its last two bytes its own size.
inline constexpr UINT8 kNvarTrailerChecksum = 0x01;
inline constexpr UINTN kNvarMinTrailerSize = 3;

inline constexpr UINTN kNvarGuidSize = 16;
inline constexpr UINTN kNvarGuidIndexSize = 1;

// The reader's descriptor of one image. The caller fills Base and Size, NvarInitStore the rest.
struct NVAR_STORE {
  UINT8 *Base;
  UINTN Size;
  UINT8 *GuidTable;  // GUID number 0: the last 16 bytes of the image; the table grows downward
  UINT8 *End;        // where records end: the image end, or earlier for an image without records
  UINT8 *Current;    // the first head record to search from; NULL when there is none
  UINT32 StartOffset;
  UINT32 Value;
  UINT64 Value2;
};

// Sets the descriptor up over Base and Size: records start at startOffset. value and value2 are kept for the
// caller; the reader does not use them.
void NvarInitStore(NVAR_STORE *store, UINT32 startOffset, UINT32 value, UINT64 value2);

// GetVariable over the image. EFI_INVALID_PARAMETER when name, guid, dataSize or store is missing, or data is
// missing while *dataSize is not 0; EFI_NOT_FOUND; EFI_BUFFER_TOO_SMALL with *dataSize set to the size needed;
// EFI_SUCCESS with the data copied and *dataSize set. attributes is not written.
EFI_STATUS NvarGetVariable(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *dataSize, VOID *data,
                           NVAR_STORE *store);

// The checks every record passes before it is followed; exposed for tests of the walk.
BOOLEAN IsValidNvarRecord(const NVAR_STORE *store, const UINT8 *record);
