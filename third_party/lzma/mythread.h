/* The driver runs on one thread, so liblzma's threading layer reduces to its run-once helper. This stands in for
   xz's mythread.h, whose single-threaded branch still reaches for POSIX signal masks. */
#ifndef MYTHREAD_H
#define MYTHREAD_H

#include "sysdefs.h"

#define mythread_once(func) \
  do {                      \
    static bool once_ = false; \
    if (!once_) {           \
      func();               \
      once_ = true;         \
    }                       \
  } while (0)

#endif
