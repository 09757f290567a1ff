// The engine's HII string and firmware-file services that the text screen, the POST screen and the
// logo code call. Declarations only: the string module of the engine core defines them.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

// The display width of a string: (sum of its glyph widths in pixels / 8) x 19, so that a caller
// divides by 19 for text cells (a narrow glyph is 8 pixels wide, a wide one 16). 0 for NULL.
UINTN GetStringDisplayWidth(const CHAR16 *String);

// A new pool copy of string StringId of the package (-1: the engine's own) in Language (NULL: the
// platform language), with the fallbacks of the string database; NULL when missing.
CHAR16 *HiiGetString(EFI_HII_HANDLE Handle, UINT16 StringId, const CHAR16 *Language);

// Sets String under Token in the best match of Language among the package's languages; Token 0
// makes a new string. The token, or 0xFFFF on failure.
UINT16 HiiSetStringForLanguage(EFI_HII_HANDLE Handle, UINT16 Token, const CHAR16 *Language, const CHAR16 *String);
inline constexpr UINT16 kHiiStringFailed = 0xFFFF;

// Reads the raw section of the firmware file FileName from the first of the *HandleCount volumes
// that has it. *Handles is freed in every case; the caller frees *Buffer.
EFI_STATUS ReadFvRawFile(const EFI_GUID *FileName, VOID **Buffer, UINTN *Size, UINTN *HandleCount,
                         EFI_HANDLE **Handles);
