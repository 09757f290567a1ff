#include "gui/frontend/hii_text.h"

#include <cstdarg>

#include "engine/core/base/pool.h"
#include "engine/core/base/print.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "gui/toolkit/widgets/clock_texts.h"
#include "protocols/post_manager.h"
#include "runtime/memory.h"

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

// Calls SetString for each ';'-separated tag of `languages` (changed in place) until one fails.
EFI_STATUS SetInEveryLanguage(EFI_HII_HANDLE handle, EFI_STRING_ID id, CHAR8 *languages, const CHAR16 *text) {
  EFI_STATUS status = EFI_SUCCESS;
  CHAR8 *tag = languages;
  while (*tag != 0) {
    CHAR8 *end = tag;
    while (*end != 0 && *end != ';') ++end;
    const bool last = *end == 0;
    *end = 0;
    if (end != tag) {
      status = gHiiString->SetString(gHiiString, handle, id, tag, text, nullptr);
      if (EFI_ERROR(status)) return status;
    }
    if (last) break;
    tag = end + 1;
  }
  return status;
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

  // The engine's lookup keeps the protocols and finds them again when they change.
  const EFI_STATUS located = LocateHiiProtocols();
  if (EFI_ERROR(located) || gHiiString == nullptr) return EFI_ERROR(located) ? located : EFI_NOT_FOUND;
  const EFI_HII_HANDLE handle = RealHandle(HiiHandle);
  UINTN size = 0;
  EFI_STATUS status = gHiiString->GetLanguages(gHiiString, handle, nullptr, &size);
  if (status != EFI_BUFFER_TOO_SMALL) return status;
  // One byte more than asked, so that the list is terminated whatever the database wrote.
  PoolPtr<CHAR8> languages = AllocateZeroed<CHAR8>(size + 1);
  if (!languages) return EFI_OUT_OF_RESOURCES;
  status = gHiiString->GetLanguages(gHiiString, handle, languages.get(), &size);
  if (EFI_ERROR(status)) return status;
  return SetInEveryLanguage(handle, StringId, languages.get(), text.get());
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
