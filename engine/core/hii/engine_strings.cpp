// HII strings, fonts and the version lines of the engine.
#include "engine/core/hii/engine_strings.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/language_list.h"
#include "engine/core/boot/order_lists_calls.h"
#include "engine/core/engine_globals.h"
#include "engine/forms/forms_calls.h"
#include "runtime/services.h"
#include "uefi/global_variable.h"
#include "uefi/ifr.h"

EFI_HII_FONT_PROTOCOL *gHiiFont = nullptr;
EFI_HII_DATABASE_PROTOCOL *gHiiDatabase = nullptr;
EFI_HII_STRING_PROTOCOL *gHiiString = nullptr;
EFI_HII_CONFIG_ROUTING_PROTOCOL *gHiiConfigRouting = nullptr;

namespace {

constexpr EFI_GUID kUnicodeCollationGuid = EfiGuid("1D85CD7F-F43D-11D2-9A0C-0090273FC14D");

// The platform language as ASCII, read once (terminator included).
constexpr UINTN kLanguageBytes = 40;
CHAR8 gPlatformLanguage[kLanguageBytes] = {};
bool gPlatformLanguageKnown = false;

constexpr const CHAR8 kDefaultLanguageCode[] = "DEFAULT_LANGUAGE_CODE";
constexpr const CHAR8 kEnglish[] = "en-US";

// The glyph widths in pixels, one signed byte per UCS-2 character; 0: not measured yet.
constexpr UINTN kGlyphTableSize = 65536;
INT8 *gGlyphWidths = nullptr;

constexpr UINTN kTextCellHeight = 19;
constexpr UINTN kNarrowGlyphPixels = 8;

void CopyAscii(CHAR8 *destination, UINTN capacity, const CHAR8 *source) {
  UINTN i = 0;
  for (; i + 1 < capacity && source[i] != 0; ++i) destination[i] = source[i];
  destination[i] = 0;
}

// A UCS-2 language code as ASCII, cut to the buffer.
void LanguageToAscii(const CHAR16 *language, CHAR8 *out, UINTN capacity) {
  UINTN i = 0;
  for (; i + 1 < capacity && language[i] != 0; ++i) out[i] = static_cast<CHAR8>(language[i] & 0x7F);
  out[i] = 0;
}

bool AsciiEqual(const CHAR8 *a, const CHAR8 *b, UINTN length) {
  for (UINTN i = 0; i < length; ++i) {
    CHAR8 x = a[i];
    CHAR8 y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<CHAR8>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<CHAR8>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

UINTN AsciiLength(const CHAR8 *text) {
  UINTN n = 0;
  while (text[n] != 0) ++n;
  return n;
}

void CachePlatformLanguage() {
  if (gPlatformLanguageKnown) return;
  UINTN size = 0;
  auto *value = static_cast<CHAR8 *>(GetVariableAlloc(u"PlatformLang", &gEfiGlobalVariableGuid, nullptr, &size));
  if (value == nullptr) return;
  // GetVariableAlloc adds a terminating zero byte behind the data.
  CopyAscii(gPlatformLanguage, kLanguageBytes, value);
  FreePoolAndNull(&value);
  gPlatformLanguageKnown = true;
}

EFI_HII_HANDLE ResolveHandle(EFI_HII_HANDLE handle) {
  return handle == kEngineHiiHandleValue ? gEngineHiiHandle : handle;
}

// The size in bytes of a string in one language, 0 when the language does not answer.
UINTN ProbeStringSize(EFI_HII_HANDLE handle, UINT16 id, const CHAR8 *language) {
  UINTN size = 0;
  EFI_STATUS status = gHiiString->GetString(gHiiString, language, handle, id, nullptr, &size, nullptr);
  if (status == EFI_BUFFER_TOO_SMALL) return size;
  if (status == EFI_INVALID_PARAMETER || status == EFI_SUCCESS) {
    // Some string databases refuse a probe without a buffer: ask again with a 2-byte one.
    CHAR16 probe = 0;
    size = sizeof(probe);
    status = gHiiString->GetString(gHiiString, language, handle, id, &probe, &size, nullptr);
    if (status == EFI_BUFFER_TOO_SMALL) return size;
    if (status == EFI_SUCCESS) return sizeof(probe);
  }
  return 0;
}

// Chooses the package language that best matches `wanted`: an exact match, else one that shares
// the primary subtag, else nothing. Writes it into `out`.
bool BestLanguage(const CHAR8 *languages, const CHAR8 *wanted, CHAR8 *out, UINTN capacity) {
  const UINTN wantedLength = AsciiLength(wanted);
  UINTN primary = 0;
  while (primary < wantedLength && wanted[primary] != '-') ++primary;
  const CHAR8 *fallback = nullptr;
  UINTN fallbackLength = 0;
  for (const CHAR8 *p = languages; *p != 0;) {
    UINTN length = 0;
    while (p[length] != 0 && p[length] != ';') ++length;
    if (length == wantedLength && AsciiEqual(p, wanted, length)) {
      fallback = p;
      fallbackLength = length;
      break;
    }
    if (fallback == nullptr && primary > 0 && length >= primary && AsciiEqual(p, wanted, primary) &&
        (length == primary || p[primary] == '-')) {
      fallback = p;
      fallbackLength = length;
    }
    p += length;
    if (*p == ';') ++p;
  }
  if (fallback == nullptr || fallbackLength + 1 > capacity) return false;
  for (UINTN i = 0; i < fallbackLength; ++i) out[i] = fallback[i];
  out[fallbackLength] = 0;
  return true;
}

// The package's language list as a new pool buffer, NULL when there is none.
CHAR8 *GetPackageLanguages(EFI_HII_HANDLE handle) {
  constexpr UINTN kFirstTry = 4096;
  UINTN size = kFirstTry;
  auto *languages = static_cast<CHAR8 *>(EfiLibAllocateZeroPool(size + 1));
  if (languages == nullptr) return nullptr;
  EFI_STATUS status = gHiiString->GetLanguages(gHiiString, handle, languages, &size);
  if (status == EFI_BUFFER_TOO_SMALL) {
    FreePoolAndNull(&languages);
    languages = static_cast<CHAR8 *>(EfiLibAllocateZeroPool(size + 1));
    if (languages == nullptr) return nullptr;
    status = gHiiString->GetLanguages(gHiiString, handle, languages, &size);
  }
  if (EFI_ERROR(status) || languages[0] == 0) {
    FreePoolAndNull(&languages);
    return nullptr;
  }
  return languages;
}

// Formats string `token` of the engine package in `language` with the given values and writes it
// back; false when the string is missing in that language.
bool RefillVersionString(UINT16 token, const CHAR8 *language, UINTN year, bool versionLine) {
  CHAR16 language16[kLanguageBytes];
  UINTN i = 0;
  for (; i + 1 < kLanguageBytes && language[i] != 0; ++i) language16[i] = static_cast<CHAR16>(language[i]);
  language16[i] = 0;
  CHAR16 *format = HiiGetString(kEngineHiiHandleValue, token, language16);
  if (format == nullptr) return false;
  // Room for the format and the digits the placeholders grow by.
  const UINTN capacity = StrLen(format) + 10;
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(capacity * sizeof(CHAR16)));
  if (text != nullptr) {
    if (versionLine) {
      SPrint(text, capacity, format, kVersionMajor, kVersionMinor, kVersionBuild, year);
    } else {
      SPrint(text, capacity, format, year);
    }
    HiiSetStringForLanguage(kEngineHiiHandleValue, token, language16, text);
    FreePoolAndNull(&text);
  }
  FreePoolAndNull(&format);
  return true;
}

}  // namespace

EFI_STATUS LocateHiiProtocols() {
  EFI_STATUS status = gBS->LocateProtocol(&gEfiHiiFontProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gHiiFont));
  if (EFI_ERROR(status)) return status;
  status = gBS->LocateProtocol(&gEfiHiiDatabaseProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gHiiDatabase));
  if (EFI_ERROR(status)) return status;
  status = gBS->LocateProtocol(&gEfiHiiStringProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gHiiString));
  if (EFI_ERROR(status)) return status;
  if (gHiiConfigRouting != nullptr) return EFI_SUCCESS;
  return gBS->LocateProtocol(&gEfiHiiConfigRoutingProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gHiiConfigRouting));
}

EFI_STATUS LocateUnicodeCollation(EFI_UNICODE_COLLATION_PROTOCOL **collation) {
  EFI_STATUS status =
      gBS->LocateProtocol(&gEfiUnicodeCollation2ProtocolGuid, nullptr, reinterpret_cast<VOID **>(collation));
  if (!EFI_ERROR(status)) return status;
  return gBS->LocateProtocol(&kUnicodeCollationGuid, nullptr, reinterpret_cast<VOID **>(collation));
}

void ForgetPlatformLanguage() {
  gPlatformLanguage[0] = 0;
  gPlatformLanguageKnown = false;
}

void CopyPlatformLanguage(CHAR8 *code, UINTN capacity) {
  if (code == nullptr || capacity == 0) return;
  CachePlatformLanguage();
  CopyAscii(code, capacity, gPlatformLanguage);
}

CHAR16 *HiiGetString(EFI_HII_HANDLE handle, UINT16 stringId, const CHAR16 *language) {
  if (EFI_ERROR(LocateHiiProtocols()) && gHiiString == nullptr) return nullptr;
  if (gHiiString == nullptr) return nullptr;
  CHAR8 wanted[kLanguageBytes] = {};
  if (language != nullptr) {
    LanguageToAscii(language, wanted, kLanguageBytes);
  } else {
    CachePlatformLanguage();
    CopyAscii(wanted, kLanguageBytes, gPlatformLanguage);
  }
  handle = ResolveHandle(handle);
  if (handle == nullptr) return nullptr;

  const CHAR8 *answered = wanted;
  UINTN size = wanted[0] != 0 ? ProbeStringSize(handle, stringId, wanted) : 0;
  if (size == 0) {
    answered = kDefaultLanguageCode;
    size = ProbeStringSize(handle, stringId, kDefaultLanguageCode);
  }
  if (size == 0) {
    answered = kEnglish;
    size = ProbeStringSize(handle, stringId, kEnglish);
  }
  if (size == 0) return nullptr;
  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(size + sizeof(CHAR16)));
  if (text == nullptr) return nullptr;
  if (EFI_ERROR(gHiiString->GetString(gHiiString, answered, handle, stringId, text, &size, nullptr))) {
    FreePoolAndNull(&text);
  }
  return text;
}

UINT16 HiiSetStringForLanguage(EFI_HII_HANDLE handle, UINT16 token, const CHAR16 *language, const CHAR16 *text) {
  if (text == nullptr) return kHiiStringFailed;
  if (EFI_ERROR(LocateHiiProtocols()) && gHiiString == nullptr) return kHiiStringFailed;
  if (gHiiString == nullptr) return kHiiStringFailed;
  handle = ResolveHandle(handle);
  CHAR8 *languages = GetPackageLanguages(handle);
  if (languages == nullptr) return kHiiStringFailed;
  CHAR8 wanted[kLanguageBytes] = {};
  if (language != nullptr) LanguageToAscii(language, wanted, kLanguageBytes);
  CHAR8 chosen[kLanguageBytes] = {};
  const bool matched = BestLanguage(languages, wanted, chosen, kLanguageBytes);
  FreePoolAndNull(&languages);
  if (!matched) return kHiiStringFailed;
  if (token != 0) {
    if (EFI_ERROR(gHiiString->SetString(gHiiString, handle, token, chosen, text, nullptr))) return kHiiStringFailed;
    return token;
  }
  EFI_STRING_ID added = 0;
  if (EFI_ERROR(gHiiString->NewString(gHiiString, handle, &added, chosen, nullptr, text, nullptr)))
    return kHiiStringFailed;
  return added;
}

UINTN GetStringDisplayWidth(const CHAR16 *text) {
  if (text == nullptr) return 0;
  if (gGlyphWidths == nullptr) {
    gGlyphWidths = static_cast<INT8 *>(EfiLibAllocateZeroPool(kGlyphTableSize));
    if (gGlyphWidths == nullptr) return 0;
  }
  if (gHiiFont == nullptr) LocateHiiProtocols();
  INTN pixels = 0;
  for (const CHAR16 *p = text; *p != 0; ++p) {
    const UINT16 c = *p;
    if (gGlyphWidths[c] == 0 && gHiiFont != nullptr) {
      EFI_IMAGE_OUTPUT *glyph = nullptr;
      EFI_STATUS status = gHiiFont->GetGlyph(gHiiFont, c, nullptr, &glyph, nullptr);
      if (glyph != nullptr) {
        gGlyphWidths[c] = static_cast<INT8>(glyph->Width & 0xFF);
      } else if (!EFI_ERROR(status)) {
        // No image: the blank's width is measured and stored under the blank; this character
        // stays unmeasured and adds nothing.
        status = gHiiFont->GetGlyph(gHiiFont, u' ', nullptr, &glyph, nullptr);
        if (glyph != nullptr) gGlyphWidths[u' '] = static_cast<INT8>(glyph->Width & 0xFF);
      }
      if (glyph != nullptr) {
        FreePoolAndNull(&glyph->Image.Bitmap);
        FreePoolAndNull(&glyph);
      }
      if (EFI_ERROR(status)) break;
    }
    pixels += gGlyphWidths[c];
  }
  if (pixels < 0) pixels = 0;
  return static_cast<UINTN>(pixels) / kNarrowGlyphPixels * kTextCellHeight;
}

void FreeGlyphWidthTable() {
  FreePoolAndNull(&gGlyphWidths);
}

namespace {

// One StringToImage into a new zeroed bitmap of the given size; the first row's size comes back from the font's
// row info. The caller owns *pixels on success.
EFI_STATUS RenderIntoBitmap(const CHAR16 *text, EFI_FONT_DISPLAY_INFO *info, UINTN width, UINTN height,
                            EFI_GRAPHICS_OUTPUT_BLT_PIXEL **pixels, UINTN *rowCount, UINTN *lineWidth,
                            UINTN *lineHeight) {
  auto *image = static_cast<EFI_IMAGE_OUTPUT *>(EfiLibAllocateZeroPool(sizeof(EFI_IMAGE_OUTPUT)));
  auto *bitmap = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(
      EfiLibAllocateZeroPool(width * height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL)));
  if (image == nullptr || bitmap == nullptr) {
    FreePoolAndNull(&image);
    FreePoolAndNull(&bitmap);
    return EFI_OUT_OF_RESOURCES;
  }
  image->Width = static_cast<UINT16>(width);
  image->Height = static_cast<UINT16>(height);
  image->Image.Bitmap = bitmap;
  EFI_HII_ROW_INFO *rows = nullptr;
  *rowCount = 0;
  const EFI_STATUS status =
      gHiiFont->StringToImage(gHiiFont, EFI_HII_OUT_FLAG_WRAP, text, info, &image, 0, 0, &rows, rowCount, nullptr);
  *lineWidth = rows != nullptr && *rowCount != 0 ? rows[0].LineWidth : 0;
  *lineHeight = rows != nullptr && *rowCount != 0 ? rows[0].LineHeight : 0;
  FreePoolAndNull(&rows);
  FreePoolAndNull(&image);
  if (EFI_ERROR(status)) {
    FreePoolAndNull(&bitmap);
    return status;
  }
  *pixels = bitmap;
  return EFI_SUCCESS;
}

// A line of known glyph widths is drawn once, into a bitmap of its measured size. Only when the font lays it out
// exactly so (one row of that width and the cell height) is the result taken: it is then the very picture that
// the measuring pass and the second pass give, at half the cost.
EFI_GRAPHICS_OUTPUT_BLT_PIXEL *RenderMeasuredLine(const CHAR16 *text, EFI_FONT_DISPLAY_INFO *info, UINTN *width) {
  const UINTN measured = GetStringDisplayWidth(text) / kTextCellHeight * kNarrowGlyphPixels;
  if (measured == 0 || measured > 0xFFFF) return nullptr;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
  UINTN rowCount = 0, lineWidth = 0, lineHeight = 0;
  if (EFI_ERROR(RenderIntoBitmap(text, info, measured, kTextCellHeight, &pixels, &rowCount, &lineWidth, &lineHeight))) {
    return nullptr;
  }
  if (rowCount != 1 || lineWidth != measured || lineHeight != kTextCellHeight) {
    FreePoolAndNull(&pixels);
    return nullptr;
  }
  *width = measured;
  return pixels;
}

}  // namespace

EFI_STATUS RenderStringImage(const CHAR16 *text, UINT32 foreground, UINT32 background, UINTN *width,
                             EFI_GRAPHICS_OUTPUT_BLT_PIXEL **bitmap, UINTN *stride, UINTN *height) {
  if (text == nullptr || bitmap == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = LocateHiiProtocols();
  if (gHiiFont == nullptr) return EFI_ERROR(status) ? status : EFI_NOT_FOUND;
  EFI_FONT_DISPLAY_INFO info = {};
  static_assert(sizeof(info.ForegroundColor) == sizeof(foreground));
  __builtin_memcpy(&info.ForegroundColor, &foreground, sizeof(foreground));
  __builtin_memcpy(&info.BackgroundColor, &background, sizeof(background));

  UINTN measured = 0;
  if (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *line = RenderMeasuredLine(text, &info, &measured)) {
    *bitmap = line;
    if (width != nullptr) *width = measured;
    if (stride != nullptr) *stride = measured;
    if (height != nullptr) *height = kTextCellHeight;
    return EFI_SUCCESS;
  }

  // First pass: the font makes its own image, and the row info gives the line's size.
  EFI_IMAGE_OUTPUT *probe = nullptr;
  EFI_HII_ROW_INFO *rows = nullptr;
  UINTN rowCount = 0;
  status =
      gHiiFont->StringToImage(gHiiFont, EFI_HII_OUT_FLAG_WRAP, text, &info, &probe, 0, 0, &rows, &rowCount, nullptr);
  if (probe != nullptr) {
    FreePoolAndNull(&probe->Image.Bitmap);
    FreePoolAndNull(&probe);
  }
  if (EFI_ERROR(status)) {
    FreePoolAndNull(&rows);
    return status;
  }
  if (rows == nullptr || rowCount == 0) {
    FreePoolAndNull(&rows);
    return EFI_NOT_FOUND;
  }
  const UINTN lineWidth = rows[0].LineWidth;
  const UINTN lineHeight = rows[0].LineHeight;
  FreePoolAndNull(&rows);
  if (lineWidth == 0 || lineHeight == 0 || lineWidth > 0xFFFF || lineHeight > 0xFFFF) return EFI_NOT_FOUND;

  // Second pass into our own line-sized bitmap.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
  UINTN ignored = 0;
  status = RenderIntoBitmap(text, &info, lineWidth, lineHeight, &pixels, &rowCount, &ignored, &ignored);
  if (EFI_ERROR(status)) return status;
  *bitmap = pixels;
  if (width != nullptr) *width = lineWidth;
  if (stride != nullptr) *stride = lineWidth;
  if (height != nullptr) *height = lineHeight;
  return EFI_SUCCESS;
}

UINTN ParseColorEscape(const CHAR16 *text, UINT8 *first, UINT8 *second, UINT8 *last) {
  constexpr CHAR16 kEscape = 0x1B;
  constexpr UINTN kLastIndex = 10;
  constexpr UINT8 kNone = 255;
  if (text == nullptr || text[0] != kEscape || text[1] != u'[') return 0;
  UINT8 number = kNone;
  UINTN separators = 0;
  // The scan stops at the terminator: a sequence cut short has no 'm'.
  for (UINTN i = 2; i <= kLastIndex && text[i] != 0; ++i) {
    const CHAR16 c = text[i];
    if (c >= u'0' && c <= u'9') {
      const UINT8 base = number == kNone ? 0 : number;
      number = static_cast<UINT8>(base * 10 + (c - u'0'));
    } else if (c == u';') {
      if (separators == 0 && first != nullptr) *first = number;
      if (separators == 1 && second != nullptr) *second = number;
      ++separators;
      number = kNone;
    } else if (c == u'm') {
      if (last != nullptr) *last = number;
      return i;
    }
  }
  return 0;
}

void UpdateVersionStrings() {
  UINTN year = 0;
  for (UINTN i = 0; i < 4; ++i) year = (year << 4) | static_cast<UINTN>(kBuildYear[i] - '0');

  // The languages come from the engine's language list; before one exists, from the package.
  UINTN languageCount = 0;
  const LANGUAGE_INFO *list = EngineLanguages != nullptr ? EngineLanguages(&languageCount) : nullptr;
  if (list != nullptr && languageCount > 0) {
    for (UINTN i = 0; i < languageCount; ++i) {
      const CHAR8 *language = list[i].AsciiCode;
      if (language == nullptr || !RefillVersionString(kStrVersion, language, year, true)) return;
      RefillVersionString(kStrSetupTitle, language, year, false);
    }
    return;
  }
  if (EFI_ERROR(LocateHiiProtocols()) && gHiiString == nullptr) return;
  if (gHiiString == nullptr || gEngineHiiHandle == nullptr) return;
  CHAR8 *languages = GetPackageLanguages(gEngineHiiHandle);
  if (languages == nullptr) return;
  for (CHAR8 *p = languages; *p != 0;) {
    CHAR8 language[kLanguageBytes] = {};
    UINTN length = 0;
    while (p[length] != 0 && p[length] != ';') {
      if (length + 1 < kLanguageBytes) language[length] = p[length];
      ++length;
    }
    if (!RefillVersionString(kStrVersion, language, year, true)) break;
    RefillVersionString(kStrSetupTitle, language, year, false);
    p += length;
    if (*p == ';') ++p;
  }
  FreePoolAndNull(&languages);
}

EFI_STATUS GetFormSetTokens(EFI_HII_HANDLE handle, UINT16 *titleToken, UINT16 *helpToken) {
  auto find = &FindFormSetPackage;
  if (find == nullptr) return EFI_INVALID_PARAMETER;
  UINTN size = 0;
  const UINT8 *package = find(handle, &size);
  // The FORM_SET opcode follows the 4-byte package header; its title and help ids lie 18 and 20
  // bytes into it.
  constexpr UINTN kPackageHeader = 4;
  constexpr UINTN kTitleOffset = 18;
  constexpr UINTN kHelpOffset = 20;
  if (package == nullptr || size < kPackageHeader + kHelpOffset + 2) return EFI_INVALID_PARAMETER;
  const UINT8 *formSet = package + kPackageHeader;
  if (titleToken != nullptr)
    *titleToken = static_cast<UINT16>(formSet[kTitleOffset] | (formSet[kTitleOffset + 1] << 8));
  if (helpToken != nullptr) *helpToken = static_cast<UINT16>(formSet[kHelpOffset] | (formSet[kHelpOffset + 1] << 8));
  return EFI_SUCCESS;
}
