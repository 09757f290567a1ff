// Question value text: the one converter between a setup question's value bytes and the text a
// widget shows or an edit box reads back. The display style says what the bytes are (numbers of
// each width and signedness, strings, a check state, a date or time); the numeric format byte says
// how a number is written. Values come from variables that the OS and other drivers write, so a
// value is always handed over with its size and nothing is read past it.
#pragma once

#include <span>

#include "runtime/memory.h"
#include "uefi/base.h"

inline constexpr UINT32 DISPLAY_STYLE_UINT8 = 101;
inline constexpr UINT32 DISPLAY_STYLE_UINT16 = 102;
inline constexpr UINT32 DISPLAY_STYLE_UINT32 = 103;
inline constexpr UINT32 DISPLAY_STYLE_UINT64 = 104;  // read as signed
inline constexpr UINT32 DISPLAY_STYLE_TEXT = 105;
inline constexpr UINT32 DISPLAY_STYLE_OPTION = 106;
inline constexpr UINT32 DISPLAY_STYLE_CHECK = 107;
inline constexpr UINT32 DISPLAY_STYLE_DATE = 108;
inline constexpr UINT32 DISPLAY_STYLE_TIME = 109;
inline constexpr UINT32 DISPLAY_STYLE_INT8 = 110;
inline constexpr UINT32 DISPLAY_STYLE_INT16 = 111;
inline constexpr UINT32 DISPLAY_STYLE_INT32 = 112;
inline constexpr UINT32 DISPLAY_STYLE_INT64 = 113;
inline constexpr UINT32 DISPLAY_STYLE_PASSWORD = 114;
inline constexpr UINT32 DISPLAY_STYLE_PLAIN_TEXT = 115;
inline constexpr UINT32 DISPLAY_STYLE_TIME_HM = 116;

// The numeric display format: the IFR numeric display flags.
inline constexpr UINT8 kNumberFormatSignedDecimal = 0x00;
inline constexpr UINT8 kNumberFormatUnsignedDecimal = 0x10;
inline constexpr UINT8 kNumberFormatHex = 0x20;

inline constexpr UINT32 EDIT_STYLE_PLAIN = 201;
inline constexpr UINT32 EDIT_STYLE_OPTION_LIST = 202;
inline constexpr UINT32 EDIT_STYLE_INT8 = 204;
inline constexpr UINT32 EDIT_STYLE_INT64 = 207;
inline constexpr UINT32 EDIT_STYLE_UINT8 = 208;
inline constexpr UINT32 EDIT_STYLE_UINT64 = 211;

// The head of an option-list data record: whether the record owns its option buffer, and the buffer.
struct EDIT_OPTION_LIST {
  BOOLEAN OwnsBuffer;
  VOID *Options;
};

// Enough for the longest 64-bit number, its sign and the terminator.
inline constexpr UINTN kNumberTextChars = 21;

// The value's text as a new pool string the caller owns; null for an unknown style, a value too
// short for its style, or no memory. Strings stop at their terminator or at the value's end.
PoolPtr<CHAR16> ValueTextFormatter(std::span<const UINT8> value, UINT32 style, UINT8 format);
// The number styles only; null for the others.
PoolPtr<CHAR16> NumberValueToText(std::span<const UINT8> value, UINT32 style, UINT8 format);
// Styles 109 and 116 (or 109 written as hours and minutes); null for the others.
PoolPtr<CHAR16> TimeValueToText(std::span<const UINT8> value, UINT32 style, bool hoursAndMinutes);
// A number style's bytes as 64 bits: unsigned styles zero-extended, signed ones sign-extended.
// False, with *out untouched, for another style or too few bytes.
bool ReadNumberValue(std::span<const UINT8> value, UINT32 style, UINT64 *out);
// Decimal digits of a signed number with a leading "-", terminated; buffer of kNumberTextChars.
void Int64ToDecimalText(INT64 number, CHAR16 *buffer);
void Uint64ToDecimalText(UINT64 number, CHAR16 *buffer);
// Characters the number's text needs in the format (a minus sign counts); 0 for zero, which the
// edit box takes as its minimum length, and for an unknown format.
UINT16 CountValueDigits(UINT64 value, UINT8 format);
// Hexadecimal text to a number, exactly. False, with *out untouched, at a character that is not
// 0-9, A-F or a-f, or when the number does not fit in 64 bits. An empty text is 0.
bool ParseHexText(const CHAR16 *text, UINT64 *out);
// The typed text as a new value for the style: an 8-byte number for the number styles, a string
// copy for 105, 106 and 114. Check, date and time styles leave *out as it was; every other style,
// and a text that is no number of the format, gives an empty buffer.
void ValueFromText(const CHAR16 *text, UINT32 style, UINT8 format, PoolBuffer *out);
// Frees a control's data block by its edit style: an option list also frees the buffer it owns.
// The widget owns every data record it is given.
void ReleaseEditValue(void *block, UINT32 editStyle);
