// The engine's HII string services that the forms layer calls: the located HII protocols, fetching a string and
// setting one for a language. Declared here for the forms layer; the engine's string module defines them.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

// Located by LocateHiiProtocols; NULL until then.
extern EFI_HII_DATABASE_PROTOCOL *gHiiDatabase;
extern EFI_HII_STRING_PROTOCOL *gHiiString;
extern EFI_HII_CONFIG_ROUTING_PROTOCOL *gHiiConfigRouting;

// Locates the font, database and string protocols, then configuration routing; the first failure is returned.
EFI_STATUS LocateHiiProtocols();

// The string in Language (NULL: the platform language), with the engine's fall-backs; a pool string the caller
// frees, or NULL. Handle kEngineHiiHandleValue is the engine's own package.
CHAR16 *HiiGetString(EFI_HII_HANDLE Handle, UINT16 StringId, const CHAR16 *Language = nullptr);

// Sets (Token not 0) or adds (Token 0) the string in the package's language that best matches Language; the
// token, or 0xFFFF on failure.
UINT16 HiiSetStringForLanguage(EFI_HII_HANDLE Handle, UINT16 Token, const CHAR16 *Language, const CHAR16 *String);
inline constexpr UINT16 kHiiStringFailed = 0xFFFF;
