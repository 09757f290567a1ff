// The F12 screenshot: the screen as it was when the key was pressed goes, as a 32-bit BMP named from
// the clock, to the root of a USB drive the user picks in a small chooser. The screenshot scans the
// volumes into a list of its own, so an update or profile page that is open meanwhile keeps its
// list, and that list is released on every way out of the chooser.
#pragma once

#include "uefi/base.h"
#include "uefi/file_system.h"

struct ITEM_NODE;
struct ITEM_DESCRIPTOR;

// The BMP header the screenshot is written with (little-endian, rows bottom-up).
struct __attribute__((packed)) SCREENSHOT_BMP_HEADER {
  CHAR8 Magic[2];
  UINT32 FileSize;
  UINT16 Reserved1;
  UINT16 Reserved2;
  UINT32 PixelOffset;
  UINT32 InfoSize;
  INT32 Width;
  INT32 Height;
  UINT16 Planes;
  UINT16 BitsPerPixel;
  UINT32 Compression;
  UINT32 ImageSize;
  INT32 HorizontalResolution;
  INT32 VerticalResolution;
  UINT32 ColoursUsed;
  UINT32 ImportantColours;
};
static_assert(sizeof(SCREENSHOT_BMP_HEADER) == 54);
static_assert(offsetof(SCREENSHOT_BMP_HEADER, PixelOffset) == 10 && offsetof(SCREENSHOT_BMP_HEADER, Width) == 18);
static_assert(offsetof(SCREENSHOT_BMP_HEADER, BitsPerPixel) == 28 && offsetof(SCREENSHOT_BMP_HEADER, ImageSize) == 34);

// The F12 row of the hot-key table. Nothing happens while its own failure message is up or the
// chooser is already the screen.
void TakeScreenshot();

// The chooser pop-up: its tree, the list box's value handler (-1 asks for the labels, -2 is ESC,
// n >= 0 writes the capture to the n-th USB drive), its root's key handler, Cancel, and Close, which
// sends it behind the screen and leaves the tree to the next F12.
ITEM_NODE *BuildUsbDriveChooser();
void OnUsbDriveChosen(ITEM_DESCRIPTOR *item, void *event);
void OnUsbDriveChooserKey(ITEM_DESCRIPTOR *item, void *event);
void CancelUsbDriveChooser(ITEM_DESCRIPTOR *item = nullptr, void *event = nullptr);
void CloseUsbDriveChooser();

// Writes pixelCount pixels of a screen of width x height (rows top-down, 4 bytes each, packed) as a
// BMP at the file's start. EFI_INVALID_PARAMETER when the pixels are not whole rows of the screen,
// EFI_OUT_OF_RESOURCES, EFI_UNSUPPORTED when nothing could be written.
EFI_STATUS WriteBmpFile(EFI_FILE_PROTOCOL *file, const VOID *pixels, UINTN pixelCount, UINT32 width, UINT32 height);
// The same with the screen's size.
EFI_STATUS WriteScreenshotBmp(EFI_FILE_PROTOCOL *file, const VOID *pixels, UINTN pixelCount);

// The chooser's tree (NULL before the first F12) and the capture (its bytes; NULL when none).
ITEM_NODE *UsbDriveChooserRoot();
const UINT8 *ScreenshotCapture(UINTN *size);
// The screenshot's own volume list; empty whenever no chooser is waiting for an answer.
struct FILE_SYSTEM_LIST;
const FILE_SYSTEM_LIST *ScreenshotVolumes();
// Releases the capture, the chooser and the screenshot's volume list (end of a setup run, tests).
void ReleaseScreenshotState();
