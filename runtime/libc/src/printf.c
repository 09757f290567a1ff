// snprintf and vsnprintf: integer, character, string and pointer conversions with flags, width and precision.
// The result is always terminated when size > 0, and the return value is the length the whole text would have.
#include <limits.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// Formats text into a caller's buffer the way the C standard's snprintf does. The main loop copies
// ordinary characters and hands every '%' to FormatOne, which reads flags, width, precision and
// length modifier in that order, then takes the argument and converts it. Integers, characters and
// strings meet in PutField, which does the padding. All output passes through Put, whose running
// count goes on past the end of the buffer and so supplies both the return value and %n.
typedef struct {
  char *buffer;
  size_t size;
  size_t length;  // characters produced so far, also those that did not fit
} Output;

// Keeps the last byte free for the terminator: with size 4, "abcd" stores three characters and
// still counts four. With size 0 nothing is stored, so the buffer is not touched.
static void Put(Output *out, char c) {
  if (out->length + 1 < out->size) out->buffer[out->length] = c;
  ++out->length;
}

// A count of zero or less puts nothing, which PutField relies on when the text is wider than the
// field and its padding comes out negative.
static void PutRepeated(Output *out, char c, int count) {
  for (; count > 0; --count) Put(out, c);
}

enum {
  kFlagLeft = 1,   // '-'
  kFlagPlus = 2,   // '+'
  kFlagSpace = 4,  // ' '
  kFlagAlt = 8,    // '#'
  kFlagZero = 16,  // '0'
};

typedef struct {
  int flags;
  int width;
  int precision;  // -1 when not given
} Spec;

// Lays out prefix, zeros and digits inside the field width.
static void PutField(Output *out, const Spec *spec, const char *prefix, const char *digits, int digit_count) {
  const int prefix_length = (int)strlen(prefix);
  // Precision is a minimum digit count: %8.3d of 42 gives one zero and five spaces, "     042".
  int zeros = spec->precision > digit_count ? spec->precision - digit_count : 0;
  int padding = spec->width - prefix_length - zeros - digit_count;
  // The '0' flag turns the padding into zeros between sign and digits, so %06d of -42 gives
  // "-00042". '-' or an explicit precision switches this off.
  if ((spec->flags & kFlagZero) && !(spec->flags & kFlagLeft) && spec->precision < 0 && padding > 0) {
    zeros += padding;
    padding = 0;
  }
  if (!(spec->flags & kFlagLeft)) PutRepeated(out, ' ', padding);
  for (const char *p = prefix; *p != '\0'; ++p) Put(out, *p);
  PutRepeated(out, '0', zeros);
  for (int i = 0; i < digit_count; ++i) Put(out, digits[i]);
  if (spec->flags & kFlagLeft) PutRepeated(out, ' ', padding);
}

static void PutInteger(Output *out, const Spec *spec, uintmax_t magnitude, int negative, unsigned base, int upper,
                       int is_signed) {
  char digits[72];
  int count = 0;
  const char *alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Precision 0 with the value 0 prints no digits at all.
  if (!(magnitude == 0 && spec->precision == 0)) {
    char reversed[72];
    // The digits come out lowest first and are turned round below. Testing at the end lets the
    // value 0 still yield one digit.
    do {
      reversed[count++] = alphabet[magnitude % base];
      magnitude /= base;
    } while (magnitude != 0);
    for (int i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  }
  const char *prefix = "";
  if (is_signed) {
    if (negative) {
      prefix = "-";
    } else if (spec->flags & kFlagPlus) {
      prefix = "+";
    } else if (spec->flags & kFlagSpace) {
      prefix = " ";
    }
  } else if (spec->flags & kFlagAlt) {
    // '#' gives hex a 0x before a value that is not zero, and makes octal start with a 0, even where no digit is.
    const int leading_zero = count > 0 && digits[0] == '0';
    if (base == 16 && count > 0 && !leading_zero) prefix = upper ? "0X" : "0x";
    // A precision above the digit count already puts a zero in front: %#.3o of 8 is "010" without
    // the prefix, and adding it would give "0010".
    if (base == 8 && !leading_zero && spec->precision <= count) prefix = "0";
  }
  PutField(out, spec, prefix, digits, count);
}

static void PutString(Output *out, const Spec *spec, const char *s) {
  if (s == NULL) s = "(null)";
  // With a precision, strnlen looks at no more than that many characters, so the string need not
  // be terminated within them.
  const int length = (int)(spec->precision >= 0 ? strnlen(s, (size_t)spec->precision) : strlen(s));
  Spec plain = *spec;
  // The precision has already cut the string. Left in place, it would make PutField fill short
  // strings with zeros, "000ab" for %.5s of "ab".
  plain.precision = -1;
  plain.flags &= ~kFlagZero;
  PutField(out, &plain, "", s, length);
}

// Moves the caller's pointer past the digits. Without digits the result is 0, so "%.d" means
// precision 0.
static int ParseCount(const char **format) {
  int value = 0;
  while (**format >= '0' && **format <= '9') {
    // Stops adding once the value has six digits but still consumes the rest, so int cannot
    // overflow: 1234567 reads as 123456.
    if (value < 100000) value = value * 10 + (**format - '0');
    ++*format;
  }
  return value;
}

typedef enum { kInt, kChar, kShort, kLong, kLongLong, kSize, kMax, kPtrdiff, kLongDouble } Length;

// Steps over the modifier, if there is one, and leaves the pointer at the conversion letter.
static Length ParseLength(const char **format) {
  switch (**format) {
    case 'h':
      ++*format;
      if (**format == 'h') return ++*format, kChar;
      return kShort;
    case 'l':
      ++*format;
      if (**format == 'l') return ++*format, kLongLong;
      return kLong;
    case 'z':
      return ++*format, kSize;
    case 'j':
      return ++*format, kMax;
    case 't':
      return ++*format, kPtrdiff;
    case 'L':
      return ++*format, kLongDouble;
    default:
      return kInt;
  }
}

// Variadic char and short arguments arrive promoted to int; the cast back narrows them, so %hhd of
// 300 prints 44.
static intmax_t SignedArgument(va_list *args, Length length) {
  switch (length) {
    case kChar:
      return (signed char)va_arg(*args, int);
    case kShort:
      return (short)va_arg(*args, int);
    case kLong:
      return va_arg(*args, long);
    case kLongLong:
      return va_arg(*args, long long);
    case kSize:
      return (intmax_t)va_arg(*args, size_t);
    case kMax:
      return va_arg(*args, intmax_t);
    case kPtrdiff:
      return va_arg(*args, ptrdiff_t);
    default:
      return va_arg(*args, int);
  }
}

static uintmax_t UnsignedArgument(va_list *args, Length length) {
  switch (length) {
    case kChar:
      return (unsigned char)va_arg(*args, unsigned);
    case kShort:
      return (unsigned short)va_arg(*args, unsigned);
    case kLong:
      return va_arg(*args, unsigned long);
    case kLongLong:
      return va_arg(*args, unsigned long long);
    case kSize:
      return va_arg(*args, size_t);
    case kMax:
      return va_arg(*args, uintmax_t);
    case kPtrdiff:
      return (uintmax_t)va_arg(*args, ptrdiff_t);
    default:
      return va_arg(*args, unsigned);
  }
}

static void StoreCount(va_list *args, Length length, size_t count) {
  switch (length) {
    case kChar:
      *va_arg(*args, signed char *) = (signed char)count;
      break;
    case kShort:
      *va_arg(*args, short *) = (short)count;
      break;
    case kLong:
      *va_arg(*args, long *) = (long)count;
      break;
    case kLongLong:
      *va_arg(*args, long long *) = (long long)count;
      break;
    case kSize:
      *va_arg(*args, size_t *) = count;
      break;
    case kMax:
      *va_arg(*args, intmax_t *) = (intmax_t)count;
      break;
    case kPtrdiff:
      *va_arg(*args, ptrdiff_t *) = (ptrdiff_t)count;
      break;
    default:
      *va_arg(*args, int *) = (int)count;
      break;
  }
}

// Formats one conversion; `format` points just past the '%'. Returns the first character after the conversion.
static const char *FormatOne(Output *out, const char *format, va_list *args) {
  // Points at the '%' itself, for the cases that copy the conversion as written.
  const char *start = format - 1;
  Spec spec = {0, 0, -1};
  // Flags may come in any order and repeat. A leading '0' is taken here, so "%08d" gives the zero
  // flag and width 8.
  for (;; ++format) {
    if (*format == '-') {
      spec.flags |= kFlagLeft;
    } else if (*format == '+') {
      spec.flags |= kFlagPlus;
    } else if (*format == ' ') {
      spec.flags |= kFlagSpace;
    } else if (*format == '#') {
      spec.flags |= kFlagAlt;
    } else if (*format == '0') {
      spec.flags |= kFlagZero;
    } else {
      break;
    }
  }
  if (*format == '*') {
    ++format;
    spec.width = va_arg(*args, int);
    if (spec.width < 0) {
      spec.flags |= kFlagLeft;
      // INT_MIN has no positive counterpart in int, so it becomes width 0; -8 becomes width 8,
      // left-aligned.
      spec.width = spec.width == INT_MIN ? 0 : -spec.width;
    }
  } else {
    spec.width = ParseCount(&format);
  }
  if (*format == '.') {
    ++format;
    if (*format == '*') {
      ++format;
      spec.precision = va_arg(*args, int);
      if (spec.precision < 0) spec.precision = -1;
    } else {
      spec.precision = ParseCount(&format);
    }
  }
  const Length length = ParseLength(&format);
  const char conversion = *format;
  switch (conversion) {
    case 'd':
    case 'i': {
      const intmax_t value = SignedArgument(args, length);
      // Negating after the conversion to unsigned gives the right magnitude even for INTMAX_MIN,
      // whose signed negation would overflow.
      const uintmax_t magnitude = value < 0 ? -(uintmax_t)value : (uintmax_t)value;
      PutInteger(out, &spec, magnitude, value < 0, 10, 0, 1);
      break;
    }
    case 'u':
      PutInteger(out, &spec, UnsignedArgument(args, length), 0, 10, 0, 0);
      break;
    case 'o':
      PutInteger(out, &spec, UnsignedArgument(args, length), 0, 8, 0, 0);
      break;
    case 'x':
      PutInteger(out, &spec, UnsignedArgument(args, length), 0, 16, 0, 0);
      break;
    case 'X':
      PutInteger(out, &spec, UnsignedArgument(args, length), 0, 16, 1, 0);
      break;
    case 'p': {
      Spec pointer = spec;
      // Forces the 0x prefix; a null pointer still prints as "0", since zero gets no prefix.
      pointer.flags |= kFlagAlt;
      PutInteger(out, &pointer, (uintptr_t)va_arg(*args, void *), 0, 16, 0, 0);
      break;
    }
    case 'c': {
      const char c = (char)va_arg(*args, int);
      Spec plain = spec;
      plain.precision = -1;
      plain.flags &= ~kFlagZero;
      // The explicit length 1 lets a '\0' character be output like any other.
      PutField(out, &plain, "", &c, 1);
      break;
    }
    case 's':
      PutString(out, &spec, va_arg(*args, const char *));
      break;
    case 'n':
      StoreCount(args, length, out->length);
      break;
    case '%':
      Put(out, '%');
      break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      // Floating point is not formatted: the argument is taken and the conversion is copied as written, so the
      // text shows plainly what is missing and the arguments after it still line up.
      if (length == kLongDouble) {
        (void)va_arg(*args, long double);
      } else {
        (void)va_arg(*args, double);
      }
      for (const char *p = start; p <= format; ++p) Put(out, *p);
      break;
    default:
      // An unknown conversion is copied as written; nothing can be known about its argument.
      for (const char *p = start; p <= format && *p != '\0'; ++p) Put(out, *p);
      // The format ended inside the conversion. Returning the terminator itself ends the caller's
      // loop; one further would run past the string.
      if (conversion == '\0') return format;
      break;
  }
  return format + 1;
}

int vsnprintf(char *restrict buffer, size_t size, const char *restrict format, va_list args) {
  Output out = {buffer, size, 0};
  va_list copy;
  // Where va_list is an array type, the parameter is really a pointer and its address has the
  // wrong type for FormatOne. The local copy avoids that.
  va_copy(copy, args);
  while (*format != '\0') {
    if (*format != '%') {
      Put(&out, *format++);
    } else {
      format = FormatOne(&out, format + 1, &copy);
    }
  }
  va_end(copy);
  // With size 4, a length of 2 terminates at index 2 and a length of 6 at index 3.
  if (size > 0) buffer[out.length < size ? out.length : size - 1] = '\0';
  return out.length > INT32_MAX ? -1 : (int)out.length;
}

int snprintf(char *restrict buffer, size_t size, const char *restrict format, ...) {
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(buffer, size, format, args);
  va_end(args);
  return length;
}
