// The one text formatter of the engine, behind VSPrint (UCS-2 text) and DebugPrint (ASCII text). Both speak the same
// directives; only the character type of the format and of the output differ.
#pragma once

#include <cstdarg>

#include "uefi/base.h"

namespace base {

// What one formatting run did: characters written (the terminator not counted) and whether text was cut off.
struct FormatResult {
  UINTN Written;
  bool Truncated;
};

// Formats into `buffer`, which holds `capacity` characters with the terminator (0: no limit). The terminator is always
// written and nothing is written past the capacity. `buffer` and `format` must not be NULL. The argument list is read
// through a copy, so the caller's list is left as it was.
template <typename CharT>
FormatResult FormatText(CharT *buffer, UINTN capacity, const CharT *format, va_list arguments);

extern template FormatResult FormatText<CHAR16>(CHAR16 *, UINTN, const CHAR16 *, va_list);
extern template FormatResult FormatText<CHAR8>(CHAR8 *, UINTN, const CHAR8 *, va_list);

}  // namespace base
