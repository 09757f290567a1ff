// The engine's services around HII strings and fonts: the one way every part of the driver
// fetches, writes and measures a string, the rendering of a line for the logo screen, the colour
// escapes inside texts, and the version and title lines filled at every POST.
#pragma once

#include "uefi/base.h"
#include "uefi/graphics_output.h"
#include "uefi/hii.h"
#include "uefi/unicode_collation.h"

extern EFI_HII_FONT_PROTOCOL *gHiiFont;
extern EFI_HII_DATABASE_PROTOCOL *gHiiDatabase;
extern EFI_HII_STRING_PROTOCOL *gHiiString;
extern EFI_HII_CONFIG_ROUTING_PROTOCOL *gHiiConfigRouting;

// Font, database and string protocols (each failure returned at once), then the configuration
// routing protocol until it has once been found. Called before every string operation, so that
// a protocol installed late is still found.
EFI_STATUS LocateHiiProtocols();
// Unicode Collation 2, else the older Unicode Collation protocol.
EFI_STATUS LocateUnicodeCollation(EFI_UNICODE_COLLATION_PROTOCOL **collation);

// A new pool copy of a string in `language` (NULL: the platform language), falling back to the
// default language code and then "en-US"; NULL when the string does not exist. Handle -1 is the
// engine's own package. The caller frees the copy.
CHAR16 *HiiGetString(EFI_HII_HANDLE handle, UINT16 stringId, const CHAR16 *language);
// Sets (token not 0) or adds (token 0) a string in the package language nearest `language`;
// the token, 0xFFFF on failure.
UINT16 HiiSetStringForLanguage(EFI_HII_HANDLE handle, UINT16 token, const CHAR16 *language, const CHAR16 *text);
inline constexpr UINT16 kHiiStringFailed = 0xFFFF;
// (Sum of the glyph widths in pixels / 8) x 19; callers divide by 19 for text cells.
UINTN GetStringDisplayWidth(const CHAR16 *text);
// Frees the glyph-width table (driver teardown).
void FreeGlyphWidthTable();
// One rendered line in the two colours; *width and *stride get the line width in pixels and
// *height the rendered height. The caller frees *bitmap.
EFI_STATUS RenderStringImage(const CHAR16 *text, UINT32 foreground, UINT32 background, UINTN *width,
                             EFI_GRAPHICS_OUTPUT_BLT_PIXEL **bitmap, UINTN *stride, UINTN *height);
// Reads an ESC '[' n ';' n ';' n 'm' escape at the start of text; the index of its 'm', 0 when
// there is none within the first 11 characters or before the terminator.
UINTN ParseColorEscape(const CHAR16 *text, UINT8 *first, UINT8 *second, UINT8 *last);
// Fills the version line (string 4) and the title line (string 3) in every language of the
// language list.
void UpdateVersionStrings();

// The title and help string ids of the FORM_SET opcode of a formset package registered with the
// engine; EFI_INVALID_PARAMETER when the handle is not in the list.
EFI_STATUS GetFormSetTokens(EFI_HII_HANDLE handle, UINT16 *titleToken, UINT16 *helpToken);

// Clears the cached platform language (tests, and a language change).
void ForgetPlatformLanguage();
// The language the string lookups use now, as ASCII, cut to the capacity and terminated.
void CopyPlatformLanguage(CHAR8 *code, UINTN capacity);

// String ids of the engine package that the core relies on.
inline constexpr UINT16 kStrSetupTitle = 3;
inline constexpr UINT16 kStrVersion = 4;
inline constexpr UINT16 kStrNoBootOption = 18;
inline constexpr UINT16 kStrEnteringBootMenu = 23;
inline constexpr UINT16 kStrSetupHint = 2225;  // the hint under the POST logo
// The build year of the version lines, as BCD text.
inline constexpr const char kBuildYear[] = "2018";
// Values of the version line's placeholders.
inline constexpr UINTN kVersionMajor = 2;
inline constexpr UINTN kVersionMinor = 0x17;
inline constexpr UINTN kVersionBuild = 0x1246;
