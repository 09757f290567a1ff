// What the forms layer reads of the engine's language list and of the legacy-order page state.
// Declarations only: the engine core's boot support defines them.
#pragma once

#ifndef VORN_NEIGHBOUR
#define VORN_NEIGHBOUR __attribute__((weak))
#endif

#include "uefi/base.h"

// One platform language, 32 bytes, in a contiguous array.
struct LANGUAGE_INFO {
  CHAR8 *AsciiCode;
  CHAR16 *UnicodeCode;
  CHAR16 *Name;
  UINT16 NameToken;
};
static_assert(sizeof(LANGUAGE_INFO) == 32);

// The list and its count; null and 0 before it is built.
VORN_NEIGHBOUR LANGUAGE_INFO *GetLanguageList(UINTN *Count);

// The list through the one guard its readers need: a build without the engine's boot support links
// no list, and a list not built yet is null. Either way *Count is 0 and the result null.
inline LANGUAGE_INFO *LinkedLanguageList(UINTN *Count) {
  *Count = 0;
  LANGUAGE_INFO *list = &GetLanguageList != nullptr ? GetLanguageList(Count) : nullptr;
  if (list == nullptr) *Count = 0;
  return list;
}

// Looks the boot option whose legacy group the legacy-order page edits up again by its option
// number; FALSE when that option is gone.
VORN_NEIGHBOUR BOOLEAN RefreshCurrentLegacyOption();
