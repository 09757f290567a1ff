// What the header-only parts of the C++ standard library and the compiler's code expect from a C++ runtime, for a
// driver built without exceptions: each std::__throw_* stops through VornAbort with the reason; a pure virtual call
// stops too; destructors registered for the end of the program are not recorded, since a driver never exits.
#include <bits/functexcept.h>

#include <cstdarg>
#include <cstdio>

#include "../include/vorn_libc.h"

namespace {

// Static: a stop may come from deep inside a call chain whose stack is already short.
char gReason[256];

[[noreturn]] void Stop(const char *kind, const char *what) {
  std::snprintf(gReason, sizeof(gReason), "%s: %s", kind, what != nullptr ? what : "");
  VornAbort(gReason);
}

}  // namespace

namespace std {

void __throw_bad_exception() {
  VornAbort("std::bad_exception");
}
void __throw_bad_alloc() {
  VornAbort("std::bad_alloc: out of memory");
}
void __throw_bad_array_new_length() {
  VornAbort("std::bad_array_new_length");
}
void __throw_bad_cast() {
  VornAbort("std::bad_cast");
}
void __throw_bad_typeid() {
  VornAbort("std::bad_typeid");
}
void __throw_bad_function_call() {
  VornAbort("std::bad_function_call: empty std::function called");
}
void __throw_logic_error(const char *what) {
  Stop("std::logic_error", what);
}
void __throw_domain_error(const char *what) {
  Stop("std::domain_error", what);
}
void __throw_invalid_argument(const char *what) {
  Stop("std::invalid_argument", what);
}
void __throw_length_error(const char *what) {
  Stop("std::length_error", what);
}
void __throw_out_of_range(const char *what) {
  Stop("std::out_of_range", what);
}
void __throw_runtime_error(const char *what) {
  Stop("std::runtime_error", what);
}
void __throw_range_error(const char *what) {
  Stop("std::range_error", what);
}
void __throw_overflow_error(const char *what) {
  Stop("std::overflow_error", what);
}
void __throw_underflow_error(const char *what) {
  Stop("std::underflow_error", what);
}
void __throw_ios_failure(const char *what) {
  Stop("std::ios_base::failure", what);
}
void __throw_ios_failure(const char *what, int) {
  Stop("std::ios_base::failure", what);
}
void __throw_system_error(int) {
  VornAbort("std::system_error");
}
void __throw_future_error(int) {
  VornAbort("std::future_error");
}

// The standard library passes a printf-style message here, for example with the index and the size.
void __throw_out_of_range_fmt(const char *format, ...) {
  static const char kKind[] = "std::out_of_range: ";
  std::snprintf(gReason, sizeof(gReason), "%s", kKind);
  va_list args;
  va_start(args, format);
  std::vsnprintf(gReason + sizeof(kKind) - 1, sizeof(gReason) - (sizeof(kKind) - 1), format, args);
  va_end(args);
  VornAbort(gReason);
}

}  // namespace std

extern "C" {

void __cxa_pure_virtual() {
  VornAbort("pure virtual function called");
}
void __cxa_deleted_virtual() {
  VornAbort("deleted virtual function called");
}

// Static objects register their destructors here. A driver is never unloaded while its objects live, so nothing is
// recorded and registration always succeeds.
int __cxa_atexit(void (*)(void *), void *, void *) {
  return 0;
}
int atexit(void (*)()) {
  return 0;
}

// Identifies this image to __cxa_atexit; the C runtime's start files would supply it on an ordinary system.
__attribute__((visibility("hidden"))) void *__dso_handle = &__dso_handle;

}  // extern "C"
