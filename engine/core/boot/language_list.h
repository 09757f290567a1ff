// The engine's list of platform languages, as the text screen and the POST screen walk it. The
// order-list module builds it; until that module is linked the list is empty.
#pragma once

#include "uefi/base.h"

struct LANGUAGE_INFO {
  CHAR8 *AsciiCode;     // "en-US"
  CHAR16 *UnicodeCode;  // u"en-US"
  CHAR16 *Name;         // the language's own name
  UINT16 NameToken;     // that name in the engine's package
};
static_assert(sizeof(LANGUAGE_INFO) == 32);

// Builds the list from "PlatformLangCodes". Weak: a build without the order-list module has none.
void BuildLanguageList() __attribute__((weak));
// The list and its count; NULL and 0 while no list was built. Weak like the builder.
const LANGUAGE_INFO *EngineLanguages(UINTN *Count) __attribute__((weak));
// Adds each name that has no token yet to the engine's package in every language (the build leaves new names
// without one). Needed before the records go to a reader of NameToken outside the order-list module.
void EnsureLanguageNameTokens() __attribute__((weak));
