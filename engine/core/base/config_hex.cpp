#include "engine/core/base/config_hex.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"

namespace {

constexpr CHAR16 kUpperDigits[] = u"0123456789ABCDEF";
constexpr CHAR16 kLowerDigits[] = u"0123456789abcdef";
constexpr UINTN kDigitsPerByte = 2;
constexpr UINTN kDigitsPerChar = 4;
constexpr UINTN kBitsPerDigit = 4;
constexpr UINT8 kNibble = 0xF;
// Values of up to this many bytes are numbers; longer ones are strings.
constexpr UINTN kLargestNumber = 8;

// The value of a hex digit, or -1.
int DigitValue(CHAR16 c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

UINTN CountHexDigits(const CHAR16 *string) {
  UINTN count = 0;
  while (DigitValue(string[count]) >= 0) ++count;
  return count;
}

// The shared first steps of both readers: count the digits and settle the size. Returns false with the status to
// give when there is nothing more to do.
bool SizeDigits(const VOID *buffer, UINTN *length, const CHAR16 *string, UINTN *digitCount, UINTN &count,
                EFI_STATUS &status) {
  if (length == nullptr || string == nullptr) {
    status = EFI_INVALID_PARAMETER;
    return false;
  }
  count = CountHexDigits(string);
  if (digitCount != nullptr) *digitCount = count;
  const UINTN available = *length;
  *length = (count + 1) / kDigitsPerByte;
  if (count == 0) {
    status = EFI_SUCCESS;
    return false;
  }
  if (available < *length) {
    status = EFI_BUFFER_TOO_SMALL;
    return false;
  }
  if (buffer == nullptr) {
    status = EFI_INVALID_PARAMETER;
    return false;
  }
  return true;
}

void PutHexByte(CHAR16 *at, UINT8 byte, const CHAR16 *digits) {
  at[0] = digits[byte >> kBitsPerDigit];
  at[1] = digits[byte & kNibble];
}

void PutHexChar(CHAR16 *at, CHAR16 c, const CHAR16 *digits) {
  PutHexByte(at, static_cast<UINT8>(c >> 8), digits);
  PutHexByte(at + kDigitsPerByte, static_cast<UINT8>(c), digits);
}

// Character `index` of a UCS-2 string held in `length` bytes that need not be aligned; bytes past the end read as 0.
CHAR16 CharAt(const UINT8 *bytes, UINTN length, UINTN index) {
  const UINTN low = index * 2;
  const UINT8 lowByte = low < length ? bytes[low] : 0;
  const UINT8 highByte = low + 1 < length ? bytes[low + 1] : 0;
  return static_cast<CHAR16>(lowByte | (highByte << 8));
}

}  // namespace

EFI_STATUS HexStringToBuf(UINT8 *Buffer, UINTN *Length, const CHAR16 *String, UINTN *DigitCount) {
  UINTN count = 0;
  EFI_STATUS status = EFI_SUCCESS;
  if (!SizeDigits(Buffer, Length, String, DigitCount, count, status)) return status;

  for (UINTN i = 0; i < *Length; ++i) Buffer[i] = 0;
  // Digit j counted from the last lands in byte j / 2, the low nibble for even j.
  for (UINTN j = 0; j < count; ++j) {
    const auto value = static_cast<UINT8>(DigitValue(String[count - 1 - j]));
    Buffer[j / kDigitsPerByte] |= static_cast<UINT8>(j % kDigitsPerByte == 0 ? value : value << kBitsPerDigit);
  }
  return EFI_SUCCESS;
}

// A run that is not a whole number of groups ends in digits that cannot make a character; they are counted but left
// out, and the bytes they would have filled are zero. Reading them as a shorter number would write a character past
// the (digits + 1) / 2 bytes that the caller was told to provide.
EFI_STATUS ConfigStringToUnicode(CHAR16 *Buffer, UINTN *Length, const CHAR16 *String, UINTN *DigitCount) {
  UINTN count = 0;
  EFI_STATUS status = EFI_SUCCESS;
  if (!SizeDigits(Buffer, Length, String, DigitCount, count, status)) return status;

  auto *bytes = reinterpret_cast<UINT8 *>(Buffer);
  for (UINTN i = 0; i < *Length; ++i) bytes[i] = 0;
  for (UINTN group = 0; group < count / kDigitsPerChar; ++group) {
    UINT16 value = 0;
    for (UINTN d = 0; d < kDigitsPerChar; ++d) {
      value = static_cast<UINT16>((value << kBitsPerDigit) | DigitValue(String[group * kDigitsPerChar + d]));
    }
    bytes[group * 2] = static_cast<UINT8>(value);
    bytes[group * 2 + 1] = static_cast<UINT8>(value >> 8);
  }
  return EFI_SUCCESS;
}

EFI_STATUS BufToHexString(CHAR16 *String, UINTN *StringLength, const UINT8 *Buffer, UINTN Length, UINTN Index) {
  if (String == nullptr || StringLength == nullptr || (Buffer == nullptr && Length != 0)) return EFI_INVALID_PARAMETER;
  // The digits run backwards from Index; with less room than that they would land before the string.
  if (Length > Index / kDigitsPerByte) return EFI_BUFFER_TOO_SMALL;

  String[Index] = 0;
  *StringLength = Index + 1;
  CHAR16 *at = String + Index;
  for (UINTN i = 0; i < Length; ++i) {
    at -= kDigitsPerByte;
    PutHexByte(at, Buffer[i], kUpperDigits);
  }
  return EFI_SUCCESS;
}

EFI_STATUS ValueToConfigHex(CHAR16 **Out, UINTN *OutSize, const VOID *Data, UINTN Length) {
  if (Out == nullptr || OutSize == nullptr || (Data == nullptr && Length != 0)) return EFI_INVALID_PARAMETER;
  const auto *bytes = static_cast<const UINT8 *>(Data);

  if (Length > kLargestNumber) {
    // The string ends at its NUL or with the value's bytes; an odd last byte is the low half of a character.
    const UINTN units = (Length + 1) / 2;
    UINTN characters = 0;
    while (characters < units && CharAt(bytes, Length, characters) != 0) ++characters;

    auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((characters * kDigitsPerChar + 1) * sizeof(CHAR16)));
    if (text == nullptr) return EFI_OUT_OF_RESOURCES;
    for (UINTN i = 0; i < characters; ++i)
      PutHexChar(text + i * kDigitsPerChar, CharAt(bytes, Length, i), kUpperDigits);
    *Out = text;
    *OutSize = characters * kDigitsPerChar * sizeof(CHAR16) + sizeof(CHAR16);
    return EFI_SUCCESS;
  }

  auto *text = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((Length * kDigitsPerByte + 1) * sizeof(CHAR16)));
  if (text == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < Length; ++i) PutHexByte(text + i * kDigitsPerByte, bytes[Length - 1 - i], kUpperDigits);
  *Out = text;
  *OutSize = Length * kDigitsPerByte * sizeof(CHAR16) + sizeof(CHAR16);
  return EFI_SUCCESS;
}

EFI_STATUS UnicodeToConfigString(CHAR16 *String, UINTN *Size, const CHAR16 *Unicode) {
  if (Size == nullptr || Unicode == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN characters = StrLen(Unicode);
  const UINTN needed = characters * kDigitsPerChar * sizeof(CHAR16) + sizeof(CHAR16);
  const UINTN available = *Size;
  *Size = needed;
  if (available < needed) return EFI_BUFFER_TOO_SMALL;
  if (String == nullptr) return EFI_INVALID_PARAMETER;

  for (UINTN i = 0; i < characters; ++i) PutHexChar(String + i * kDigitsPerChar, Unicode[i], kLowerDigits);
  String[characters * kDigitsPerChar] = 0;
  return EFI_SUCCESS;
}

// Writing the bytes in order gives the text that the reversed copy through BufToHexString would, without the copy.
EFI_STATUS BufInReverseOrderToHexString(CHAR16 *String, const UINT8 *Buffer, UINTN Length) {
  if (String == nullptr || (Buffer == nullptr && Length != 0)) return EFI_INVALID_PARAMETER;
  for (UINTN i = 0; i < Length; ++i) PutHexByte(String + i * kDigitsPerByte, Buffer[i], kLowerDigits);
  String[Length * kDigitsPerByte] = 0;
  return EFI_SUCCESS;
}
