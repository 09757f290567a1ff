// What the boot page tests play of modules this binary links without: which boot menu items the
// order lists count as disabled, the QV Mode page's root and the engine's language list.
#include "tests/unit/boot_pages/neighbours.h"

#include "engine/core/boot/language_list_calls.h"
#include "gui/frontend/item_tree.h"

namespace boot_pages_test {
std::vector<UINT16> gDisabledItems;
}

BOOLEAN IsBootMenuItemDisabled(UINT16 index, UINT8, BOOLEAN, BOOLEAN) {
  for (UINT16 item : boot_pages_test::gDisabledItems) {
    if (item == index) return TRUE;
  }
  return FALSE;
}

ITEM_NODE *gQvModePageRoot = nullptr;

// The engine's language list, which run-time strings are written in: English alone.
LANGUAGE_INFO *GetLanguageList(UINTN *count) {
  static CHAR8 ascii[] = "en-US";
  static CHAR16 unicode[] = u"en-US";
  static LANGUAGE_INFO english = {ascii, unicode, unicode, 0};
  *count = 1;
  return &english;
}
