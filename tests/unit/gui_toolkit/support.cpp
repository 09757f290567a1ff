#include "tests/unit/gui_toolkit/support.h"

#include <gtest/gtest.h>

#include "gui/toolkit/file_port.h"
#include "gui/toolkit/text_label.h"

namespace gui_test {

UINT64 Session::clockMs = 0;

CElement *AttachScreenRoot(fake_uefi::FakeUefi &uefi, UINT32 fill) {
  CGopScreen &screen = CGopScreen::Instance();
  screen.gop = uefi.Display().Protocol();
  screen.width = uefi.Display().Width();
  screen.height = uefi.Display().Height();
  auto *root = new CElement(nullptr);
  root->SetWidth(static_cast<INT32>(screen.width));
  root->SetHeight(static_cast<INT32>(screen.height));
  if (fill != 0) root->SetFillColour(fill);
  root->SetOpaqueSurface(true);
  EXPECT_TRUE(CCompositor::Instance().Attach(root));
  CPointerRouter::Instance().PushRoot(root);
  return root;
}

double SampledShareUnlike(fake_uefi::Graphics &display, UINT32 ground) {
  constexpr UINT32 kStep = 4;
  UINTN differing = 0;
  for (UINT32 y = 0; y < display.Height(); y += kStep) {
    for (UINT32 x = 0; x < display.Width(); x += kStep) differing += display.Pixel(x, y) != ground ? 1 : 0;
  }
  const UINTN samples = static_cast<UINTN>(display.Width() / kStep) * (display.Height() / kStep);
  return static_cast<double>(differing) / static_cast<double>(samples);
}

Session::Session() {
  clockMs = 1000;
  manager.clockOverride = [] { return clockMs; };
  manager.FindKeyboard();
  manager.quit = manager.modalEnd = false;
  manager.leftHeld = manager.rightHeld = manager.thirdHeld = false;
  manager.lastKey = {};
  for (bool &request : manager.phaseRequest) request = false;
  root = AttachScreenRoot(uefi, kBackground);
  router.ForgetHover();
}

Session::~Session() {
  manager.ClearFocusChains();
  manager.pointerSource = nullptr;
  manager.keyCodeInput = nullptr;
  manager.textInput = nullptr;
  router.ClearRoots();
  router.SetKeyTarget(nullptr);
  compositor.SetKeyFallback(nullptr);
  compositor.Detach();
  root->Release();
  // What drawing kept for later draws goes before the machine's leak check, as at the end of setup.
  FreeBitmapCache();
  ReleaseTextResources();
  FreeVolumeLists();
  CGopScreen::Instance().FreeSavedScreen();
  CGopScreen::Instance().gop = nullptr;
  gFocusedControlElement = nullptr;
  gGuiPumpOnce = 0;
}

CElement *Session::Add(CElement *parent, INT32 x, INT32 y, INT32 w, INT32 h, UINT32 fill) {
  auto *e = new CElement(parent != nullptr ? parent : root);
  e->SetX(x);
  e->SetY(y);
  e->SetWidth(w);
  e->SetHeight(h);
  e->SetAcceptsPointer(true);
  if (fill != 0) e->SetFillColour(fill);
  return e;
}

RecordingView *Session::Bind(CElement *element, const std::string &name) {
  auto *view = new RecordingView(&log, name);
  element->SetOwnerView(view);
  view->Release();  // the creator's reference; the element keeps the other
  return view;
}

void Session::Settle() {
  for (int i = 0; i < 4; ++i) {
    if (!manager.phaseRequest[0] && !manager.phaseRequest[1] && !manager.phaseRequest[2]) return;
    manager.RunModalPass();
  }
}

}  // namespace gui_test
