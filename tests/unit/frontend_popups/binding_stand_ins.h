// The binding layer as the pop-up tests see it: until the front-end's binding is in the build, weak
// stand-ins of the few operations the pop-ups call record what they were asked (the tree shown, the
// focus item, the refreshes) and keep the screen globals. The real binding, once linked, wins.
#pragma once

#include <vector>

#include "gui/frontend/item_tree.h"

namespace popups_test {

struct BindingLog {
  std::vector<ITEM_NODE *> Shown;        // every ShowItemTree root, in order
  std::vector<ITEM_DESCRIPTOR *> Focus;  // the focus item of each
  UINTN PageRefreshes = 0;               // RefreshPageRows
  UINTN TextRefreshes = 0;               // RefreshNodeStrings and RefreshPrebuiltPages
};

extern BindingLog gBinding;
void ResetBinding();

}  // namespace popups_test
