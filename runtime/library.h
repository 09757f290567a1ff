// Library constructors and destructors of an image. A library registers itself with VORN_LIBRARY; the image entry runs
// every constructor before the driver's own entry and, when that entry fails, every destructor in reverse order.
#pragma once

#include "uefi/base.h"

struct LIBRARY_RECORD {
  const char *Name;
  UINT32 Order;                 // lower runs first: service tables before the libraries that use them
  EFI_STATUS (*Constructor)();  // may be null
  void (*Destructor)();         // may be null
};

#define VORN_LIBRARY_CONCAT2(a, b) a##b
#define VORN_LIBRARY_CONCAT(a, b) VORN_LIBRARY_CONCAT2(a, b)
// Records live in their own section; the linker's start and stop symbols bound the table.
// The linker keeps records in no particular order, so each names its place.
#define VORN_LIBRARY(name, order, ctor, dtor)                                                                      \
  __attribute__((used, retain, section("vorn_libs"), aligned(8))) static const LIBRARY_RECORD VORN_LIBRARY_CONCAT( \
      gLibraryRecord_, __LINE__) = {name, order, ctor, dtor}

// Runs the constructors by ascending order (ties in table order). A failing constructor stops the run: the destructors
// of those that already ran are run again in reverse order, and its status is returned.
EFI_STATUS RunLibraryConstructors();
void RunLibraryDestructors();
