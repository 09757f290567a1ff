#include "runtime/abort.h"

#include "runtime/services.h"
#include "uefi/console.h"

#ifdef VORN_HOST
#include <cstdio>
#include <cstdlib>
#endif

namespace {

AbortReporter gAbortReporter = nullptr;

#ifndef VORN_HOST
// Writes the reason on the console as well, so that a user sees why the machine stopped.
void ShowOnConsole(const char *why) {
  if (gST == nullptr || gST->ConOut == nullptr) return;
  CHAR16 line[128];
  size_t n = 0;
  for (const char *prefix = "Fatal: "; *prefix != '\0'; ++prefix) line[n++] = static_cast<CHAR16>(*prefix);
  for (; why != nullptr && *why != '\0' && n + 3 < sizeof(line) / sizeof(line[0]); ++why) {
    line[n++] = static_cast<CHAR16>(static_cast<unsigned char>(*why));
  }
  line[n++] = u'\r';
  line[n++] = u'\n';
  line[n] = 0;
  gST->ConOut->OutputString(gST->ConOut, line);
}
#endif

}  // namespace

void SetAbortReporter(AbortReporter reporter) {
  gAbortReporter = reporter;
}

extern "C" [[noreturn]] void VornAbort(const char *why) {
  // A reporter that itself stops would recurse: take it out first.
  const AbortReporter reporter = gAbortReporter;
  gAbortReporter = nullptr;
  if (reporter != nullptr) reporter(why);
#ifdef VORN_HOST
  std::fprintf(stderr, "VornAbort: %s\n", why != nullptr ? why : "(no reason)");
  std::abort();
#else
  ShowOnConsole(why);
  for (;;) __asm__ volatile("cli; hlt");
#endif
}
