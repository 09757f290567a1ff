// Formatting into memory. The firmware has no files: there is no FILE and no stream output.
// Conversions: d i u o x X c s p n % with flags, width, precision and the hh h l ll z j t length modifiers.
// Floating-point conversions are not formatted; they appear in the output as written, so a missing number is seen.
#pragma once

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

int snprintf(char *__restrict buffer, size_t size, const char *__restrict format, ...)
    __attribute__((format(printf, 3, 4)));
int vsnprintf(char *__restrict buffer, size_t size, const char *__restrict format, va_list args)
    __attribute__((format(printf, 3, 0)));

#ifdef __cplusplus
}
#endif
