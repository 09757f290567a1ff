#include "gui/frontend/boot/input_overlay.h"

#include <cstring>
#include <new>

#include "engine/core/base/pool.h"
#include "gui/toolkit/widgets/input_panel_calls.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/text_label.h"
#include "runtime/services.h"

namespace {

OVERLAY_STATE gOverlay = {};
// The hooks are installed once per run: the first show or toggle does it.
bool gHooksInstalled = false;

struct OverlayRect {
  INT32 X = 0;
  INT32 Y = 0;
  UINT32 Width = 0;
  UINT32 Height = 0;
};

OverlayRect ReadOverlayRect() {
  OverlayRect rect;
  POINTER_DRIVER_PROTOCOL *driver = gOverlay.Driver;
  if (driver == nullptr) return rect;
  driver->GetPosition(driver, 0, &rect.Y, &rect.X);
  driver->GetSize(driver, &rect.Width, &rect.Height);
  return rect;
}

// Strict on every edge: a sample on the overlay's border belongs to the GUI.
bool StrictlyInside(const OverlayRect &rect, INT64 x, INT64 y) {
  return x > rect.X && x < static_cast<INT64>(rect.X) + rect.Width && y > rect.Y &&
         y < static_cast<INT64>(rect.Y) + rect.Height;
}

bool DriverShown() {
  return gOverlay.Driver != nullptr && gOverlay.Driver->Shown;
}

bool BoxDragged() {
  return gOverlay.Box != nullptr && gOverlay.Box->dragging;
}

// --- The pointer as the driver reads it ---------------------------------------------------------

EFI_STATUS EFIAPI OverlayGetPosition(UINT32 *x, UINT32 *y, INT32 *z) {
  if (gOverlay.Driver == nullptr) return EFI_SUCCESS;
  if (!DriverShown()) return EFI_UNSUPPORTED;
  UINT32 realX = 0, realY = 0;
  INT32 realZ = 0;
  if (gSetupPointer != nullptr) gSetupPointer->GetPosition(&realX, &realY, &realZ);
  const bool inside = gSetupPointer != nullptr && StrictlyInside(ReadOverlayRect(), realX, realY) && !BoxDragged();
  if (x != nullptr) *x = inside ? realX : 0;
  if (y != nullptr) *y = inside ? realY : 0;
  if (z != nullptr) *z = inside ? realZ : 0;
  return inside ? EFI_SUCCESS : EFI_NOT_READY;
}

EFI_STATUS EFIAPI OverlayGetButtonState(UINT32 *state) {
  if (gOverlay.Driver == nullptr) return EFI_SUCCESS;
  if (!DriverShown()) return EFI_UNSUPPORTED;
  UINT32 realX = 0, realY = 0;
  INT32 realZ = 0;
  if (gSetupPointer != nullptr) gSetupPointer->GetPosition(&realX, &realY, &realZ);
  if (gSetupPointer != nullptr && StrictlyInside(ReadOverlayRect(), realX, realY) && !BoxDragged()) {
    return gSetupPointer->GetButtonState(state);
  }
  if (state != nullptr) *state = kPointerButtonNone;
  return EFI_NOT_READY;
}

// --- The graphics output as the driver draws on it --------------------------------------------------

EFI_STATUS EFIAPI HookQueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *, UINT32 mode, UINTN *size,
                                EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **info) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gSetupGraphicsOutput;
  return gop != nullptr ? gop->QueryMode(gop, mode, size, info) : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI HookSetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *, UINT32 mode) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gSetupGraphicsOutput;
  return gop != nullptr ? gop->SetMode(gop, mode) : EFI_NOT_FOUND;
}

void FreePicture() {
  FreePoolAndNull(&gOverlay.Picture);
  gOverlay.PictureWidth = 0;
  gOverlay.PictureHeight = 0;
}

// The picture the box shows becomes `pixels` (the box takes the pool block).
void AdoptPicture(UINT32 *pixels, UINT32 width, UINT32 height) {
  if (pixels != gOverlay.Picture) FreePicture();
  gOverlay.Picture = pixels;
  gOverlay.PictureWidth = width;
  gOverlay.PictureHeight = height;
  CElement *picture = gOverlay.Box != nullptr ? gOverlay.Box->GetInnerElement() : nullptr;
  if (picture != nullptr && pixels != nullptr) {
    picture->SetImageFromMemory(pixels, static_cast<UINTN>(width) * height * sizeof(UINT32),
                                gPointerDriverProtocolGuid);
  }
}

UINT32 *NewPicture(UINT32 width, UINT32 height) {
  return static_cast<UINT32 *>(EfiLibAllocateZeroPool(static_cast<UINTN>(width) * height * sizeof(UINT32) + 1));
}

// The part of a width x height rectangle at (x, y), given relative to the overlay, that lies on
// the picture; false when none does.
struct Span {
  UINTN FirstColumn, FirstRow, Columns, Rows;
};
bool ClipToPicture(INT64 x, INT64 y, UINTN width, UINTN height, const OverlayRect &rect, Span *span) {
  const INT64 right = x + static_cast<INT64>(width);
  const INT64 bottom = y + static_cast<INT64>(height);
  const INT64 left = x < 0 ? 0 : x;
  const INT64 top = y < 0 ? 0 : y;
  const INT64 clippedRight = right > rect.Width ? rect.Width : right;
  const INT64 clippedBottom = bottom > rect.Height ? rect.Height : bottom;
  if (left >= clippedRight || top >= clippedBottom) return false;
  *span = {static_cast<UINTN>(left - x), static_cast<UINTN>(top - y), static_cast<UINTN>(clippedRight - left),
           static_cast<UINTN>(clippedBottom - top)};
  return true;
}

EFI_STATUS CopyFromPicture(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer, UINTN sourceX, UINTN sourceY, UINTN destinationX,
                           UINTN destinationY, UINTN width, UINTN height, UINTN delta, const OverlayRect &rect) {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN stride = delta != 0 ? delta / sizeof(UINT32) : width;
  Span span;
  if (gOverlay.Picture == nullptr || gOverlay.PictureWidth != rect.Width || gOverlay.PictureHeight != rect.Height ||
      !ClipToPicture(static_cast<INT64>(sourceX) - rect.X, static_cast<INT64>(sourceY) - rect.Y, width, height, rect,
                     &span)) {
    return EFI_SUCCESS;
  }
  const UINTN pictureLeft = static_cast<UINTN>(static_cast<INT64>(sourceX) - rect.X) + span.FirstColumn;
  const UINTN pictureTop = static_cast<UINTN>(static_cast<INT64>(sourceY) - rect.Y) + span.FirstRow;
  auto *out = reinterpret_cast<UINT32 *>(buffer);
  for (UINTN row = 0; row < span.Rows; ++row) {
    const UINT32 *from = gOverlay.Picture + (pictureTop + row) * rect.Width + pictureLeft;
    UINT32 *to = out + (destinationY + span.FirstRow + row) * stride + destinationX + span.FirstColumn;
    std::memcpy(to, from, span.Columns * sizeof(UINT32));
  }
  return EFI_SUCCESS;
}

// The first image item of a subtree, depth first, or null.
ITEM_NODE *FirstImageNode(ITEM_NODE *node) {
  for (; node != nullptr; node = node->Next) {
    if (node->ControlType == kWidgetImage) return node;
    if (ITEM_NODE *inside = FirstImageNode(node->FirstChild)) return inside;
  }
  return nullptr;
}

// A blank picture shows nothing of what the overlay covered until the driver draws the rest: the
// page's first image item (its background) is painted again around the new picture.
void RepaintPageImage() {
  ITEM_NODE *page = gCurrentPageNode != nullptr ? gCurrentPageNode : gActiveItemTree;
  if (page == nullptr) return;
  ITEM_NODE *image = page->ControlType == kWidgetImage ? page : FirstImageNode(page->FirstChild);
  if (CElement *element = image != nullptr ? NodeElement(image) : nullptr) element->MarkDirty();
}

EFI_STATUS CopyIntoPicture(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer, UINTN sourceX, UINTN sourceY,
                           UINTN destinationX, UINTN destinationY, UINTN width, UINTN height, UINTN delta,
                           const OverlayRect &rect) {
  if (buffer == nullptr) {
    gOverlay.BoxElement->SetVisible(false);
    return EFI_SUCCESS;
  }
  gOverlay.BoxElement->SetVisible(true);
  const UINTN stride = delta != 0 ? delta / sizeof(UINT32) : width;
  const auto *in = reinterpret_cast<const UINT32 *>(buffer);
  // The whole overlay at once becomes the picture as it stands.
  if (width == rect.Width && height == rect.Height && sourceX == 0 && sourceY == 0 && stride == width) {
    UINT32 *whole = NewPicture(rect.Width, rect.Height);
    if (whole == nullptr) return EFI_SUCCESS;  // the previous picture stays
    std::memcpy(whole, in, static_cast<UINTN>(rect.Width) * rect.Height * sizeof(UINT32));
    UpdateOverlayBox(gOverlay.Box, false, nullptr, 0);
    AdoptPicture(whole, rect.Width, rect.Height);
    return EFI_SUCCESS;
  }
  if (gOverlay.Picture == nullptr || gOverlay.PictureWidth != rect.Width || gOverlay.PictureHeight != rect.Height) {
    UINT32 *blank = NewPicture(rect.Width, rect.Height);
    if (blank == nullptr) return EFI_SUCCESS;
    AdoptPicture(blank, rect.Width, rect.Height);
    RepaintPageImage();
  }
  Span span;
  if (!ClipToPicture(static_cast<INT64>(destinationX) - rect.X, static_cast<INT64>(destinationY) - rect.Y, width,
                     height, rect, &span)) {
    return EFI_SUCCESS;
  }
  const UINTN pictureLeft = static_cast<UINTN>(static_cast<INT64>(destinationX) - rect.X) + span.FirstColumn;
  const UINTN pictureTop = static_cast<UINTN>(static_cast<INT64>(destinationY) - rect.Y) + span.FirstRow;
  for (UINTN row = 0; row < span.Rows; ++row) {
    const UINT32 *from = in + (sourceY + span.FirstRow + row) * stride + sourceX + span.FirstColumn;
    std::memcpy(gOverlay.Picture + (pictureTop + row) * rect.Width + pictureLeft, from, span.Columns * sizeof(UINT32));
  }
  AdoptPicture(gOverlay.Picture, rect.Width, rect.Height);
  return EFI_SUCCESS;
}

void SetInputMode(UINT32 mode) {
  if (gOverlay.Driver != nullptr) gOverlay.Driver->SetInputMode(gOverlay.Driver, mode);
}

void BoxToFront() {
  if (gOverlay.BoxElement != nullptr) gOverlay.BoxElement->Raise();
}
void BoxToBack() {
  if (gOverlay.BoxElement != nullptr) gOverlay.BoxElement->Lower();
}
void HideDriver() {
  if (gOverlay.Driver != nullptr) gOverlay.Driver->Hide(gOverlay.Driver);
}

void InstallHooks() {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = gSetupGraphicsOutput;
  gOverlay.Hooks = {HookQueryMode, HookSetMode, BltIntoOverlay, gop != nullptr ? gop->Mode : nullptr};
  if (gSetupPointer != nullptr) gOverlay.Altered = *gSetupPointer;
  gOverlay.Altered.GetPosition = OverlayGetPosition;
  gOverlay.Altered.GetButtonState = OverlayGetButtonState;
  POINTER_DRIVER_PROTOCOL *driver = gOverlay.Driver;
  driver->SetPointerInterface(driver, &gOverlay.Altered);
  driver->SetOutputHooks(driver, &gOverlay.Hooks, 1);
  driver->Start(driver);
}

bool MakeBox() {
  CElement *pageLayer = CDesktop::Instance().GetElement();
  if (pageLayer == nullptr) return false;
  auto *box = new (std::nothrow) COverlayBox(pageLayer);
  if (box == nullptr) return false;
  gOverlay.Box = box;
  gOverlay.BoxElement = box->GetElement();
  box->Release();  // the page layer holds the box through its element
  if (CMouseCursor *cursor = CDesktop::Instance().cursor) {
    if (CElement *cursorElement = cursor->GetElement()) cursorElement->Raise();
  }
  return gOverlay.BoxElement != nullptr;
}

}  // namespace

// --- COverlayBox ---------------------------------------------------------------------------------

COverlayBox::COverlayBox(CElement *parent) : CControl(parent) {
  marginX = 0;
  marginY = 0;
  shadowInset = 0;
  cornerRadius = 0;
  fillColour = kFrameFill;
  borderColour = kFrameFill;
  CElement *main = GetElement();
  main->SetFocusable(true);
  picture_ = new CElement(main);
  picture_->SetFocusable(true);
  picture_->SetFillColour(kPictureFill);
  picture_->SetFill(true);
}

void COverlayBox::OnXChanged() {
  picture_->SetX(content_->GetX() + kFrameEdge);
}

void COverlayBox::OnYChanged() {
  picture_->SetY(content_->GetY() + band);
}

void COverlayBox::OnWidthChanged() {
  content_->SetWidth(GetElement()->GetWidth() - 2 * marginX);
  picture_->SetWidth(content_->GetWidth() - 2 * kFrameEdge);
}

void COverlayBox::OnHeightChanged() {
  content_->SetHeight(GetElement()->GetHeight() - 2 * marginY);
  picture_->SetHeight(content_->GetHeight() - band - kFrameEdge);
}

void COverlayBox::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  CControl::OnPointerHover(x, y, flags, hit);
  pointerOnFrame = hit == GetElement() || hit == content_;
}

void COverlayBox::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  CControl::OnPointerLeave(x, y, flags, hit);
  pointerOnFrame = false;
}

void COverlayBox::OnPointerDown(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  dragging = pointerOnFrame;
  dragEnabled = dragging;
  CControl::OnPointerDown(x, y, flags, hit);
  pressed = true;
}

void COverlayBox::OnPointerUp(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  CControl::OnPointerUp(x, y, flags, hit);
  pressed = false;
  CElement *main = GetElement();
  const INT32 maxX = static_cast<INT32>(gScreenWidth) - main->GetWidth();
  const INT32 maxY = static_cast<INT32>(gScreenHeight) - main->GetHeight();
  INT32 boxX = main->GetX() > maxX ? maxX : main->GetX();
  INT32 boxY = main->GetY() > maxY ? maxY : main->GetY();
  if (boxX < 0) boxX = 0;
  if (boxY < 0) boxY = 0;
  if (boxX != main->GetX()) main->SetX(boxX);
  if (boxY != main->GetY()) main->SetY(boxY);
  if (gOverlay.Driver != nullptr && gOverlay.Box == this) {
    gOverlay.Driver->SetPosition(gOverlay.Driver, 0, content_->GetAbsoluteY() + band,
                                 content_->GetAbsoluteX() + kFrameEdge);
  }
  pointerOnFrame = false;
  dragging = false;
  dragEnabled = false;
}

// --- The integration -----------------------------------------------------------------------------

const OVERLAY_STATE &OverlayState() {
  return gOverlay;
}

EFI_STATUS EnsureOverlayHooks() {
  if (!gHooksInstalled) {
    VOID *interface = nullptr;
    const EFI_STATUS status =
        gBS->LocateProtocol(const_cast<EFI_GUID *>(&gPointerDriverProtocolGuid), nullptr, &interface);
    if (EFI_ERROR(status) || interface == nullptr) return EFI_ERROR(status) ? status : EFI_NOT_FOUND;
    gOverlay.Driver = static_cast<POINTER_DRIVER_PROTOCOL *>(interface);
    InstallHooks();
    gHooksInstalled = true;
  }
  if (gOverlay.Driver == nullptr) return EFI_NOT_FOUND;
  if (gOverlay.Box == nullptr && !MakeBox()) {
    gOverlay.Box = nullptr;
    gOverlay.BoxElement = nullptr;
  }
  if (gOverlay.Box != nullptr && gOverlay.BoxElement != nullptr) return EFI_SUCCESS;
  POINTER_DRIVER_PROTOCOL *driver = gOverlay.Driver;
  driver->Hide(driver);
  driver->Stop(driver);
  driver->SetOutputHooks(driver, nullptr, 0);
  gOverlay.Driver = nullptr;
  return EFI_NOT_FOUND;
}

void ShowOverlay() {
  if (gOverlay.Box == nullptr || gOverlay.BoxElement == nullptr || gOverlay.Driver == nullptr) return;
  gOverlay.Driver->Show(gOverlay.Driver);
  gOverlay.BoxElement->SetVisible(true);
  UpdateOverlayBox(gOverlay.Box, true, nullptr, 0);
}

void ToggleInputPanel() {
  if (EFI_ERROR(EnsureOverlayHooks())) return;
  if (DriverShown()) {
    HideDriver();
    BoxToBack();
    gOverlay.Pinned = FALSE;
  } else {
    ShowOverlay();
    BoxToFront();
    gOverlay.Pinned = TRUE;
  }
}

void ShowInputPanel(UINT8 mode) {
  if (EFI_ERROR(EnsureOverlayHooks())) return;
  SetInputMode(mode == kInputPanelDecimal ? kOverlayModeDecimal : kOverlayModeFull);
  if (gOverlay.Pinned) {
    BoxToFront();
    gOverlay.ShownForEdit = FALSE;
    return;
  }
  if (!DriverShown()) {
    ShowOverlay();
    BoxToFront();
  }
  gOverlay.ShownForEdit = TRUE;
}

void HideInputPanel() {
  if (gOverlay.Driver == nullptr) return;
  if (gOverlay.ShownForEdit) {
    HideDriver();
    BoxToBack();
    gOverlay.ShownForEdit = FALSE;
  }
  SetInputMode(kOverlayModeNone);
}

BOOLEAN InputPanelHoldsPointer() {
  return gOverlay.Box != nullptr && gOverlay.Box->pressed;
}

BOOLEAN PointerOverOverlay(UINT32 x, UINT32 y) {
  POINTER_DRIVER_PROTOCOL *driver = gOverlay.Driver;
  if (driver == nullptr) return FALSE;
  if (DriverShown() && StrictlyInside(ReadOverlayRect(), x, y) && !BoxDragged()) {
    driver->SetPointerInterface(driver, &gOverlay.Altered);
    return TRUE;
  }
  driver->SetPointerInterface(driver, nullptr);
  return FALSE;
}

void UpdateOverlayBox(COverlayBox *box, bool fetch, const void *pixels, UINTN size) {
  if (box == nullptr || gOverlay.Driver == nullptr) return;
  const OverlayRect rect = ReadOverlayRect();
  if (rect.Height != 0) box->band = static_cast<INT32>(rect.Height / 5);
  CElement *main = box->GetElement();
  const INT32 x = rect.X - box->marginX - COverlayBox::kFrameEdge;
  const INT32 y = rect.Y - box->marginY - box->band;
  const auto width = static_cast<INT32>(rect.Width) + 2 * box->marginX + 2 * COverlayBox::kFrameEdge;
  const auto height = box->band + 2 * box->marginY + static_cast<INT32>(rect.Height) + COverlayBox::kFrameEdge;
  if (main->GetX() != x) main->SetX(x);
  if (main->GetY() != y) main->SetY(y);
  if (main->GetWidth() != width) main->SetWidth(width);
  if (main->GetHeight() != height) main->SetHeight(height);
  if (fetch) {
    if (rect.Width == 0 || rect.Height == 0) return;
    UINT32 *fetched = NewPicture(rect.Width, rect.Height);
    if (fetched == nullptr) return;  // the previous picture stays
    gOverlay.Driver->GetImage(gOverlay.Driver, fetched);
    AdoptPicture(fetched, rect.Width, rect.Height);
    return;
  }
  if (pixels == nullptr || size < static_cast<UINTN>(rect.Width) * rect.Height * sizeof(UINT32)) return;
  UINT32 *copy = NewPicture(rect.Width, rect.Height);
  if (copy == nullptr) return;
  std::memcpy(copy, pixels, static_cast<UINTN>(rect.Width) * rect.Height * sizeof(UINT32));
  AdoptPicture(copy, rect.Width, rect.Height);
}

EFI_STATUS EFIAPI BltIntoOverlay(EFI_GRAPHICS_OUTPUT_PROTOCOL *, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer,
                                 EFI_GRAPHICS_OUTPUT_BLT_OPERATION Operation, UINTN SourceX, UINTN SourceY,
                                 UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta) {
  if (gOverlay.Box == nullptr || gOverlay.Box->GetInnerElement() == nullptr || gOverlay.BoxElement == nullptr) {
    return EFI_NOT_FOUND;
  }
  const OverlayRect rect = ReadOverlayRect();
  switch (Operation) {
    case EfiBltVideoToBltBuffer:
      return CopyFromPicture(Buffer, SourceX, SourceY, DestinationX, DestinationY, Width, Height, Delta, rect);
    case EfiBltBufferToVideo:
      return CopyIntoPicture(Buffer, SourceX, SourceY, DestinationX, DestinationY, Width, Height, Delta, rect);
    default:
      return EFI_SUCCESS;
  }
}

bool IsInputOverlayEnabled() {
  if (gOverlay.Driver != nullptr) return true;
  if (gHooksInstalled) return false;  // found once and given up on
  VOID *interface = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID *>(&gPointerDriverProtocolGuid), nullptr, &interface)) &&
         interface != nullptr;
}

void BringInputOverlayToFront() {
  if (DriverShown()) BoxToFront();
}

void ReleasePointerOverlay() {
  if (POINTER_DRIVER_PROTOCOL *driver = gOverlay.Driver) {
    driver->Hide(driver);
    driver->Stop(driver);
    driver->SetOutputHooks(driver, nullptr, 0);
    driver->SetPointerInterface(driver, nullptr);
  }
  FreePicture();
  // The desktop takes the box down with the page layer.
  gOverlay = {};
  gHooksInstalled = false;
}
