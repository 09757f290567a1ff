// The engine's list of platform languages, declared for the forms layer, which turns the language variable into
// a position in it and back; the order-list module defines it.
#pragma once

#include "uefi/base.h"

struct LANGUAGE_INFO {
  CHAR8 *AsciiCode;  // "en-US"
  CHAR16 *Code;
  CHAR16 *Name;
  UINT16 NameToken;
};
static_assert(sizeof(LANGUAGE_INFO) == 32);

extern LANGUAGE_INFO *gLanguages;
extern UINTN gLanguageCount;
