// UCS-2 string primitives and the byte comparison that every cache lookup and GUID test of the engine goes through.
// Strings are NUL-terminated CHAR16; a NULL string reads as empty and a NULL destination is left alone.
#pragma once

#include "uefi/base.h"

// Characters before the terminator.
UINTN StrLen(const CHAR16 *String);

// Copies Source with its terminator; Destination must have room.
void StrCpy(CHAR16 *Destination, const CHAR16 *Source);

// Copies at most Count characters of Source, then a terminator: Destination holds Count + 1 characters.
void StrnCpy(CHAR16 *Destination, const CHAR16 *Source, UINTN Count);

// Appends Source to Destination; no bound, Destination must have room.
void StrCat(CHAR16 *Destination, const CHAR16 *Source);

// 0 when equal; else the first differing characters' difference, A's minus B's, as unsigned 16-bit values.
INTN StrCmp(const CHAR16 *A, const CHAR16 *B);

// StrCmp over at most N characters; 0 when N is 0.
INTN StrnCmp(const CHAR16 *A, const CHAR16 *B, UINTN N);

// The first place in String where Search occurs, or NULL. An empty Search matches at the start.
const CHAR16 *StrStr(const CHAR16 *String, const CHAR16 *Search);
inline CHAR16 *StrStr(CHAR16 *String, const CHAR16 *Search) {
  return const_cast<CHAR16 *>(StrStr(static_cast<const CHAR16 *>(String), Search));
}

// 0 when the Length bytes are equal; else A's first differing byte minus B's, both read as signed 8-bit values.
INTN EfiCompareMem(const VOID *A, const VOID *B, UINTN Length);
