// The configuration strings of HII routing as the engine builds requests and reads answers. An answer comes from
// a driver, so it is checked for its keywords in order before any digit is read, and its value is decoded into a
// buffer of exactly the width asked for: a short answer leaves zeros, a long one is cut.
#pragma once

#include "uefi/base.h"

// A growing UCS-2 string in pool memory. A failed allocation makes Ok() false for good; the text then stays as it
// was, so a builder reads all its parts and checks once.
class ConfigText {
 public:
  ConfigText() = default;
  ConfigText(const ConfigText &) = delete;
  ConfigText &operator=(const ConfigText &) = delete;
  ~ConfigText();

  bool Ok() const { return ok_; }
  const CHAR16 *Text() const { return text_ != nullptr ? text_ : u""; }
  UINTN Length() const { return length_; }

  ConfigText &Append(const CHAR16 *text);
  ConfigText &Append(const CHAR16 *text, UINTN count);
  // "&OFFSET=%x&WIDTH=%x" in lower-case hex without leading zeros.
  ConfigText &AppendOffsetWidth(UINTN offset, UINTN width);
  // A number in lower-case hex without leading zeros.
  ConfigText &AppendHex(UINTN value);
  // Bytes as 2 upper-case digits each, the last byte first.
  ConfigText &AppendValueDigits(const UINT8 *bytes, UINTN size);
  // Gives the pool string up to the caller; NULL when a part failed.
  CHAR16 *Release();

 private:
  bool Reserve(UINTN more);
  CHAR16 *text_ = nullptr;
  UINTN length_ = 0;
  UINTN capacity_ = 0;
  bool ok_ = true;
};

// The answer must begin with "GUID=" and hold "&NAME=" and "&PATH=" in this order; a buffer store's answer
// then also "&OFFSET=", "&WIDTH=" and "&VALUE=".
BOOLEAN CheckConfigResponse(const CHAR16 *Results, BOOLEAN NameValue);

// Where the value digits of an answer begin: behind the first "&VALUE=" of a buffer store's answer, behind
// "&<Name>=" after the header of a name/value store's. NULL when the answer holds none.
const CHAR16 *FindConfigValueDigits(const CHAR16 *Results, BOOLEAN NameValue, const CHAR16 *Name);

// The leading hex digits at Digits as a big-endian number into Out, Width bytes little-endian and zero-filled:
// the low-order bytes of a longer number are kept.
void DecodeConfigHex(const CHAR16 *Digits, UINT8 *Out, UINTN Width);
// A name/value value: up to 8 bytes a number as DecodeConfigHex reads it; longer values 4 digits per character.
void DecodeConfigValue(const CHAR16 *Digits, UINT8 *Out, UINTN Width);

// CheckConfigResponse, FindConfigValueDigits and the decoding in one step: EFI_NOT_FOUND for an answer without
// its keywords, else Out holds the value.
EFI_STATUS DecodeConfigResponse(const CHAR16 *Results, BOOLEAN NameValue, const CHAR16 *Name, UINT8 *Out, UINTN Width);
