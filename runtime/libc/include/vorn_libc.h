// What the firmware's C library asks of the runtime: pool memory and a way to stop. The runtime implements these
// over UEFI boot services; the C library's malloc family and abort() sit on them.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Null when the pool is exhausted. Blocks are at least 8-byte aligned.
void *VornPoolAllocate(size_t size);
void VornPoolFree(void *pointer);

// Reports why and halts; it never returns.
__attribute__((noreturn)) void VornAbort(const char *why);

#ifdef __cplusplus
}
#endif
