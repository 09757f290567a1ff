// What the forms layer calls of the engine's HII string services. Declarations only: the engine
// core's HII support defines them.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

// A new pool copy of a string of a package list (handle -1: the engine's own), in Language or,
// without one, in the platform language with the usual fall-backs; null when there is none.
CHAR16 *HiiGetString(EFI_HII_HANDLE Handle, UINT16 StringId, CHAR16 *Language);
// Sets (Token 0: adds) a string in one language; the token, 0xFFFF on failure.
UINT16 HiiSetStringForLanguage(EFI_HII_HANDLE Handle, UINT16 Token, CHAR16 *Language, CHAR16 *String);
// (Sum of the glyph widths in pixels / 8) x 19; divide by 19 for text cells.
UINTN GetStringDisplayWidth(CHAR16 *String);
// Formats the engine's title and version lines for the current POST.
void UpdateVersionStrings();
