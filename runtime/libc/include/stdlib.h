// Memory, conversions, sorting and stopping for the firmware's C library. malloc and free sit on the runtime's pool.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1

// Blocks are 16-byte aligned. realloc to size 0 returns a fresh minimal block, so a caller never mistakes it for a
// failure with the old block still live.
void *malloc(size_t size);
void *calloc(size_t count, size_t size);
void *realloc(void *pointer, size_t size);
void free(void *pointer);

__attribute__((noreturn)) void abort(void);

long strtol(const char *__restrict s, char **__restrict end, int base);
unsigned long strtoul(const char *__restrict s, char **__restrict end, int base);
long long strtoll(const char *__restrict s, char **__restrict end, int base);
unsigned long long strtoull(const char *__restrict s, char **__restrict end, int base);
int atoi(const char *s);
long atol(const char *s);

int abs(int value);
long labs(long value);
long long llabs(long long value);

// Heapsort: no recursion and no extra memory, whatever the input.
void qsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *));
void *bsearch(const void *key, const void *base, size_t count, size_t size, int (*compare)(const void *, const void *));

#ifdef __cplusplus
}
#endif
