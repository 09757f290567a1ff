#include "tests/unit/frontend_model/model_support.h"

#include <gtest/gtest.h>

#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/language_list.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/password/password_encoding.h"
#include "frontend_confirm.h"
#include "gui/toolkit/animation.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/timer_service.h"
#include "gui/toolkit/widgets/widget_support.h"

// A neighbour of the forms layer that these tests never reach: the password encoding.
CHAR16 *EncodePassword(CHAR16 *, UINTN) {
  return nullptr;
}

// The forms fixture's neighbours: here the engine's own boot module stands, so only the options the
// tests set are dropped again.
namespace values_test {
void ResetNeighbours() {
  gBootOptions = nullptr;
  gBootOptionCount = 0;
}
}  // namespace values_test

// The engine's language list, which the string adder writes every language of: English alone.
const LANGUAGE_INFO *EngineLanguages(UINTN *Count) {
  static CHAR8 ascii[] = "en-US";
  static CHAR16 unicode[] = u"en-US";
  static const LANGUAGE_INFO english = {ascii, unicode, unicode, 0};
  *Count = 1;
  return &english;
}

namespace model_test {

std::vector<ReportedEvent> gReported;

Screen::Screen() {
  static CFocusChain chain;  // the manager's keyboard chain, made once for all tests
  focus = &chain;
  gReported.clear();
  ResetItemBinding();
  for (auto &timer : CTimerService::Instance().elementTimers) timer = {};
  CDesktop &desktop = CDesktop::Instance();
  desktop.AddRef();  // the session's own hold, so the desktop outlives its page layer
  desktop.screenWidth = CGopScreen::Instance().width;
  desktop.screenHeight = CGopScreen::Instance().height;
  pageLayer = Add(root, 0, 0, static_cast<INT32>(desktop.screenWidth), static_cast<INT32>(desktop.screenHeight));
  pageLayer->SetOwnerView(&desktop);
  desktop.AddRef();  // the page layer's reference
}

Screen::~Screen() {
  // The engine keeps the HII protocols it located once; each test's fake has its own.
  gHiiDatabase = nullptr;
  gHiiString = nullptr;
  gHiiFont = nullptr;
  gHiiConfigRouting = nullptr;
  ResetItemBinding();
  for (auto &timer : CTimerService::Instance().elementTimers) timer = {};
  CDesktop::Instance().BindElement(nullptr);
  pageLayer->SetOwnerView(nullptr);
}

Desktop::Desktop(fake_uefi::FakeUefi &uefi) : FixtureDesktop(uefi) {
  static CFocusChain chain;
  focus = &chain;
  gReported.clear();
}

ITEM_NODE *FrontEndNode(UINT32 kind, UINT32 controlType, UINT32 displayStyle) {
  auto *node = AllocateItemRecord<ITEM_NODE>();
  node->Descriptor = NewItemDescriptor(ITEM_ORIGIN_FRONTEND, kind, AllocateItemRecord(FrontEndRecordSize(kind)));
  node->ControlType = controlType;
  node->DisplayStyle = displayStyle;
  node->State = kNodeStateEditData;
  return node;
}

}  // namespace model_test
