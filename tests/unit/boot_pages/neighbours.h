// The test side of the neighbours the boot page tests play.
#pragma once

#include <vector>

#include "uefi/base.h"

struct ITEM_NODE;

namespace boot_pages_test {
// The boot menu items the order lists report as disabled.
extern std::vector<UINT16> gDisabledItems;
}  // namespace boot_pages_test

extern ITEM_NODE *gQvModePageRoot;
