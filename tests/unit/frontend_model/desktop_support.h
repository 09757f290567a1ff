// The desktop that the front-end start makes, on a fake that a test fixture already made: a screen-sized
// opaque root on the compositor and the router, and the desktop's page layer over it.
#pragma once

#include "gui/toolkit/element.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace model_test {

// The binding's globals and the page timer start afresh and are dropped again at the end.
struct FixtureDesktop {
  explicit FixtureDesktop(fake_uefi::FakeUefi &uefi);
  ~FixtureDesktop();
  FixtureDesktop(const FixtureDesktop &) = delete;
  FixtureDesktop &operator=(const FixtureDesktop &) = delete;

  CElement *root = nullptr;
  CElement *pageLayer = nullptr;
};

}  // namespace model_test
