#include "gui/frontend/hii_text.h"

#include <cstdarg>

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "gui/toolkit/widgets/clock_texts.h"
#include "gui/toolkit/widgets/date_time_texts.h"
#include "gui/toolkit/widgets/switch_texts.h"
#include "protocols/post_manager.h"
#include "runtime/memory.h"
#include "string_ids.h"

namespace {

// A stock database dereferences the engine's stand-in handle -1, so the real handle goes in.
EFI_HII_HANDLE RealHandle(EFI_HII_HANDLE handle) {
  return handle == kEngineHiiHandleValue ? gEngineHiiHandle : handle;
}

UINTN Ucs2Length(const CHAR16 *text) {
  UINTN length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// Calls storeOne(tag, tag length) for each non-empty ';'-separated tag of `languages` (terminated in place)
// until one fails; gives the last status.
template <typename StoreOne>
EFI_STATUS ForEachLanguageTag(CHAR8 *languages, StoreOne storeOne) {
  EFI_STATUS status = EFI_SUCCESS;
  CHAR8 *tag = languages;
  while (*tag != 0) {
    CHAR8 *end = tag;
    while (*end != 0 && *end != ';') ++end;
    const bool last = *end == 0;
    *end = 0;
    if (end != tag) {
      status = storeOne(tag, static_cast<UINTN>(end - tag));
      if (EFI_ERROR(status)) return status;
    }
    if (last) break;
    tag = end + 1;
  }
  return status;
}

// Calls SetString for each tag of `languages` (changed in place) until one fails.
EFI_STATUS SetInEveryLanguage(EFI_HII_HANDLE handle, EFI_STRING_ID id, CHAR8 *languages, const CHAR16 *text) {
  return ForEachLanguageTag(
      languages, [&](CHAR8 *tag, UINTN) { return gHiiString->SetString(gHiiString, handle, id, tag, text, nullptr); });
}

// Appends text to buffer (kFormattedStringChars with the terminator) at *length, cutting what does not fit.
void Append(CHAR16 *buffer, UINTN *length, const CHAR16 *text) {
  for (; text != nullptr && *text != 0 && *length + 1 < kFormattedStringChars; ++text) buffer[(*length)++] = *text;
  buffer[*length] = 0;
}

// The ';'-separated language list of a package, terminated whatever the database wrote; null when it has none.
PoolPtr<CHAR8> PackageLanguages(EFI_HII_HANDLE handle, EFI_STATUS *status) {
  UINTN size = 0;
  *status = gHiiString->GetLanguages(gHiiString, handle, nullptr, &size);
  if (*status != EFI_BUFFER_TOO_SMALL) return PoolPtr<CHAR8>();
  // One byte more than asked, so that the list is terminated whatever the database wrote.
  PoolPtr<CHAR8> languages = AllocateZeroed<CHAR8>(size + 1);
  if (!languages) {
    *status = EFI_OUT_OF_RESOURCES;
    return languages;
  }
  *status = gHiiString->GetLanguages(gHiiString, handle, languages.get(), &size);
  if (EFI_ERROR(*status)) return PoolPtr<CHAR8>();
  return languages;
}

// The languages of the package behind an engine or driver handle, with the HII protocols located first;
// *handle is the handle the database knows. Null, with the reason in *status, when there are none.
PoolPtr<CHAR8> LanguagesOfPackage(EFI_HII_HANDLE hiiHandle, EFI_HII_HANDLE *handle, EFI_STATUS *status) {
  // The engine's lookup keeps the protocols and finds them again when they change.
  const EFI_STATUS located = LocateHiiProtocols();
  if (EFI_ERROR(located) || gHiiString == nullptr) {
    *status = EFI_ERROR(located) ? located : EFI_NOT_FOUND;
    return PoolPtr<CHAR8>();
  }
  *handle = RealHandle(hiiHandle);
  return PackageLanguages(*handle, status);
}

}  // namespace

EFI_STATUS FormatStringInAllLanguages(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, const CHAR16 *Format, ...) {
  if (Format == nullptr) return EFI_INVALID_PARAMETER;
  PoolPtr<CHAR16> text = AllocateZeroed<CHAR16>(kFormattedStringChars * sizeof(CHAR16));
  if (!text) return EFI_OUT_OF_RESOURCES;
  va_list arguments;
  va_start(arguments, Format);
  VSPrint(text.get(), kFormattedStringChars, Format, arguments);
  va_end(arguments);

  EFI_HII_HANDLE handle = nullptr;
  EFI_STATUS status = EFI_SUCCESS;
  PoolPtr<CHAR8> languages = LanguagesOfPackage(HiiHandle, &handle, &status);
  if (!languages) return status;
  return SetInEveryLanguage(handle, StringId, languages.get(), text.get());
}

namespace {

constexpr UINTN kTagChars = 32;  // a language tag is far shorter; a longer one is skipped

// Stores under StringId, in every language of the package, string FirstId of that language, then Text, then
// string SecondId of that language (0: none), cut to kFormattedStringChars.
EFI_STATUS StoreJoinedInAllLanguages(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, EFI_STRING_ID FirstId,
                                     const CHAR16 *Text, EFI_STRING_ID SecondId) {
  EFI_HII_HANDLE handle = nullptr;
  EFI_STATUS status = EFI_SUCCESS;
  PoolPtr<CHAR8> languages = LanguagesOfPackage(HiiHandle, &handle, &status);
  if (!languages) return status;
  PoolPtr<CHAR16> line = AllocateZeroed<CHAR16>(kFormattedStringChars * sizeof(CHAR16));
  if (!line) return EFI_OUT_OF_RESOURCES;
  return ForEachLanguageTag(languages.get(), [&](CHAR8 *tag, UINTN tagLength) -> EFI_STATUS {
    if (tagLength >= kTagChars) return EFI_SUCCESS;
    CHAR16 wide[kTagChars] = {};
    for (UINTN i = 0; i < tagLength; ++i) wide[i] = static_cast<CHAR16>(tag[i]);
    CHAR16 *first = HiiGetString(HiiHandle, FirstId, wide);
    CHAR16 *second = SecondId != 0 ? HiiGetString(HiiHandle, SecondId, wide) : nullptr;
    UINTN length = 0;
    line.get()[0] = 0;
    Append(line.get(), &length, first);
    Append(line.get(), &length, Text);
    Append(line.get(), &length, second);
    FreePoolAndNull(&first);
    FreePoolAndNull(&second);
    return gHiiString->SetString(gHiiString, handle, StringId, tag, line.get(), nullptr);
  });
}

}  // namespace

EFI_STATUS SetPrefixedStringInAllLanguages(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, EFI_STRING_ID PrefixId,
                                           const CHAR16 *Text) {
  if (Text == nullptr) return EFI_INVALID_PARAMETER;
  return StoreJoinedInAllLanguages(HiiHandle, StringId, PrefixId, Text, 0);
}

EFI_STATUS JoinStringsInAllLanguages(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, EFI_STRING_ID FirstId,
                                     const CHAR16 *Between, EFI_STRING_ID SecondId) {
  if (Between == nullptr || SecondId == 0) return EFI_INVALID_PARAMETER;
  return StoreJoinedInAllLanguages(HiiHandle, StringId, FirstId, Between, SecondId);
}

EFI_STATUS SetModeTitleInAllLanguages(EFI_STRING_ID StringId, EFI_STRING_ID ModeId) {
  // Two blanks, then colour escape 36 (the palette's cyan, beside the theme's accent) for the mode's name.
  static constexpr CHAR16 kBeforeMode[] = u"  \x1b[;36;m";
  return JoinStringsInAllLanguages(kEngineHiiHandleValue, StringId, STR_TITLE_SETUP_UTILITY, kBeforeMode, ModeId);
}

EFI_STATUS CopyStringInAllLanguages(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, EFI_STRING_ID SourceId) {
  return StoreJoinedInAllLanguages(HiiHandle, StringId, SourceId, u"", 0);
}

EFI_STATUS HiiGetStringIntoBuffer(EFI_HII_HANDLE Handle, EFI_STRING_ID Id, UINTN *Size, CHAR16 **Buffer) {
  if (Size == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (*Buffer == nullptr) *Size = 0;
  CHAR16 *text = HiiGetString(Handle, Id, nullptr);
  if (text == nullptr) return EFI_NOT_FOUND;
  const UINTN needed = (Ucs2Length(text) + 1) * sizeof(CHAR16);
  if (*Size < needed) {
    FreePoolAndNull(Buffer);
    *Size = 0;
    *Buffer = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(needed));
    if (*Buffer == nullptr) {
      FreePoolAndNull(&text);
      return EFI_OUT_OF_RESOURCES;
    }
    *Size = needed;
  }
  for (UINTN i = 0; i < needed / sizeof(CHAR16); ++i) (*Buffer)[i] = text[i];
  *Size = needed;
  FreePoolAndNull(&text);
  return EFI_SUCCESS;
}

// The clock's weekday names are engine strings 60 (Sunday) to 66 (Saturday), looked up in the display language
// at every tick, so that a language chosen in setup renames the day at once.
CHAR16 *ClockWeekdayText(UINT8 day) {
  constexpr UINT16 kStrSunday = 60;
  constexpr UINT8 kDaysPerWeek = 7;
  if (day >= kDaysPerWeek) return nullptr;
  return HiiGetString(kEngineHiiHandleValue, static_cast<UINT16>(kStrSunday + day), nullptr);
}

// A switch's words are looked up when it makes its texts, so a page built after a language change speaks it.
CHAR16 *SwitchSideText(bool on, bool capitals) {
  const UINT16 word =
      capitals ? (on ? STR_SWITCH_ON_CAPITALS : STR_SWITCH_OFF_CAPITALS) : (on ? STR_SWITCH_ON : STR_SWITCH_OFF);
  return HiiGetString(kEngineHiiHandleValue, word, nullptr);
}

EFI_STATUS SetLabelTextInAllLanguages(EFI_STRING_ID StringId, const CHAR16 *Text) {
  const bool empty = Text == nullptr || Text[0] == 0;
  return FormatStringInAllLanguages(kEngineHiiHandleValue, StringId, u"%s", empty ? u" " : Text);
}

CHAR16 *DateTimeButtonText(bool set) {
  return HiiGetString(kEngineHiiHandleValue, set ? STR_DATE_TIME_SET : STR_DATE_TIME_CANCEL, nullptr);
}

CHAR16 *LocalText(const FallbackText &Text) {
  CHAR16 *text = HiiGetString(kEngineHiiHandleValue, Text.Id, nullptr);
  if (text != nullptr || Text.English == nullptr) return text;
  const UINTN size = (Ucs2Length(Text.English) + 1) * sizeof(CHAR16);
  auto *copy = static_cast<CHAR16 *>(EfiLibAllocateZeroPool(size));
  if (copy != nullptr) __builtin_memcpy(copy, Text.English, size);
  return copy;
}
