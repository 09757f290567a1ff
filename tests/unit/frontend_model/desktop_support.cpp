#include "tests/unit/frontend_model/desktop_support.h"

#include <gtest/gtest.h>

#include "gui/frontend/item_binding.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/file_port.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/pointer_router.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/timer_service.h"
#include "tests/unit/gui_toolkit/support.h"

namespace model_test {

FixtureDesktop::FixtureDesktop(fake_uefi::FakeUefi &uefi) {
  ResetItemBinding();
  for (auto &timer : CTimerService::Instance().elementTimers) timer = {};
  root = gui_test::AttachScreenRoot(uefi, 0);
  const CGopScreen &screen = CGopScreen::Instance();
  CDesktop &desktop = CDesktop::Instance();
  desktop.AddRef();
  desktop.screenWidth = screen.width;
  desktop.screenHeight = screen.height;
  pageLayer = new CElement(root);
  pageLayer->SetWidth(static_cast<INT32>(screen.width));
  pageLayer->SetHeight(static_cast<INT32>(screen.height));
  pageLayer->SetOwnerView(&desktop);
  desktop.AddRef();
}

FixtureDesktop::~FixtureDesktop() {
  ResetItemBinding();
  for (auto &timer : CTimerService::Instance().elementTimers) timer = {};
  CGuiManager::Instance().ClearFocusChains();
  CPointerRouter &router = CPointerRouter::Instance();
  router.ClearRoots();
  router.SetKeyTarget(nullptr);
  CCompositor::Instance().SetKeyFallback(nullptr);
  CCompositor::Instance().Detach();
  CDesktop::Instance().BindElement(nullptr);
  pageLayer->SetOwnerView(nullptr);
  root->Release();
  FreeBitmapCache();
  ReleaseTextResources();
  FreeVolumeLists();
  CGopScreen::Instance().FreeSavedScreen();
  CGopScreen::Instance().gop = nullptr;
  gFocusedControlElement = nullptr;
}

}  // namespace model_test
