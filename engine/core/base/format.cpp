#include "engine/core/base/format.h"

#include <type_traits>

#include "engine/core/base/print.h"

namespace base {
namespace {

constexpr UINTN kNoLimit = ~static_cast<UINTN>(0);

// A NULL string or GUID argument prints this instead of crashing the caller.
constexpr CHAR8 kNullText[] = "(null)";
// What 'r' prints before the value of a status without a name.
constexpr CHAR8 kUnnamedStatus[] = "Status Code";
// A UCS-2 character that ASCII output cannot hold.
constexpr CHAR8 kUnrepresentable = '?';
constexpr CHAR16 kHighestAscii = 0x7F;

constexpr CHAR8 kLowerDigits[] = "0123456789abcdef";
constexpr CHAR8 kUpperDigits[] = "0123456789ABCDEF";
// 2^64 - 1 has 20 decimal digits; every other number text is shorter.
constexpr UINTN kMaxDigits = 20;
constexpr UINTN kDecimal = 10;
constexpr UINTN kHex = 16;

// The digits of a GUID's fields in "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x".
constexpr UINTN kGuidData1Digits = 8;
constexpr UINTN kGuidData2Digits = 4;
constexpr UINTN kGuidData3Digits = 4;
constexpr UINTN kGuidByteDigits = 2;
// Data4's first two bytes stand before the last dash.
constexpr UINTN kGuidData4Split = 2;

constexpr UINT64 kLow32Bits = 0xFFFFFFFFull;

bool IsDecimalDigit(UINT32 c) {
  return c >= '0' && c <= '9';
}

// Output characters: UCS-2 takes everything; ASCII takes characters up to 0x7F and shows the rest as '?'. ASCII
// bytes go into UCS-2 text as Latin-1, one character per byte, and into ASCII text as they are.
CHAR16 ToOutput(CHAR16 *, CHAR16 c) {
  return c;
}
CHAR16 ToOutput(CHAR16 *, CHAR8 c) {
  return static_cast<UINT8>(c);
}
CHAR8 ToOutput(CHAR8 *, CHAR16 c) {
  return c <= kHighestAscii ? static_cast<CHAR8>(c) : kUnrepresentable;
}
CHAR8 ToOutput(CHAR8 *, CHAR8 c) {
  return c;
}

// The bounded output buffer. Once full, every further character only marks the text as cut off.
template <typename CharT>
class Output {
 public:
  Output(CharT *buffer, UINTN capacity) : buffer_(buffer), limit_(capacity == 0 ? kNoLimit : capacity - 1) {}

  bool Full() const { return written_ >= limit_; }

  template <typename InT>
  void Put(InT c) {
    if (Full()) {
      truncated_ = true;
      return;
    }
    buffer_[written_++] = ToOutput(buffer_, c);
  }

  template <typename InT>
  void Repeat(InT c, UINTN count) {
    for (UINTN i = 0; i < count; ++i) {
      if (Full()) {
        truncated_ = true;
        return;
      }
      Put(c);
    }
  }

  template <typename InT>
  void Text(const InT *text) {
    for (; *text != 0; ++text) {
      if (Full()) {
        truncated_ = true;
        return;
      }
      Put(*text);
    }
  }

  FormatResult Finish() {
    buffer_[written_] = 0;
    return {written_, truncated_};
  }

 private:
  CharT *buffer_;
  UINTN limit_;
  UINTN written_ = 0;
  bool truncated_ = false;
};

// One '%' directive after parsing.
struct Directive {
  bool ZeroPad = false;
  UINTN Width = 0;
  bool Wide = false;  // 'l': a 64-bit argument
  UINT32 Conversion = 0;
};

template <typename CharT>
class Formatter {
 public:
  // `arguments` is the caller's own copy of the list; the directives take their arguments from it in order.
  Formatter(CharT *buffer, UINTN capacity, va_list &arguments) : out_(buffer, capacity), args_(arguments) {}
  Formatter(const Formatter &) = delete;
  Formatter &operator=(const Formatter &) = delete;

  FormatResult Run(const CharT *format) {
    while (*format != 0) {
      if (*format != '%') {
        out_.Put(*format++);
        continue;
      }
      Directive directive;
      format = ParseDirective(format + 1, directive);
      // A format that ends inside a directive ends the text.
      if (directive.Conversion == 0) break;
      ++format;
      Convert(directive);
    }
    return out_.Finish();
  }

 private:
  // Every argument is read here. The list was set up by va_copy in FormatText, which the static analyzer does not
  // follow into the members, hence its check is off on this one line.
  template <typename T>
  T Next() {
    return va_arg(args_, T);  // NOLINT(clang-analyzer-valist.Uninitialized)
  }

  const CharT *ParseDirective(const CharT *at, Directive &directive) {
    if (*at == '0') {
      directive.ZeroPad = true;
      ++at;
    }
    if (*at == '*') {
      directive.Width = Next<UINT32>();
      ++at;
    } else {
      for (; IsDecimalDigit(static_cast<UINT32>(*at)); ++at) {
        const UINTN digit = static_cast<UINTN>(*at - '0');
        // A width too large to count saturates; the output bound ends the padding long before.
        directive.Width =
            directive.Width > (kNoLimit - digit) / kDecimal ? kNoLimit : directive.Width * kDecimal + digit;
      }
    }
    if (*at == 'l') {
      directive.Wide = true;
      ++at;
    }
    directive.Conversion = static_cast<UINT32>(static_cast<std::make_unsigned_t<CharT>>(*at));
    return at;
  }

  void Convert(const Directive &directive) {
    switch (directive.Conversion) {
      case 's':
        StringArgument<CHAR16>();
        break;
      case 'S':
      case 'a':
        StringArgument<CHAR8>();
        break;
      case 'c':
        out_.Put(static_cast<CHAR16>(Next<UINT32>()));
        break;
      case 'g':
      case 'G':
        Guid(Next<const EFI_GUID *>(), directive.Conversion == 'G');
        break;
      case 'r':
        Status(Next<EFI_STATUS>());
        break;
      case 'd':
      case 'i':
        SignedDecimal(directive);
        break;
      case 'x':
      case 'X':
        Hexadecimal(directive);
        break;
      default:
        // '%' itself and every unknown conversion: the character as text, no argument taken.
        out_.Put(static_cast<CharT>(directive.Conversion));
        break;
    }
  }

  template <typename StringT>
  void StringArgument() {
    const StringT *text = Next<const StringT *>();
    if (text == nullptr) {
      out_.Text(kNullText);
      return;
    }
    out_.Text(text);
  }

  void SignedDecimal(const Directive &directive) {
    const INT64 value = directive.Wide ? Next<INT64>() : static_cast<INT64>(Next<INT32>());
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the most negative value exact.
    const UINT64 magnitude = negative ? 0 - static_cast<UINT64>(value) : static_cast<UINT64>(value);
    Number(magnitude, negative, kDecimal, false, directive);
  }

  void Hexadecimal(const Directive &directive) {
    // A 32-bit argument is read signed; a negative one prints its 32-bit two's complement.
    const UINT64 value = directive.Wide ? Next<UINT64>() : static_cast<UINT32>(Next<INT32>());
    Number(value, false, kHex, directive.Conversion == 'X', directive);
  }

  // Zero padding goes between the sign and the digits ("-0042"), as in every other printf.
  void Number(UINT64 magnitude, bool negative, UINTN radix, bool upper, const Directive &directive) {
    const CHAR8 *digitSet = upper ? kUpperDigits : kLowerDigits;
    CHAR8 digits[kMaxDigits];
    UINTN count = 0;
    do {
      digits[count++] = digitSet[magnitude % radix];
      magnitude /= radix;
    } while (magnitude != 0);

    const UINTN length = count + (negative ? 1 : 0);
    const UINTN padding = directive.Width > length ? directive.Width - length : 0;
    if (!directive.ZeroPad) out_.Repeat(' ', padding);
    if (negative) out_.Put('-');
    if (directive.ZeroPad) out_.Repeat('0', padding);
    while (count > 0) out_.Put(digits[--count]);
  }

  void FixedHex(UINT64 value, UINTN digitCount, bool upper) {
    const CHAR8 *digitSet = upper ? kUpperDigits : kLowerDigits;
    for (UINTN i = digitCount; i > 0; --i) out_.Put(digitSet[(value >> (4 * (i - 1))) & 0xF]);
  }

  void Guid(const EFI_GUID *guid, bool upper) {
    if (guid == nullptr) {
      out_.Text(kNullText);
      return;
    }
    FixedHex(guid->Data1, kGuidData1Digits, upper);
    out_.Put('-');
    FixedHex(guid->Data2, kGuidData2Digits, upper);
    out_.Put('-');
    FixedHex(guid->Data3, kGuidData3Digits, upper);
    out_.Put('-');
    for (UINTN i = 0; i < sizeof(guid->Data4); ++i) {
      if (i == kGuidData4Split) out_.Put('-');
      FixedHex(guid->Data4[i], kGuidByteDigits, upper);
    }
  }

  void Status(EFI_STATUS status) {
    const CHAR8 *name = StatusName(status);
    if (name != nullptr) {
      out_.Text(name);
      return;
    }
    out_.Text(kUnnamedStatus);
    out_.Put('(');
    Number(status & kLow32Bits, false, kHex, true, Directive{});
    out_.Put(')');
  }

  Output<CharT> out_;
  va_list &args_;
};

}  // namespace

template <typename CharT>
FormatResult FormatText(CharT *buffer, UINTN capacity, const CharT *format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  Formatter<CharT> formatter(buffer, capacity, copy);
  const FormatResult result = formatter.Run(format);
  va_end(copy);
  return result;
}

template FormatResult FormatText<CHAR16>(CHAR16 *, UINTN, const CHAR16 *, va_list);
template FormatResult FormatText<CHAR8>(CHAR8 *, UINTN, const CHAR8 *, va_list);

}  // namespace base
