// Memory and string functions. The block operations use the string instructions in eight-byte steps, which the
// processor and the emulator both run far faster than a byte loop; the rest are plain loops. This file is built
// with -fno-builtin and without loop-pattern distribution, so the compiler cannot turn a loop back into a call.
#include <stdint.h>
#include <string.h>

void *memcpy(void *restrict dst, const void *restrict src, size_t n) {
  void *d = dst;
  size_t words = n / 8, tail = n % 8;
  __asm__ volatile("rep movsq\n\tmov %[tail], %%rcx\n\trep movsb"
                   : "+D"(d), "+S"(src), "+c"(words)
                   : [tail] "r"(tail)
                   : "memory");
  return dst;
}

void *memset(void *dst, int c, size_t n) {
  void *d = dst;
  const uint64_t pattern = 0x0101010101010101ull * (unsigned char)c;
  size_t words = n / 8, tail = n % 8;
  __asm__ volatile("rep stosq\n\tmov %[tail], %%rcx\n\trep stosb"
                   : "+D"(d), "+c"(words)
                   : "a"(pattern), [tail] "r"(tail)
                   : "memory");
  return dst;
}

void *memmove(void *dst, const void *src, size_t n) {
  unsigned char *d = dst;
  const unsigned char *s = src;
  // A forward copy is safe unless the destination starts inside the source.
  if ((uintptr_t)d - (uintptr_t)s >= n) return memcpy(dst, src, n);
  // Copy from the end, with the direction flag set only for this instruction.
  const unsigned char *s_end = s + n - 1;
  unsigned char *d_end = d + n - 1;
  __asm__ volatile("std\n\trep movsb\n\tcld" : "+D"(d_end), "+S"(s_end), "+c"(n) : : "memory");
  return dst;
}

int memcmp(const void *a, const void *b, size_t n) {
  const unsigned char *x = a, *y = b;
  for (size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

void *memchr(const void *s, int c, size_t n) {
  const unsigned char *p = s;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == (unsigned char)c) return (void *)(p + i);
  }
  return NULL;
}

size_t strlen(const char *s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

size_t strnlen(const char *s, size_t max) {
  size_t n = 0;
  while (n < max && s[n] != '\0') ++n;
  return n;
}

int strcmp(const char *a, const char *b) {
  const unsigned char *x = (const unsigned char *)a, *y = (const unsigned char *)b;
  while (*x != '\0' && *x == *y) ++x, ++y;
  return (*x > *y) - (*x < *y);
}

int strncmp(const char *a, const char *b, size_t n) {
  const unsigned char *x = (const unsigned char *)a, *y = (const unsigned char *)b;
  for (; n > 0; --n, ++x, ++y) {
    if (*x != *y) return *x < *y ? -1 : 1;
    if (*x == '\0') break;
  }
  return 0;
}

char *strcpy(char *restrict dst, const char *restrict src) {
  char *d = dst;
  while ((*d++ = *src++) != '\0') {
  }
  return dst;
}

// Pads with zeros to n and leaves the result unterminated when src is n characters or longer, as the standard says.
char *strncpy(char *restrict dst, const char *restrict src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i] != '\0'; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = '\0';
  return dst;
}

char *strcat(char *restrict dst, const char *restrict src) {
  strcpy(dst + strlen(dst), src);
  return dst;
}

char *strncat(char *restrict dst, const char *restrict src, size_t n) {
  char *d = dst + strlen(dst);
  size_t i = 0;
  for (; i < n && src[i] != '\0'; ++i) d[i] = src[i];
  d[i] = '\0';
  return dst;
}

char *strchr(const char *s, int c) {
  for (;; ++s) {
    if (*s == (char)c) return (char *)s;
    if (*s == '\0') return NULL;
  }
}

char *strrchr(const char *s, int c) {
  const char *last = NULL;
  for (;; ++s) {
    if (*s == (char)c) last = s;
    if (*s == '\0') return (char *)last;
  }
}

char *strstr(const char *haystack, const char *needle) {
  const size_t n = strlen(needle);
  if (n == 0) return (char *)haystack;
  for (; *haystack != '\0'; ++haystack) {
    if (*haystack == *needle && strncmp(haystack, needle, n) == 0) return (char *)haystack;
  }
  return NULL;
}

size_t strspn(const char *s, const char *accept) {
  size_t n = 0;
  while (s[n] != '\0' && strchr(accept, s[n]) != NULL) ++n;
  return n;
}

size_t strcspn(const char *s, const char *reject) {
  size_t n = 0;
  while (s[n] != '\0' && strchr(reject, s[n]) == NULL) ++n;
  return n;
}
