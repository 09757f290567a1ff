// What the screen-model tests share: a GUI session with the desktop's page layer (as the front-end
// start makes it), an item event handler that records what widgets report, and small builders of
// nodes and descriptors.
#pragma once

#include <vector>

#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_tree.h"
#include "gui/toolkit/pointer_router.h"
#include "tests/unit/frontend_model/desktop_support.h"
#include "tests/unit/gui_toolkit/support.h"

namespace model_test {

struct ReportedEvent {
  void *item;
  UINT32 code;
};
extern std::vector<ReportedEvent> gReported;

// A session whose desktop has a page layer the size of the screen; the binding's globals and the
// page timer start afresh and are dropped at the end.
struct Screen : gui_test::Session {
  Screen();
  ~Screen();
  CElement *pageLayer = nullptr;
  CFocusChain *focus = nullptr;
};

// The same desktop on a fake that a test fixture already made (the forms fixture's).
// Its keyboard chain is made once for all tests.
struct Desktop : FixtureDesktop {
  explicit Desktop(fake_uefi::FakeUefi &uefi);
  CFocusChain *focus = nullptr;
};

// A node of a front-end item with the kind's data record.
ITEM_NODE *FrontEndNode(UINT32 kind, UINT32 controlType, UINT32 displayStyle = 0);

}  // namespace model_test
