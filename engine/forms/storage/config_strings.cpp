#include "engine/forms/storage/config_strings.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"

namespace {

constexpr UINTN kFirstCapacity = 128;  // characters; most headers fit
constexpr UINTN kDigitsPerByte = 2;
constexpr UINTN kDigitsPerCharacter = 4;
constexpr UINTN kBitsPerDigit = 4;

const CHAR16 kGuidKey[] = u"GUID=";
const CHAR16 kNameKey[] = u"&NAME=";
const CHAR16 kPathKey[] = u"&PATH=";
const CHAR16 kOffsetKey[] = u"&OFFSET=";
const CHAR16 kWidthKey[] = u"&WIDTH=";
const CHAR16 kValueKey[] = u"&VALUE=";

int DigitValue(CHAR16 c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

UINTN CountDigits(const CHAR16 *digits) {
  UINTN count = 0;
  while (DigitValue(digits[count]) >= 0) ++count;
  return count;
}

// The first of `keys` is the answer's start; each further key must follow the one before.
bool KeysInOrder(const CHAR16 *results, const CHAR16 *const *keys, UINTN count) {
  if (StrnCmp(results, keys[0], StrLen(keys[0])) != 0) return false;
  const CHAR16 *at = results + StrLen(keys[0]);
  for (UINTN i = 1; i < count; ++i) {
    const CHAR16 *found = StrStr(at, keys[i]);
    if (found == nullptr) return false;
    at = found + StrLen(keys[i]);
  }
  return true;
}

}  // namespace

ConfigText::~ConfigText() {
  FreePoolAndNull(&text_);
}

bool ConfigText::Reserve(UINTN more) {
  if (!ok_) return false;
  if (length_ + more + 1 <= capacity_) return true;
  UINTN capacity = capacity_ == 0 ? kFirstCapacity : capacity_;
  while (capacity < length_ + more + 1) capacity *= 2;
  auto *grown = static_cast<CHAR16 *>(ReallocateZeroPool(text_, capacity_ * sizeof(CHAR16), capacity * sizeof(CHAR16)));
  if (grown == nullptr) {
    ok_ = false;
    return false;
  }
  text_ = grown;
  capacity_ = capacity;
  return true;
}

ConfigText &ConfigText::Append(const CHAR16 *text, UINTN count) {
  if (!Reserve(count)) return *this;
  for (UINTN i = 0; i < count; ++i) text_[length_ + i] = text[i];
  length_ += count;
  text_[length_] = 0;
  return *this;
}

ConfigText &ConfigText::Append(const CHAR16 *text) {
  return Append(text, StrLen(text));
}

ConfigText &ConfigText::AppendHex(UINTN value) {
  CHAR16 digits[2 * sizeof(UINTN)];
  UINTN count = 0;
  do {
    digits[sizeof(digits) / sizeof(digits[0]) - 1 - count] = u"0123456789abcdef"[value & 0xF];
    value >>= kBitsPerDigit;
    ++count;
  } while (value != 0);
  return Append(digits + sizeof(digits) / sizeof(digits[0]) - count, count);
}

ConfigText &ConfigText::AppendOffsetWidth(UINTN offset, UINTN width) {
  Append(kOffsetKey).AppendHex(offset);
  return Append(kWidthKey).AppendHex(width);
}

ConfigText &ConfigText::AppendValueDigits(const UINT8 *bytes, UINTN size) {
  if (!Reserve(size * kDigitsPerByte)) return *this;
  for (UINTN i = size; i > 0; --i) {
    const CHAR16 pair[2] = {u"0123456789ABCDEF"[bytes[i - 1] >> 4], u"0123456789ABCDEF"[bytes[i - 1] & 0xF]};
    Append(pair, 2);
  }
  return *this;
}

CHAR16 *ConfigText::Release() {
  if (!ok_ || !Reserve(0)) return nullptr;
  CHAR16 *text = text_;
  text_ = nullptr;
  length_ = capacity_ = 0;
  return text;
}

BOOLEAN CheckConfigResponse(const CHAR16 *Results, BOOLEAN NameValue) {
  if (Results == nullptr) return FALSE;
  static const CHAR16 *const kBufferKeys[] = {kGuidKey, kNameKey, kPathKey, kOffsetKey, kWidthKey, kValueKey};
  return KeysInOrder(Results, kBufferKeys, NameValue ? 3 : 6) ? TRUE : FALSE;
}

const CHAR16 *FindConfigValueDigits(const CHAR16 *Results, BOOLEAN NameValue, const CHAR16 *Name) {
  if (Results == nullptr) return nullptr;
  if (!NameValue) {
    const CHAR16 *value = StrStr(Results, kValueKey);
    return value != nullptr ? value + StrLen(kValueKey) : nullptr;
  }
  // A name/value answer is "<header>&<Name>=<digits>". The name is looked for as a whole element behind the
  // header, where hex digits of the header cannot be taken for it.
  if (Name == nullptr || Name[0] == 0) return nullptr;
  const CHAR16 *path = StrStr(Results, kPathKey);
  if (path == nullptr) return nullptr;
  const UINTN nameLength = StrLen(Name);
  for (const CHAR16 *at = StrStr(path + 1, u"&"); at != nullptr; at = StrStr(at + 1, u"&")) {
    if (StrnCmp(at + 1, Name, nameLength) == 0 && at[1 + nameLength] == u'=') return at + 2 + nameLength;
  }
  return nullptr;
}

void DecodeConfigHex(const CHAR16 *Digits, UINT8 *Out, UINTN Width) {
  for (UINTN i = 0; i < Width; ++i) Out[i] = 0;
  if (Digits == nullptr) return;
  const UINTN count = CountDigits(Digits);
  // Digit j, counted from the last, is the low or high nibble of byte j / 2.
  for (UINTN j = 0; j < count && j / kDigitsPerByte < Width; ++j) {
    const auto value = static_cast<UINT8>(DigitValue(Digits[count - 1 - j]));
    Out[j / kDigitsPerByte] |= static_cast<UINT8>(j % kDigitsPerByte == 0 ? value : value << kBitsPerDigit);
  }
}

void DecodeConfigValue(const CHAR16 *Digits, UINT8 *Out, UINTN Width) {
  if (Width <= sizeof(UINT64)) {
    DecodeConfigHex(Digits, Out, Width);
    return;
  }
  for (UINTN i = 0; i < Width; ++i) Out[i] = 0;
  if (Digits == nullptr) return;
  // A string value: each group of 4 digits is one character, first character first.
  const UINTN groups = CountDigits(Digits) / kDigitsPerCharacter;
  for (UINTN group = 0; group < groups && 2 * group + 1 < Width; ++group) {
    UINT16 character = 0;
    for (UINTN d = 0; d < kDigitsPerCharacter; ++d) {
      character =
          static_cast<UINT16>((character << kBitsPerDigit) | DigitValue(Digits[group * kDigitsPerCharacter + d]));
    }
    Out[2 * group] = static_cast<UINT8>(character);
    Out[2 * group + 1] = static_cast<UINT8>(character >> 8);
  }
}

EFI_STATUS DecodeConfigResponse(const CHAR16 *Results, BOOLEAN NameValue, const CHAR16 *Name, UINT8 *Out, UINTN Width) {
  if (Out == nullptr && Width != 0) return EFI_INVALID_PARAMETER;
  if (!CheckConfigResponse(Results, NameValue)) return EFI_NOT_FOUND;
  const CHAR16 *digits = FindConfigValueDigits(Results, NameValue, Name);
  if (digits == nullptr) return EFI_NOT_FOUND;
  if (NameValue) {
    DecodeConfigValue(digits, Out, Width);
  } else {
    DecodeConfigHex(digits, Out, Width);
  }
  return EFI_SUCCESS;
}
