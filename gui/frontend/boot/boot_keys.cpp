// F8 and the end of a run for the boot screens.
#include "engine/core/base/pool.h"
#include "engine/core/base/variable.h"
#include "gui/frontend/boot/boot_layout.h"
#include "gui/frontend/boot/boot_menu_popup.h"
#include "gui/frontend/boot/boot_pages.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/screens_calls.h"
#include "gui/frontend/setup_run.h"

namespace {

// Byte 17 of "SIBoardItemControl"; a variable that cannot be read, or is too short, counts as 0.
UINT8 BootMenuKeyAllowed() {
  UINTN size = 0;
  auto *bytes = static_cast<UINT8 *>(GetVariableAlloc(u"SIBoardItemControl", &kBoardItemControlGuid, nullptr, &size));
  const UINT8 allowed = bytes != nullptr && size > kBootMenuKeyOffset ? bytes[kBootMenuKeyOffset] : 0;
  FreePoolAndNull(&bytes);
  return allowed;
}

bool QvModePageShown() {
  return &gQvModePageRoot != nullptr && gQvModePageRoot != nullptr && gActiveItemTree == gQvModePageRoot;
}

}  // namespace

void OnF8BootMenu() {
  if (!QvModePageShown() || BootMenuKeyAllowed() == 0) return;
  OpenBootMenuPopup();
}

void ReleaseBootPages() {
  ReleaseBootMenuPopup();
  for (ITEM_NODE **root : {&gStartPageRoot, &gBootPageRoot, &gBbsPageRoot}) ReleasePopupTree(root);
  FreePoolAndNull(&gStartOrderList);
  gStartOrderCount = 0;
  FreePoolAndNull(&gBootPageOrder);
  gBootPageOrderSize = 0;
  gInputOverlayTrees[kStartPageOverlaySlot] = nullptr;
  for (ITEM_NODE *&root : gPrebuiltPageRoots) root = nullptr;
}
