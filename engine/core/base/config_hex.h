// Hexadecimal codecs of the HII configuration strings. A NAME is 4 hex digits per character; a VALUE lists the bytes
// of the value from the last to the first, so the text reads as a big-endian number.
#pragma once

#include "uefi/base.h"

// Reads the leading hex digits of String as a big-endian number into Buffer, little-endian. *Length: in, the bytes
// available; out, the bytes needed ((digits + 1) / 2). EFI_BUFFER_TOO_SMALL when they do not fit. *DigitCount, when
// given, receives the number of digits read. No digits: *Length 0 and EFI_SUCCESS.
EFI_STATUS HexStringToBuf(UINT8 *Buffer, UINTN *Length, const CHAR16 *String, UINTN *DigitCount);

// The same digits and size rule, read as 4-digit groups: each group is one character (big-endian in the text).
EFI_STATUS ConfigStringToUnicode(CHAR16 *Buffer, UINTN *Length, const CHAR16 *String, UINTN *DigitCount);

// Writes Buffer's bytes as two upper-case digits each, ending just before String[Index], which becomes the
// terminator; the last byte comes first in the text. *StringLength := Index + 1. Index below 2 x Length is
// EFI_BUFFER_TOO_SMALL with nothing written.
EFI_STATUS BufToHexString(CHAR16 *String, UINTN *StringLength, const UINT8 *Buffer, UINTN Length, UINTN Index);

// A question value as configuration hex in a new pool string (*Out) of *OutSize bytes with the terminator. Up to 8
// bytes Data is a little-endian number, written from the last byte to the first; longer Data is a UCS-2 string
// (it ends at its NUL or after Length bytes), 4 upper-case digits per character.
EFI_STATUS ValueToConfigHex(CHAR16 **Out, UINTN *OutSize, const VOID *Data, UINTN Length);

// Unicode as a configuration NAME: 4 lower-case digits per character. *Size: in, the bytes of String; out, the bytes
// needed (characters x 8 + 2), with EFI_BUFFER_TOO_SMALL when String is smaller.
EFI_STATUS UnicodeToConfigString(CHAR16 *String, UINTN *Size, const CHAR16 *Unicode);

// Buffer's bytes in their own order, two lower-case digits each, terminated. String holds Length x 2 + 1 characters.
EFI_STATUS BufInReverseOrderToHexString(CHAR16 *String, const UINT8 *Buffer, UINTN Length);
