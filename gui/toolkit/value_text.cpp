// Question value text: value bytes to display text and typed text back to value bytes.
#include "gui/toolkit/value_text.h"

#include <cstring>

namespace {

constexpr UINT64 kTopBit = 1ull << 63;

// Bytes that a number style reads, and whether they are signed; 0 for other styles.
UINTN NumberWidth(UINT32 style, bool *isSigned) {
  *isSigned = style >= DISPLAY_STYLE_INT8 && style <= DISPLAY_STYLE_INT64;
  switch (style) {
    case DISPLAY_STYLE_UINT8:
    case DISPLAY_STYLE_INT8:
      return 1;
    case DISPLAY_STYLE_UINT16:
    case DISPLAY_STYLE_INT16:
      return 2;
    case DISPLAY_STYLE_UINT32:
    case DISPLAY_STYLE_INT32:
      return 4;
    case DISPLAY_STYLE_UINT64:
    case DISPLAY_STYLE_INT64:
      *isSigned = true;
      return 8;
    default:
      return 0;
  }
}

bool IsNumberStyle(UINT32 style) {
  bool isSigned;
  return NumberWidth(style, &isSigned) != 0;
}

bool IsStringStyle(UINT32 style) {
  return style == DISPLAY_STYLE_TEXT || style == DISPLAY_STYLE_OPTION || style == DISPLAY_STYLE_PASSWORD ||
         style == DISPLAY_STYLE_PLAIN_TEXT;
}

UINT64 ReadLittleEndian(const UINT8 *bytes, UINTN width) {
  UINT64 value = 0;
  for (UINTN i = width; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

PoolPtr<CHAR16> NewText(UINTN chars) {
  return AllocateZeroed<CHAR16>(chars * sizeof(CHAR16));
}

// Writes the number with at least `width` digits; stops at `end`, so a wider number is cut there.
CHAR16 *PutPadded(CHAR16 *out, const CHAR16 *end, UINT32 number, UINT32 width) {
  CHAR16 digits[10];
  UINT32 count = 0;
  do {
    digits[count++] = static_cast<CHAR16>(u'0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count < width) digits[count++] = u'0';
  while (count > 0 && out < end) *out++ = digits[--count];
  return out;
}

CHAR16 *PutChar(CHAR16 *out, const CHAR16 *end, CHAR16 c) {
  if (out < end) *out++ = c;
  return out;
}

void HexText(UINT64 number, CHAR16 *buffer) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  CHAR16 digits[16];
  UINT32 count = 0;
  do {
    digits[count++] = static_cast<CHAR16>(kDigits[number & 0xF]);
    number >>= 4;
  } while (number != 0);
  for (UINT32 i = 0; i < count; ++i) buffer[i] = digits[count - 1 - i];
  buffer[count] = 0;
}

// The string in the value, up to its terminator or the value's end, whichever comes first.
PoolPtr<CHAR16> CopyString(std::span<const UINT8> value) {
  const UINTN limit = value.size() / sizeof(CHAR16);
  UINTN length = 0;
  while (length < limit && ReadLittleEndian(value.data() + length * sizeof(CHAR16), 2) != 0) ++length;
  PoolPtr<CHAR16> text = NewText(length + 1);
  if (text) std::memcpy(text.get(), value.data(), length * sizeof(CHAR16));
  return text;
}

PoolPtr<CHAR16> DateText(std::span<const UINT8> value) {
  if (value.size() < sizeof(EFI_TIME)) return nullptr;
  EFI_TIME time;
  std::memcpy(&time, value.data(), sizeof(time));
  constexpr UINTN kChars = sizeof("MM/DD/YYYY");  // with the terminator
  PoolPtr<CHAR16> text = NewText(kChars);
  if (!text) return text;
  CHAR16 *out = text.get();
  const CHAR16 *end = out + kChars - 1;
  out = PutPadded(out, end, time.Month, 2);
  out = PutChar(out, end, u'/');
  out = PutPadded(out, end, time.Day, 2);
  out = PutChar(out, end, u'/');
  PutPadded(out, end, time.Year, 4);
  return text;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The decimal number at the start of the text: white space, an optional sign, digits up to the
// first other character. False when the digits do not fit: a signed reading must lie within the
// signed range, an unsigned one within 64 bits.
bool ParseDecimal(const CHAR16 *text, bool asUnsigned, UINT64 *out) {
  while (*text != 0 && IsSpace(static_cast<char>(*text & 0xFF))) ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  UINT64 magnitude = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    const UINT64 digit = static_cast<UINT64>(*text - u'0');
    if (magnitude > (~0ull - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  if (!asUnsigned) {
    if (negative ? magnitude > kTopBit : magnitude >= kTopBit) return false;
  }
  *out = negative ? 0 - magnitude : magnitude;
  return true;
}

PoolBuffer NumberBuffer(UINT64 number) {
  PoolBuffer buffer = PoolBuffer::Allocate(sizeof(number));
  if (buffer) std::memcpy(buffer.Data(), &number, sizeof(number));
  return buffer;
}

}  // namespace

bool ReadNumberValue(std::span<const UINT8> value, UINT32 style, UINT64 *out) {
  bool isSigned;
  const UINTN width = NumberWidth(style, &isSigned);
  if (width == 0 || value.size() < width) return false;
  UINT64 number = ReadLittleEndian(value.data(), width);
  if (isSigned && width < 8 && (number >> (width * 8 - 1)) != 0) number |= ~0ull << (width * 8);
  *out = number;
  return true;
}

void Uint64ToDecimalText(UINT64 number, CHAR16 *buffer) {
  UINTN count = 0;
  do {
    buffer[count++] = static_cast<CHAR16>(u'0' + number % 10);
    number /= 10;
  } while (number != 0);
  buffer[count] = 0;
  for (UINTN i = 0; i < count / 2; ++i) {
    const CHAR16 c = buffer[i];
    buffer[i] = buffer[count - 1 - i];
    buffer[count - 1 - i] = c;
  }
}

// The magnitude is taken in unsigned arithmetic, so the smallest value prints exactly.
void Int64ToDecimalText(INT64 number, CHAR16 *buffer) {
  const UINT64 bits = static_cast<UINT64>(number);
  if (number >= 0) {
    Uint64ToDecimalText(bits, buffer);
    return;
  }
  buffer[0] = u'-';
  Uint64ToDecimalText(0 - bits, buffer + 1);
}

PoolPtr<CHAR16> NumberValueToText(std::span<const UINT8> value, UINT32 style, UINT8 format) {
  UINT64 number = 0;
  if (!ReadNumberValue(value, style, &number)) return nullptr;
  PoolPtr<CHAR16> text = NewText(kNumberTextChars);
  if (!text) return text;
  bool isSigned;
  const UINTN width = NumberWidth(style, &isSigned);
  switch (format) {
    case kNumberFormatSignedDecimal:
      Int64ToDecimalText(static_cast<INT64>(number), text.get());
      break;
    // An unsigned decimal is the stored bytes taken as unsigned, whatever the style's sign.
    case kNumberFormatUnsignedDecimal:
      Uint64ToDecimalText(width < 8 ? number & ((1ull << (width * 8)) - 1) : number, text.get());
      break;
    case kNumberFormatHex:
      HexText(number, text.get());
      break;
    default:
      break;  // an unknown format shows an empty text
  }
  return text;
}

PoolPtr<CHAR16> TimeValueToText(std::span<const UINT8> value, UINT32 style, bool hoursAndMinutes) {
  if (style != DISPLAY_STYLE_TIME && style != DISPLAY_STYLE_TIME_HM) return nullptr;
  if (value.size() < sizeof(EFI_TIME)) return nullptr;
  EFI_TIME time;
  std::memcpy(&time, value.data(), sizeof(time));
  const bool short_ = hoursAndMinutes || style == DISPLAY_STYLE_TIME_HM;
  const UINTN chars = short_ ? sizeof("HH:MM") : sizeof("HH:MM:SS");
  PoolPtr<CHAR16> text = NewText(chars);
  if (!text) return text;
  CHAR16 *out = text.get();
  const CHAR16 *end = out + chars - 1;
  out = PutPadded(out, end, time.Hour, 2);
  out = PutChar(out, end, u':');
  out = PutPadded(out, end, time.Minute, 2);
  if (!short_) {
    out = PutChar(out, end, u':');
    PutPadded(out, end, time.Second, 2);
  }
  return text;
}

PoolPtr<CHAR16> ValueTextFormatter(std::span<const UINT8> value, UINT32 style, UINT8 format) {
  if (IsNumberStyle(style)) return NumberValueToText(value, style, format);
  if (IsStringStyle(style)) return CopyString(value);
  switch (style) {
    case DISPLAY_STYLE_CHECK: {
      if (value.empty()) return nullptr;
      PoolPtr<CHAR16> text = NewText(2);
      if (text) text.get()[0] = value[0] != 0 ? u'1' : u'0';
      return text;
    }
    case DISPLAY_STYLE_DATE:
      return DateText(value);
    case DISPLAY_STYLE_TIME:
      return TimeValueToText(value, style, false);
    case DISPLAY_STYLE_TIME_HM:
      return TimeValueToText(value, style, true);
    default:
      return nullptr;
  }
}

UINT16 CountValueDigits(UINT64 value, UINT8 format) {
  if (value == 0) return 0;
  UINT16 count = 0;
  switch (format) {
    case kNumberFormatSignedDecimal: {
      const bool negative = (value & kTopBit) != 0;
      for (UINT64 magnitude = negative ? 0 - value : value; magnitude != 0; magnitude /= 10) ++count;
      return static_cast<UINT16>(count + (negative ? 1 : 0));
    }
    case kNumberFormatUnsignedDecimal:
      for (; value != 0; value /= 10) ++count;
      return count;
    case kNumberFormatHex:
      for (; value != 0; value >>= 4) ++count;
      return count;
    default:
      return 0;
  }
}

bool ParseHexText(const CHAR16 *text, UINT64 *out) {
  UINT64 value = 0;
  for (; *text != 0; ++text) {
    const CHAR16 c = *text;
    UINT64 digit;
    if (c >= u'0' && c <= u'9') {
      digit = static_cast<UINT64>(c - u'0');
    } else if (c >= u'A' && c <= u'F') {
      digit = static_cast<UINT64>(c - u'A') + 10;
    } else if (c >= u'a' && c <= u'f') {
      digit = static_cast<UINT64>(c - u'a') + 10;
    } else {
      return false;
    }
    if ((value >> 60) != 0) return false;  // a seventeenth significant digit does not fit
    value = (value << 4) | digit;
  }
  *out = value;
  return true;
}

void ValueFromText(const CHAR16 *text, UINT32 style, UINT8 format, PoolBuffer *out) {
  if (style == DISPLAY_STYLE_CHECK || style == DISPLAY_STYLE_DATE || style == DISPLAY_STYLE_TIME) return;
  *out = PoolBuffer();
  if (text == nullptr) return;
  if (IsNumberStyle(style)) {
    UINT64 number = 0;
    bool ok = false;
    if (format == kNumberFormatHex) {
      ok = ParseHexText(text, &number);
    } else if (format == kNumberFormatSignedDecimal || format == kNumberFormatUnsignedDecimal) {
      ok = ParseDecimal(text, format == kNumberFormatUnsignedDecimal, &number);
    }
    if (ok) *out = NumberBuffer(number);
    return;
  }
  if (style == DISPLAY_STYLE_TEXT || style == DISPLAY_STYLE_OPTION || style == DISPLAY_STYLE_PASSWORD) {
    UINTN length = 0;
    while (text[length] != 0) ++length;
    PoolBuffer copy = PoolBuffer::Allocate((length + 1) * sizeof(CHAR16));
    if (copy) std::memcpy(copy.Data(), text, length * sizeof(CHAR16));
    *out = static_cast<PoolBuffer &&>(copy);
  }
}

void ReleaseEditValue(void *block, UINT32 editStyle) {
  if (block == nullptr) return;
  if (editStyle == EDIT_STYLE_OPTION_LIST) {
    auto *list = static_cast<EDIT_OPTION_LIST *>(block);
    if (list->OwnsBuffer) VornPoolFree(list->Options);
  }
  VornPoolFree(block);
}
