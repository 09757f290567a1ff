// setjmp and longjmp for x86-64 System V: only the callee-saved registers, the stack pointer and the return
// address need keeping. The layout matches jmp_buf in setjmp.h.

  .text
  // C++ code compiled with the system's headers calls setjmp by the name _setjmp; both are the same entry.
  .globl setjmp
  .type setjmp, @function
  .globl _setjmp
  .type _setjmp, @function
setjmp:
_setjmp:
  mov %rbx, 0(%rdi)
  mov %rbp, 8(%rdi)
  mov %r12, 16(%rdi)
  mov %r13, 24(%rdi)
  mov %r14, 32(%rdi)
  mov %r15, 40(%rdi)
  lea 8(%rsp), %rdx          // the stack pointer as it is after setjmp returns
  mov %rdx, 48(%rdi)
  mov (%rsp), %rdx           // where setjmp returns to
  mov %rdx, 56(%rdi)
  xor %eax, %eax
  ret
  .size setjmp, .-setjmp
  .size _setjmp, .-_setjmp

  .globl longjmp
  .type longjmp, @function
longjmp:
  mov %esi, %eax             // setjmp returns the value, but never 0 from here
  test %eax, %eax
  jnz 1f
  inc %eax
1:
  mov 0(%rdi), %rbx
  mov 8(%rdi), %rbp
  mov 16(%rdi), %r12
  mov 24(%rdi), %r13
  mov 32(%rdi), %r14
  mov 40(%rdi), %r15
  mov 48(%rdi), %rsp
  jmp *56(%rdi)
  .size longjmp, .-longjmp

  .section .note.GNU-stack, "", @progbits
