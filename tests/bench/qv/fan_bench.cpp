// The fan rows of the QV Mode page: four spinning fan icons on an opaque page, run through the GUI
// loop frame by frame. Prints `name value unit` lines: the pixels the screen receives per frame
// beside the icons' own area, so a frame that repaints more than its icons shows at once.
#include <cstdio>

#include "gui/toolkit/animation.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/widgets/progress_bar.h"
#include "tests/unit/gui_toolkit/support.h"
#include "tests/unit/widgets_values/fixture.h"

namespace {

constexpr int kFans = 4;
constexpr INT32 kIconSize = 24;
constexpr INT32 kRowPitch = 36;
constexpr int kFrames = 100;
constexpr UINT64 kFrameMs = 40;

// The screen's block transfers, counted on their way to the real display.
EFI_GRAPHICS_OUTPUT_PROTOCOL *gDisplay = nullptr;
UINT64 gTransfers = 0;
UINT64 gTransferredPixels = 0;

EFI_STATUS EFIAPI CountingBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL *, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer,
                              EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN sourceX, UINTN sourceY,
                              UINTN destinationX, UINTN destinationY, UINTN width, UINTN height, UINTN delta) {
  if (operation == EfiBltBufferToVideo) {
    ++gTransfers;
    gTransferredPixels += static_cast<UINT64>(width) * height;
  }
  return gDisplay->Blt(gDisplay, buffer, operation, sourceX, sourceY, destinationX, destinationY, width, height, delta);
}

}  // namespace

int main() {
  UINT64 pixels = 0, transfers = 0;
  {
    gui_test::Session session;
    widget_test::PictureSet pictures{session};
    CAnimationScheduler::Instance().active = false;
    for (auto &client : session.manager.tickClients) client.lastTickMs = gui_test::Session::clockMs;
    CElement *panel = session.Add(nullptr, 512, 84, 240, 640, 0xFF1A2230);
    for (int i = 0; i < kFans; ++i) {
      auto *fan = new CAnimatedImage(panel);
      fan->GetElement()->SetX(12);
      fan->GetElement()->SetY(40 + i * kRowPitch);
      fan->GetElement()->SetWidth(kIconSize);
      fan->GetElement()->SetHeight(kIconSize);
      fan->GetElement()->SetFill(false);
      fan->SetSpeed(1);
      fan->SetRunning(true);
      fan->Release();
    }
    session.Settle();

    EFI_GRAPHICS_OUTPUT_PROTOCOL counting = *session.uefi.Display().Protocol();
    gDisplay = session.uefi.Display().Protocol();
    counting.Blt = CountingBlt;
    CGopScreen::Instance().gop = &counting;
    for (int frame = 0; frame < kFrames; ++frame) {
      gui_test::Session::clockMs += kFrameMs;
      session.manager.RunModalPass();
      session.Settle();
    }
    pixels = gTransferredPixels;
    transfers = gTransfers;
    CGopScreen::Instance().gop = gDisplay;
  }
  std::printf("qv_fan_frames %d count\n", kFrames);
  std::printf("qv_fan_frame_pixels %llu pixels\n", static_cast<unsigned long long>(pixels / kFrames));
  std::printf("qv_fan_icons_pixels %d pixels\n", kFans * kIconSize * kIconSize);
  std::printf("qv_fan_transfers %llu count\n", static_cast<unsigned long long>(transfers));
  return 0;
}
