// The engine's UCS-2 formatter and its status-name table.
//
// Directives: '%' [0] [width | *] [l] conversion, where conversion is one of
//   s  UCS-2 string          S, a  ASCII string          c  one character (low 16 bits)
//   g  EFI_GUID pointer, lower case                     G  the same in capitals
//   r  EFI_STATUS by name, or "Status Code(XX)"          d, i  signed decimal
//   x  lower-case hexadecimal                            X  upper-case hexadecimal
//   %  a percent sign
// Without 'l' numbers are 32-bit; with it 64-bit. The width pads numbers only, with blanks or, after '0', zeros.
// Any other conversion character is copied as text and takes no argument.
#pragma once

#include <cstdarg>

#include "uefi/base.h"

// VSPrint's result for a NULL buffer or format.
constexpr UINTN kPrintFailed = ~static_cast<UINTN>(0);

// Formats into Buffer, which holds BufferSize characters with the terminator (0: no limit). Returns the characters
// written, the terminator not counted; the terminator is always written.
UINTN VSPrint(CHAR16 *Buffer, UINTN BufferSize, const CHAR16 *Format, va_list ArgumentList);

// VSPrint with a variable argument list; Size counts characters with the terminator (0: no limit), and
// the text is cut to fit.
UINTN SPrint(CHAR16 *Buffer, UINTN Size, const CHAR16 *Format, ...);

// VSPrint without a limit: the caller guarantees the room.
UINTN SPrintUnbounded(CHAR16 *Buffer, const CHAR16 *Format, ...);

// The ASCII name of a status ("EFI_NOT_FOUND"), or NULL for a status without one.
const CHAR8 *StatusName(EFI_STATUS Status);
