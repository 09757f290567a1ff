// The board's on-screen input overlay inside the graphical setup. The overlay driver draws into a
// graphics-output lookalike whose block transfers land in a GUI control, the overlay box, instead
// of on the screen; and it reads the pointer through a copy of the pointer interface that reports
// the pointer only while it lies over the overlay. So the overlay is one more element of the
// drawing tree (drawn and clipped with the rest, moved by dragging its frame), and the pointer is
// shared: over the overlay it belongs to the driver, elsewhere to the GUI.
#pragma once

#include "gui/toolkit/control.h"
#include "protocols/pointer_driver.h"
#include "uefi/base.h"

// The box around the overlay: a frame (the control's own element) with a band on top to drag it
// by, and an inner element that shows the driver's picture.
class COverlayBox final : public CControl {
 public:
  static constexpr UINT32 kFrameFill = 0xFFF08040;
  static constexpr UINT32 kPictureFill = 0xFFEFEFEF;
  static constexpr INT32 kInitialBand = 15;
  // The picture sits 2 pixels inside the frame's sides and bottom.
  static constexpr INT32 kFrameEdge = 2;

  explicit COverlayBox(CElement *parent);

  void OnPointerDown(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerUp(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  CElement *GetInnerElement() override { return picture_; }

  INT32 band = kInitialBand;
  bool dragging = false;
  bool pressed = false;
  bool pointerOnFrame = false;

 private:
  CElement *picture_ = nullptr;  // a child of the main element, which holds it
};

// Locates the driver and installs the hooks on the first call; makes the box when it is missing.
// The locate status without a driver; EFI_NOT_FOUND (the driver stopped and forgotten) without a box.
EFI_STATUS EnsureOverlayHooks();
// Shows the overlay and its box when both exist.
void ShowOverlay();
// Pins the overlay on, or takes it off.
void ToggleInputPanel();
// The edit widgets' requests: a decimal number (1), a hexadecimal one (2) or text (3) on focus,
// and the end of the edit.
void ShowInputPanel(UINT8 mode);
void HideInputPanel();
// True while the box is pressed, so a release outside the edit belongs to it.
BOOLEAN InputPanelHoldsPointer();
// True for a position strictly inside a shown overlay that is not being dragged; the driver then
// reads the pointer, else it reads none.
BOOLEAN PointerOverOverlay(UINT32 x, UINT32 y);
// Places the box around the overlay and shows pixels (or, with fetch, the driver's own picture).
void UpdateOverlayBox(COverlayBox *box, bool fetch, const void *pixels, UINTN size);
// The driver's block transfers, into the box.
EFI_STATUS EFIAPI BltIntoOverlay(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer,
                                 EFI_GRAPHICS_OUTPUT_BLT_OPERATION Operation, UINTN SourceX, UINTN SourceY,
                                 UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta);
// The screen switch's questions: whether an overlay driver exists, and the box above the page.
bool IsInputOverlayEnabled();
void BringInputOverlayToFront();
// Hides and stops the driver and forgets the box and the hooks (end of a run).
void ReleasePointerOverlay();

// What the overlay integration keeps; for the tests.
struct OVERLAY_STATE {
  POINTER_DRIVER_PROTOCOL *Driver;
  COverlayBox *Box;
  CElement *BoxElement;
  POINTER_INPUT_PROTOCOL Altered;
  EFI_GRAPHICS_OUTPUT_PROTOCOL Hooks;
  BOOLEAN Pinned;
  BOOLEAN ShownForEdit;
  UINT32 *Picture;  // the picture the box shows, PictureWidth x PictureHeight; pool
  UINT32 PictureWidth;
  UINT32 PictureHeight;
};
const OVERLAY_STATE &OverlayState();
