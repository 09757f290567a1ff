// Number conversions, sorting and searching.
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>

int errno;

// C++ code compiled with the system's headers reads errno through this function.
int *__errno_location(void);
int *__errno_location(void) {
  return &errno;
}

static int DigitValue(int c) {
  if (isdigit(c)) return c - '0';
  if (isalpha(c)) return tolower(c) - 'a' + 10;
  return 36;
}

// The common part of the strto* family: the magnitude clamped to `limit` (ERANGE beyond), and the sign. `end` gets
// the first character not used, or `s` itself when there is no number.
typedef struct {
  unsigned long long magnitude;
  int negative;
  int overflow;
} ParsedNumber;

static ParsedNumber ParseNumber(const char *s, char **end, int base, unsigned long long limit_positive,
                                unsigned long long limit_negative) {
  ParsedNumber number = {0, 0, 0};
  const char *p = s;
  if (end != NULL) *end = (char *)s;
  if (base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    return number;
  }
  while (isspace((unsigned char)*p)) ++p;
  if (*p == '+' || *p == '-') number.negative = *p++ == '-';
  // "0x" counts as a prefix only when a hex digit follows; otherwise the number is the "0".
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit((unsigned char)p[2])) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == '0' ? 8 : 10;
  }
  const unsigned long long limit = number.negative ? limit_negative : limit_positive;
  int any = 0;
  for (;; ++p) {
    const int digit = DigitValue((unsigned char)*p);
    if (digit >= base) break;
    any = 1;
    if (number.magnitude > (limit - (unsigned)digit) / (unsigned)base) {
      number.overflow = 1;
    } else {
      number.magnitude = number.magnitude * (unsigned)base + (unsigned)digit;
    }
  }
  if (!any) {
    number.negative = 0;
    return number;
  }
  if (end != NULL) *end = (char *)p;
  if (number.overflow) {
    errno = ERANGE;
    number.magnitude = limit;
  }
  return number;
}

long long strtoll(const char *restrict s, char **restrict end, int base) {
  const unsigned long long min_magnitude = (unsigned long long)LLONG_MAX + 1;
  const ParsedNumber number = ParseNumber(s, end, base, LLONG_MAX, min_magnitude);
  if (!number.negative) return (long long)number.magnitude;
  return number.magnitude == min_magnitude ? LLONG_MIN : -(long long)number.magnitude;
}

long strtol(const char *restrict s, char **restrict end, int base) {
  return (long)strtoll(s, end, base);
}

// As the standard has it, a minus sign negates the unsigned result; an overflow gives the maximum either way.
unsigned long long strtoull(const char *restrict s, char **restrict end, int base) {
  const ParsedNumber number = ParseNumber(s, end, base, ULLONG_MAX, ULLONG_MAX);
  if (number.overflow || !number.negative) return number.magnitude;
  return -number.magnitude;
}

unsigned long strtoul(const char *restrict s, char **restrict end, int base) {
  return (unsigned long)strtoull(s, end, base);
}

int atoi(const char *s) {
  return (int)strtol(s, NULL, 10);
}
long atol(const char *s) {
  return strtol(s, NULL, 10);
}

int abs(int value) {
  return value < 0 ? -value : value;
}
long labs(long value) {
  return value < 0 ? -value : value;
}
long long llabs(long long value) {
  return value < 0 ? -value : value;
}

static void SwapElements(unsigned char *a, unsigned char *b, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const unsigned char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

// Moves element `root` down the heap of `count` elements until both children are smaller.
static void SiftDown(unsigned char *base, size_t root, size_t count, size_t size,
                     int (*compare)(const void *, const void *)) {
  for (;;) {
    size_t largest = root;
    const size_t left = 2 * root + 1;
    if (left < count && compare(base + left * size, base + largest * size) > 0) largest = left;
    if (left + 1 < count && compare(base + (left + 1) * size, base + largest * size) > 0) largest = left + 1;
    if (largest == root) return;
    SwapElements(base + root * size, base + largest * size, size);
    root = largest;
  }
}

void qsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *)) {
  unsigned char *bytes = base;
  if (count < 2 || size == 0) return;
  for (size_t i = count / 2; i-- > 0;) SiftDown(bytes, i, count, size, compare);
  for (size_t end = count - 1; end > 0; --end) {
    SwapElements(bytes, bytes + end * size, size);
    SiftDown(bytes, 0, end, size, compare);
  }
}

void *bsearch(const void *key, const void *base, size_t count, size_t size,
              int (*compare)(const void *, const void *)) {
  const unsigned char *bytes = base;
  size_t low = 0, high = count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int order = compare(key, bytes + middle * size);
    if (order == 0) return (void *)(bytes + middle * size);
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return NULL;
}
