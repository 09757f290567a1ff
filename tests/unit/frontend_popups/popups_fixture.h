// The pop-up tests' common ground: the forms-values fixture (fake UEFI, HII, a setup-data blob and
// the real forms layer), the binding stand-ins, and a scripted GUI loop: the steps given to Script()
// run one per pass of the next modal loops, as the user's keys and clicks would. A modal loop that
// runs out of steps ends by itself after a few idle passes, the way a loop ends "otherwise".
#pragma once

#include <functional>
#include <vector>

#include "gui/frontend/item_tree.h"
#include "tests/unit/forms_values/values_fixture.h"
#include "tests/unit/frontend_popups/binding_stand_ins.h"

namespace popups_test {

class PopupsTest : public values_test::ValuesTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Script(std::vector<std::function<void()>> steps);
  // How many passes found no step left.
  static UINTN IdlePasses();

  // What the item event handler does for the widgets: activation runs the node's handler, ESC on a
  // pop-up ends its modal loop.
  static void Activate(ITEM_NODE *root, UINT32 itemKey);
  static void PressEsc();

  // The text record's string id of the node with that key, 0 without one.
  static UINT16 TextOf(ITEM_NODE *root, UINT32 itemKey);
  // The first value of an attribute in the node's list, -1 without it.
  static INT64 AttributeOf(ITEM_NODE *root, UINT32 itemKey, UINT32 attribute);

  // The page the pop-ups return to: one node, the page root while the test runs.
  ITEM_NODE *page_ = nullptr;
};

}  // namespace popups_test
