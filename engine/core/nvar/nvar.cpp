#include "engine/core/nvar/nvar.h"

#include <cstring>

namespace {

UINT16 ReadU16(const UINT8 *at) {
  return static_cast<UINT16>(at[0] | (at[1] << 8));
}
UINT32 ReadU24(const UINT8 *at) {
  return static_cast<UINT32>(at[0] | (at[1] << 8) | (at[2] << 16));
}
UINT32 ReadU32(const UINT8 *at) {
  return static_cast<UINT32>(at[0]) | (static_cast<UINT32>(at[1]) << 8) | (static_cast<UINT32>(at[2]) << 16) |
         (static_cast<UINT32>(at[3]) << 24);
}

// Bytes from `at` to the end of the records; 0 when `at` lies outside them.
UINTN RoomFrom(const NVAR_STORE *store, const UINT8 *at) {
  if (store->Base == nullptr || at < store->Base || at >= store->End) return 0;
  return static_cast<UINTN>(store->End - at);
}

bool SizeIsRecordSize(UINT16 size) {
  return size != kNvarErasedSize && size >= kNvarMinRecordSize;
}

// Where a record's parts lie, as offsets from the record start. Built only for a record whose header fits.
struct RecordLayout {
  UINT16 Size;
  UINT8 Attributes;
  const UINT8 *Guid;  // the GUID bytes, in the record or in the GUID table; NULL for a data-only record
  UINTN NameOffset;
  UINTN NameSize;  // bytes, terminator included; 0 for a data-only record
  UINTN DataOffset;
  UINTN TrailerSize;
};

// GUID number `index` of the table at the end of the image; NULL when that entry would lie outside it.
const UINT8 *GuidTableEntry(const NVAR_STORE *store, UINT8 index) {
  if (store->GuidTable == nullptr) return nullptr;
  const UINTN below = static_cast<UINTN>(index) * kNvarGuidSize;
  if (below > static_cast<UINTN>(store->GuidTable - store->Base)) return nullptr;
  return store->GuidTable - below;
}

// The name's size with its terminator, searched only inside [offset, limit) of the record; 0 without one.
UINTN TerminatedNameSize(const UINT8 *record, UINTN offset, UINTN limit, bool ascii) {
  const UINTN unit = ascii ? 1 : 2;
  for (UINTN at = offset; at + unit <= limit; at += unit) {
    if (record[at] == 0 && (ascii || record[at + 1] == 0)) return at + unit - offset;
  }
  return 0;
}

// The image is outside data: the trailer, the GUID field, the GUID table entry and the name must each fit the
// record (and the image), or the record's data size would be negative and reads would leave the image.
bool ReadLayout(const NVAR_STORE *store, const UINT8 *record, RecordLayout *layout) {
  layout->Size = ReadU16(record + offsetof(NVAR_RECORD_HEADER, Size));
  layout->Attributes = record[offsetof(NVAR_RECORD_HEADER, Attributes)];
  layout->Guid = nullptr;
  layout->DataOffset = sizeof(NVAR_RECORD_HEADER);
  layout->NameOffset = sizeof(NVAR_RECORD_HEADER);
  layout->NameSize = 0;
  layout->TrailerSize = 0;

  UINTN limit = layout->Size;
  if ((layout->Attributes & kNvarAttributeTrailer) != 0) {
    layout->TrailerSize = ReadU16(record + layout->Size - 2);
    if (layout->TrailerSize < kNvarMinTrailerSize || layout->TrailerSize > limit - sizeof(NVAR_RECORD_HEADER)) {
      return false;
    }
    limit -= layout->TrailerSize;
  }
  if ((layout->Attributes & kNvarAttributeDataOnly) != 0) {
    layout->DataOffset = sizeof(NVAR_RECORD_HEADER);
    return true;
  }

  const bool ownGuid = (layout->Attributes & kNvarAttributeGuid) != 0;
  const UINTN guidField = ownGuid ? kNvarGuidSize : kNvarGuidIndexSize;
  if (sizeof(NVAR_RECORD_HEADER) + guidField > limit) return false;
  const UINT8 *field = record + sizeof(NVAR_RECORD_HEADER);
  layout->Guid = ownGuid ? field : GuidTableEntry(store, field[0]);
  if (layout->Guid == nullptr) return false;

  layout->NameOffset = sizeof(NVAR_RECORD_HEADER) + guidField;
  layout->NameSize =
      TerminatedNameSize(record, layout->NameOffset, limit, (layout->Attributes & kNvarAttributeAsciiName) != 0);
  if (layout->NameSize == 0) return false;
  layout->DataOffset = layout->NameOffset + layout->NameSize;
  return true;
}

bool ChecksumHolds(const UINT8 *record, UINTN size) {
  UINT8 sum = static_cast<UINT8>(record[4] + record[5] + record[9]);
  for (UINTN at = sizeof(NVAR_RECORD_HEADER); at < size; ++at) sum = static_cast<UINT8>(sum + record[at]);
  return sum == 0;
}

bool IsHeadRecord(const NVAR_STORE *store, const UINT8 *record) {
  if (!IsValidNvarRecord(store, record)) return false;
  const UINT8 attributes = record[offsetof(NVAR_RECORD_HEADER, Attributes)];
  return (attributes & kNvarAttributeValid) != 0 && (attributes & kNvarAttributeDataOnly) == 0;
}

// The position behind a record, valid or not, found by its size field alone; NULL when that field cannot be
// followed (erased, too small, or past the end).
const UINT8 *StepOver(const NVAR_STORE *store, const UINT8 *record) {
  const UINTN room = RoomFrom(store, record);
  if (room < offsetof(NVAR_RECORD_HEADER, Size) + sizeof(UINT16)) return nullptr;
  const UINT16 size = ReadU16(record + offsetof(NVAR_RECORD_HEADER, Size));
  if (!SizeIsRecordSize(size) || size > room) return nullptr;
  return record + size;
}

// The first head record at `from` (when includeFrom) or behind it; NULL at the end of the image.
const UINT8 *NextHeadRecord(const NVAR_STORE *store, const UINT8 *from, bool includeFrom) {
  const UINT8 *at = includeFrom ? from : StepOver(store, from);
  while (at != nullptr) {
    if (IsHeadRecord(store, at)) return at;
    at = StepOver(store, at);
  }
  return nullptr;
}

bool NameMatches(const UINT8 *record, const RecordLayout &layout, const CHAR16 *name) {
  const bool ascii = (layout.Attributes & kNvarAttributeAsciiName) != 0;
  const UINTN unit = ascii ? 1 : 2;
  const UINT8 *stored = record + layout.NameOffset;
  for (UINTN i = 0; i * unit < layout.NameSize; ++i) {
    const CHAR16 character = ascii ? stored[i] : ReadU16(stored + 2 * i);
    if (character != name[i]) return false;
    if (character == 0) return true;
  }
  return false;
}

// The head record of the variable, searched from the store's current record.
const UINT8 *FindVarRecord(const NVAR_STORE *store, const CHAR16 *name, const EFI_GUID *guid) {
  for (const UINT8 *head = store->Current; head != nullptr; head = NextHeadRecord(store, head, false)) {
    RecordLayout layout;
    if (!ReadLayout(store, head, &layout)) continue;
    if (layout.Guid == nullptr || std::memcmp(layout.Guid, guid, sizeof(EFI_GUID)) != 0) continue;
    if (NameMatches(head, layout, name)) return head;
  }
  return nullptr;
}

// The newest version: follow the links while they lead to valid records. Every link moves forward by at
// least the record's own size, so the chain ends inside the image.
const UINT8 *NewestVersion(const NVAR_STORE *store, const UINT8 *head) {
  const UINT8 *newest = head;
  for (;;) {
    const UINT32 next = ReadU24(newest + offsetof(NVAR_RECORD_HEADER, Next));
    if (next == kNvarNoNext) return newest;
    const UINT8 *candidate = newest + next;
    if (!IsValidNvarRecord(store, candidate)) return newest;
    newest = candidate;
  }
}

}  // namespace

BOOLEAN IsValidNvarRecord(const NVAR_STORE *store, const UINT8 *record) {
  if (store == nullptr) return FALSE;
  const UINTN room = RoomFrom(store, record);
  if (room < sizeof(NVAR_RECORD_HEADER)) return FALSE;
  if (ReadU32(record) != kNvarSignature) return FALSE;
  const UINT8 attributes = record[offsetof(NVAR_RECORD_HEADER, Attributes)];
  if (attributes == kNvarErasedAttributes) return FALSE;
  const UINT16 size = ReadU16(record + offsetof(NVAR_RECORD_HEADER, Size));
  if (!SizeIsRecordSize(size) || size > room) return FALSE;

  const UINT32 next = ReadU24(record + offsetof(NVAR_RECORD_HEADER, Next));
  if (next != kNvarNoNext && (next < size || next >= room)) return FALSE;

  RecordLayout layout;
  if (!ReadLayout(store, record, &layout)) return FALSE;
  const bool checksummed = (attributes & kNvarAttributeTrailer) != 0 && (attributes & kNvarAttributeValid) != 0 &&
                           (record[size - layout.TrailerSize] & kNvarTrailerChecksum) != 0;
  if (checksummed && !ChecksumHolds(record, size)) return FALSE;
  return TRUE;
}

void NvarInitStore(NVAR_STORE *store, UINT32 startOffset, UINT32 value, UINT64 value2) {
  if (store == nullptr) return;
  if (store->Base == nullptr) store->Size = 0;
  store->StartOffset = startOffset;
  store->Value = value;
  store->Value2 = value2;
  store->End = store->Base + store->Size;
  store->GuidTable = store->Size >= kNvarGuidSize ? store->End - kNvarGuidSize : nullptr;
  store->Current = nullptr;
  if (startOffset >= store->Size) {
    store->End = store->Base + store->Size;
    return;
  }

  UINT8 *current = store->Base + startOffset;
  const UINT8 *head = NextHeadRecord(store, current, true);
  if (head != nullptr) {
    store->Current = const_cast<UINT8 *>(head);
  } else if (!IsValidNvarRecord(store, current)) {
    store->End = current;  // the store is empty from here
  }
}

EFI_STATUS NvarGetVariable(const CHAR16 *name, const EFI_GUID *guid, UINT32 * /*attributes*/, UINTN *dataSize,
                           VOID *data, NVAR_STORE *store) {
  if (name == nullptr || guid == nullptr || dataSize == nullptr || store == nullptr) return EFI_INVALID_PARAMETER;
  if (data == nullptr && *dataSize != 0) return EFI_INVALID_PARAMETER;

  const UINT8 *head = FindVarRecord(store, name, guid);
  if (head == nullptr) return EFI_NOT_FOUND;
  const UINT8 *newest = NewestVersion(store, head);
  RecordLayout layout;
  (void)ReadLayout(store, newest, &layout);  // holds: newest passed IsValidNvarRecord, which checks the layout

  const UINTN size = layout.Size - layout.DataOffset - layout.TrailerSize;
  if (*dataSize < size) {
    *dataSize = size;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (size != 0) std::memcpy(data, newest + layout.DataOffset, size);
  *dataSize = size;
  return EFI_SUCCESS;
}
