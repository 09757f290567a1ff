// The one way the runtime stops on a fault it cannot report upwards (pool exhausted in bookkeeping, a broken
// invariant). It is logged, never silent.
#pragma once

extern "C" [[noreturn]] void VornAbort(const char *why);

// Where a stop is reported before the machine halts; the engine points it at its debug output once that exists.
using AbortReporter = void (*)(const char *why);
void SetAbortReporter(AbortReporter reporter);
