// Library constructors and destructors of an image. A library registers itself with VORN_LIBRARY; the image entry runs
// every constructor before the driver's own entry and, when that entry fails, every destructor in reverse order.
#pragma once

#include "uefi/base.h"

struct LIBRARY_RECORD {
  const char *Name;
  EFI_STATUS (*Constructor)();  // may be null
  void (*Destructor)();         // may be null
};

#define VORN_LIBRARY_CONCAT2(a, b) a##b
#define VORN_LIBRARY_CONCAT(a, b) VORN_LIBRARY_CONCAT2(a, b)
// Records live in their own section; the linker's start and stop symbols bound the table.
#define VORN_LIBRARY(name, ctor, dtor)                                                                \
  __attribute__((used, retain, section("vorn_libs"), aligned(8))) static const LIBRARY_RECORD \
  VORN_LIBRARY_CONCAT(gLibraryRecord_, __LINE__) = {name, ctor, dtor}

// Runs the constructors in link order. A failing constructor stops the run: the destructors of those that already ran
// are run again in reverse order, and its status is returned.
EFI_STATUS RunLibraryConstructors();
void RunLibraryDestructors();
