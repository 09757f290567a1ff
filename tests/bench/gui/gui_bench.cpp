// A setup-like scene (opaque background, translucent panels, 60 rows) run through the GUI loop on the
// fake UEFI. Prints `name value unit` lines: block transfers to the screen over many passes in which
// nothing changes (there must be none), and the transfers and pixels that one panel move costs.
#include <cstdio>

#include "gui/toolkit/clock.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/pointer_router.h"
#include "tests/fake_uefi/fake_uefi.h"

// The loop's clock; the scene has no timers.
UINT64 TscToMilliseconds(UINT64 tsc) {
  return tsc / 1000000;
}

namespace {

constexpr int kIdlePasses = 1000;
constexpr int kRows = 60;

CElement *Box(CElement *parent, INT32 x, INT32 y, INT32 w, INT32 h, UINT32 fill, UINT8 alpha = 255) {
  auto *e = new CElement(parent);
  e->SetX(x);
  e->SetY(y);
  e->SetWidth(w);
  e->SetHeight(h);
  e->SetFillColour(fill);
  e->SetAlpha(alpha);
  return e;
}

void Settle(CGuiManager &manager) {
  for (int i = 0; i < 4; ++i) manager.RunModalPass();
}

}  // namespace

int main() {
  fake_uefi::FakeUefi uefi;
  CGuiManager &manager = CGuiManager::Instance();
  CCompositor &compositor = CCompositor::Instance();
  CGopScreen &screen = CGopScreen::Instance();
  screen.gop = uefi.Display().Protocol();
  screen.width = uefi.Display().Width();
  screen.height = uefi.Display().Height();

  auto *root = new CElement(nullptr);
  root->SetWidth(static_cast<INT32>(screen.width));
  root->SetHeight(static_cast<INT32>(screen.height));
  root->SetFillColour(0xFF0B1320);
  root->SetOpaqueSurface(true);
  if (!compositor.Attach(root)) return 1;
  CPointerRouter::Instance().PushRoot(root);

  CElement *left = Box(root, 24, 80, 460, 640, 0xFF202C3A, 200);
  CElement *right = Box(root, 520, 80, 480, 640, 0xFF202C3A, 200);
  Box(root, 0, 0, 1024, 56, 0xFF101820);
  for (int i = 0; i < kRows; ++i) {
    CElement *column = i < kRows / 2 ? left : right;
    Box(column, 12, 10 + (i % (kRows / 2)) * 21, 430, 18, i % 5 == 0 ? 0x661CECFE : 0x22FFFFFF);
  }
  Settle(manager);

  const UINT64 idleStart = compositor.TransferCount();
  for (int i = 0; i < kIdlePasses; ++i) manager.RunModalPass();
  std::printf("gui_idle_transfers %llu count\n",
              static_cast<unsigned long long>(compositor.TransferCount() - idleStart));
  std::printf("gui_idle_passes %d count\n", kIdlePasses);

  const UINT64 moveStart = compositor.TransferCount();
  right->SetY(90);
  UINT64 pixels = 0;
  for (int32_t i = 0; i < compositor.DirtyCount(); ++i) {
    const gfx::Rect r = compositor.DirtyRectAt(i);
    pixels += static_cast<UINT64>(r.Width() * r.Height());
  }
  Settle(manager);
  std::printf("gui_move_transfers %llu count\n",
              static_cast<unsigned long long>(compositor.TransferCount() - moveStart));
  std::printf("gui_move_pixels %llu pixels\n", static_cast<unsigned long long>(pixels));

  CPointerRouter::Instance().ClearRoots();
  compositor.Detach();
  root->Release();
  FreeBitmapCache();
  screen.gop = nullptr;
  return 0;
}
