// The input overlay: the box around the driver's overlay, who gets the pointer where, the input
// modes the edits ask for, and the driver's block transfers into the box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/frontend/boot/input_overlay.h"
#include "gui/toolkit/widgets/input_panel_calls.h"
#include "gui/frontend/setup_run.h"
#include "tests/unit/frontend_model/model_support.h"

namespace {

// An overlay driver that logs its calls: a 400 x 150 overlay at (300, 500).
struct FakeOverlayDriver {
  POINTER_DRIVER_PROTOCOL protocol = {};
  INT32 x = 300, y = 500;
  UINT32 width = 400, height = 150;
  POINTER_INPUT_PROTOCOL *pointer = nullptr;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *hooks = nullptr;
  std::vector<std::string> log;
};
FakeOverlayDriver *gDriver = nullptr;

EFI_STATUS EFIAPI DriverStart(POINTER_DRIVER_PROTOCOL *) {
  gDriver->log.push_back("start");
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DriverStop(POINTER_DRIVER_PROTOCOL *) {
  gDriver->log.push_back("stop");
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DriverShow(POINTER_DRIVER_PROTOCOL *self) {
  gDriver->log.push_back("show");
  self->Shown = TRUE;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DriverHide(POINTER_DRIVER_PROTOCOL *self) {
  gDriver->log.push_back("hide");
  self->Shown = FALSE;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DriverMode(POINTER_DRIVER_PROTOCOL *, UINT32 mode) {
  gDriver->log.push_back("mode " + std::to_string(mode));
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DriverGetSize(POINTER_DRIVER_PROTOCOL *, UINT32 *width, UINT32 *height) {
  *width = gDriver->width;
  *height = gDriver->height;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DriverSetPosition(POINTER_DRIVER_PROTOCOL *, UINT32, INT32 y, INT32 x) {
  gDriver->log.push_back("position " + std::to_string(x) + " " + std::to_string(y));
  gDriver->x = x;
  gDriver->y = y;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DriverGetPosition(POINTER_DRIVER_PROTOCOL *, UINT32, INT32 *y, INT32 *x) {
  *y = gDriver->y;
  *x = gDriver->x;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DriverSetPointer(POINTER_DRIVER_PROTOCOL *, POINTER_INPUT_PROTOCOL *pointer) {
  gDriver->pointer = pointer;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DriverSetHooks(POINTER_DRIVER_PROTOCOL *, EFI_GRAPHICS_OUTPUT_PROTOCOL *hooks, UINTN count) {
  gDriver->log.push_back("hooks " + std::to_string(count));
  gDriver->hooks = hooks;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI DriverGetImage(POINTER_DRIVER_PROTOCOL *, UINT32 *pixels) {
  for (UINTN i = 0; i < static_cast<UINTN>(gDriver->width) * gDriver->height; ++i) pixels[i] = 0xFF204060;
  return EFI_SUCCESS;
}

class OverlayTest : public testing::Test {
 protected:
  void SetUp() override {
    gScreenWidth = 1024;
    gScreenHeight = 768;
    gDriver = &driver;
    driver.protocol = {DriverStart, nullptr,    nullptr,       DriverShow,        DriverHide,        nullptr,
                       nullptr,     DriverMode, DriverGetSize, DriverSetPosition, DriverGetPosition, DriverSetPointer,
                       FALSE,       {},         DriverStop,    DriverSetHooks,    nullptr,           DriverGetImage};
  }
  void TearDown() override {
    ReleasePointerOverlay();
    gDriver = nullptr;
  }
  void InstallDriver() { screen.uefi.Install(gPointerDriverProtocolGuid, &driver.protocol); }
  bool Logged(const std::string &line) const {
    for (const std::string &entry : driver.log) {
      if (entry == line) return true;
    }
    return false;
  }
  CElement *Frame() const { return OverlayState().BoxElement; }

  model_test::Screen screen;
  FakeOverlayDriver driver;
};

TEST_F(OverlayTest, WithoutADriverNothingIsShownAndThePointerStaysWithTheGui) {
  EXPECT_EQ(EnsureOverlayHooks(), EFI_NOT_FOUND);
  ShowInputPanel(kInputPanelText);
  ToggleInputPanel();
  EXPECT_EQ(OverlayState().Box, nullptr);
  EXPECT_FALSE(PointerOverOverlay(350, 550));
  EXPECT_FALSE(IsInputOverlayEnabled());
}

TEST_F(OverlayTest, DecimalEditShowsTheOverlayInItsFrameAndLeavingHidesIt) {
  InstallDriver();
  ShowInputPanel(kInputPanelDecimal);
  EXPECT_TRUE(Logged("hooks 1"));
  EXPECT_TRUE(Logged("start"));
  EXPECT_TRUE(Logged("mode 1"));
  EXPECT_TRUE(Logged("show"));
  ASSERT_NE(Frame(), nullptr);
  EXPECT_EQ(Frame()->GetX(), 298);
  EXPECT_EQ(Frame()->GetY(), 470);
  EXPECT_EQ(Frame()->GetWidth(), 404);
  EXPECT_EQ(Frame()->GetHeight(), 182);
  EXPECT_TRUE(Frame()->GetVisible());

  // The overlay's own edges belong to the GUI.
  EXPECT_TRUE(PointerOverOverlay(301, 501));
  EXPECT_EQ(driver.pointer, &OverlayState().Altered);
  EXPECT_FALSE(PointerOverOverlay(300, 501));
  EXPECT_FALSE(PointerOverOverlay(301, 500));
  EXPECT_FALSE(PointerOverOverlay(700, 560));
  EXPECT_EQ(driver.pointer, nullptr);

  driver.log.clear();
  HideInputPanel();
  EXPECT_EQ(driver.log, (std::vector<std::string>{"hide", "mode 0"}));
  EXPECT_FALSE(PointerOverOverlay(350, 550));
}

TEST_F(OverlayTest, APinnedOverlayStaysWhenTheEditEnds) {
  InstallDriver();
  ToggleInputPanel();
  EXPECT_TRUE(OverlayState().Pinned);
  ShowInputPanel(kInputPanelHex);
  EXPECT_TRUE(Logged("mode 3"));
  driver.log.clear();
  HideInputPanel();
  EXPECT_EQ(driver.log, (std::vector<std::string>{"mode 0"}));
  EXPECT_TRUE(driver.protocol.Shown);
  ToggleInputPanel();
  EXPECT_FALSE(driver.protocol.Shown);
  EXPECT_FALSE(OverlayState().Pinned);
}

TEST_F(OverlayTest, DraggedFrameTakesThePointerAndEndsInsideTheScreen) {
  InstallDriver();
  ShowInputPanel(kInputPanelText);
  COverlayBox *box = OverlayState().Box;
  ASSERT_NE(box, nullptr);
  box->dragging = true;
  EXPECT_FALSE(PointerOverOverlay(350, 550)) << "no pointer for the driver while the frame is dragged";

  // Dropped partly off the bottom left corner.
  Frame()->SetX(-60);
  Frame()->SetY(700);
  box->OnPointerUp(0, 0, 0, Frame());
  EXPECT_EQ(Frame()->GetX(), 0);
  EXPECT_EQ(Frame()->GetY(), 768 - 182);
  EXPECT_FALSE(box->dragging);
  EXPECT_EQ(driver.x, 2);
  EXPECT_EQ(driver.y, 768 - 182 + 30);
}

TEST_F(OverlayTest, BlockTransfersStayInsideTheOverlayPicture) {
  EXPECT_EQ(BltIntoOverlay(nullptr, nullptr, EfiBltBufferToVideo, 0, 0, 0, 0, 1, 1, 0), EFI_NOT_FOUND);
  InstallDriver();
  ShowInputPanel(kInputPanelText);
  ASSERT_NE(driver.hooks, nullptr);
  EFI_GRAPHICS_OUTPUT_PROTOCOL *hooks = driver.hooks;

  EXPECT_EQ(hooks->Blt(hooks, nullptr, EfiBltVideoToBltBuffer, 300, 500, 0, 0, 4, 4, 0), EFI_INVALID_PARAMETER);

  // A 20 x 20 square half past the overlay's bottom right corner: only its inside quarter lands.
  std::vector<UINT32> square(20 * 20, 0xFFFF0000);
  EXPECT_EQ(hooks->Blt(hooks, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(square.data()), EfiBltBufferToVideo, 0,
                       0, 300 + 390, 500 + 140, 20, 20, 0),
            EFI_SUCCESS);
  const OVERLAY_STATE &state = OverlayState();
  ASSERT_EQ(state.PictureWidth, 400u);
  ASSERT_EQ(state.PictureHeight, 150u);
  EXPECT_EQ(state.Picture[149 * 400 + 399], 0xFFFF0000);
  EXPECT_EQ(state.Picture[140 * 400 + 390], 0xFFFF0000);
  EXPECT_EQ(state.Picture[139 * 400 + 390], 0xFF204060) << "the driver's own picture stays outside the square";

  // Read back across the top left corner: the part off the overlay leaves the buffer alone.
  std::vector<UINT32> back(10 * 10, 0x12345678);
  EXPECT_EQ(hooks->Blt(hooks, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(back.data()), EfiBltVideoToBltBuffer,
                       295, 495, 0, 0, 10, 10, 0),
            EFI_SUCCESS);
  EXPECT_EQ(back[0], 0x12345678u);
  EXPECT_EQ(back[9 * 10 + 9], 0xFF204060u);

  // A null buffer to the screen hides the box.
  EXPECT_EQ(hooks->Blt(hooks, nullptr, EfiBltBufferToVideo, 0, 0, 300, 500, 400, 150, 0), EFI_SUCCESS);
  EXPECT_FALSE(Frame()->GetVisible());
}

TEST_F(OverlayTest, ABlankPictureRepaintsThePagesFirstImage) {
  InstallDriver();
  ShowInputPanel(kInputPanelText);
  ASSERT_NE(driver.hooks, nullptr);
  EFI_GRAPHICS_OUTPUT_PROTOCOL *hooks = driver.hooks;

  // The page shown: a text, then the image behind it.
  CElement *image = new CElement(nullptr);
  ITEM_NODE page = {}, text = {}, picture = {};
  page.ControlType = kWidgetPageContainer;
  page.FirstChild = &text;
  text.ControlType = kWidgetStaticText;
  text.Parent = &page;
  text.Next = &picture;
  picture.ControlType = kWidgetImage;
  picture.Parent = &page;
  picture.Previous = &text;
  picture.Window = image;
  ITEM_NODE *const shownTree = gActiveItemTree;
  ITEM_NODE *const shownPage = gCurrentPageNode;
  gActiveItemTree = &page;
  gCurrentPageNode = nullptr;

  std::vector<UINT32> square(4 * 4, 0xFF00FF00);
  auto *pixels = reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(square.data());
  // Rows into the picture the driver gave: nothing else to paint.
  EXPECT_EQ(hooks->Blt(hooks, pixels, EfiBltBufferToVideo, 0, 0, 310, 510, 4, 4, 0), EFI_SUCCESS);
  EXPECT_FALSE(image->IsDirty());
  // The overlay grew: the rows start a blank picture of its new size, and the image is painted again.
  driver.width = 420;
  EXPECT_EQ(hooks->Blt(hooks, pixels, EfiBltBufferToVideo, 0, 0, 310, 510, 4, 4, 0), EFI_SUCCESS);
  EXPECT_EQ(OverlayState().PictureWidth, 420u);
  EXPECT_EQ(OverlayState().Picture[10 * 420 + 10], 0xFF00FF00u);
  EXPECT_TRUE(image->IsDirty());

  gActiveItemTree = shownTree;
  gCurrentPageNode = shownPage;
  image->Release();
}

}  // namespace
