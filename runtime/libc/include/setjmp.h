// Non-local jumps (x86-64 System V). libpng and FreeType's rasteriser leave deep error paths this way.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// rbx, rbp, r12-r15, the caller's rsp and the return address.
typedef unsigned long long jmp_buf[8];

__attribute__((returns_twice)) int setjmp(jmp_buf env);
__attribute__((noreturn)) void longjmp(jmp_buf env, int value);

#ifdef __cplusplus
}
#endif
