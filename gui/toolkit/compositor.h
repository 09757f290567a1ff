// The compositor: the toolkit draws through gfx into one screen-sized back buffer and copies only
// the changed rectangles to the graphics output. It keeps the dirty rectangles (never two that
// overlap, so a translucent surface is blended once), runs the two paint phases over the element
// tree and copies the result. Also here: the element surface, the whole-screen save and restore
// around text-mode screens, and the bitmap cache behind the elements' pictures.
#pragma once

#include <cstdint>
#include <memory>

#include "gfx/bitmap.h"
#include "gfx/canvas.h"
#include "gfx/geometry.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "uefi/base.h"
#include "uefi/graphics_output.h"

// The image set of the GUI's pictures.
inline constexpr EFI_GUID gGuiImageSetGuid = EfiGuid("CC5840D2-D8EA-459E-BAF4-349AC710EBBE");
inline constexpr UINT16 kImageArrowCursor = 2560;
inline constexpr UINT16 kImageHandCursor = 2561;

// The off-screen canvas an element renders into: width x height zero-filled pixels.
struct CElementSurface {
  gfx::Bitmap bitmap;
  gfx::Canvas canvas;
  INT32 width = 0;
  INT32 height = 0;
};
// Null for a side <= 0 or when the pixels cannot be had. Counts the pixel bytes while it lives.
CElementSurface *CreateElementSurface(INT32 width, INT32 height);
void DestroyElementSurface(CElementSurface *surface);
// Bytes of pixels held by all element surfaces.
UINT64 ElementSurfaceBytes();

class CCompositor : public CPhaseListener, private CElementObserver {
 public:
  static constexpr int32_t kMaxDirtyRects = 40;
  static constexpr UINT32 kUpdateCookie = 0;
  static constexpr UINT32 kRepaintCookie = 1;

  static CCompositor &Instance();

  // Starts a session on a root (the desktop's screen-sized root): the screen rectangle, a back
  // buffer of the root's size attached to the canvas, and the two phase registrations (once). False
  // when the back buffer cannot be had.
  bool Attach(CElement *root);
  // Forgets the root and frees the back buffer.
  void Detach();

  // The element's content changed: listeners hear it, it is dirty, and phase 1 is requested.
  void Invalidate(CElement *element);
  // Adds the element's paint area.
  void AddDirtyRect(CElement *element);
  // Adds a screen area; nothing without a root or outside the screen.
  void AddDirtyArea(gfx::Rect area);
  void OnPhase(UINT32 phase, UINT32 cookie) override;

  CElement *Root() const { return root_; }
  CElement *CursorElement() const { return cursor_; }
  void SetCursorElement(CElement *element) { cursor_ = element; }
  CElement *TooltipElement() const { return tooltip_; }
  void SetTooltipElement(CElement *element) { tooltip_ = element; }
  CElement *KeyFallback() const { return keyFallback_; }
  void SetKeyFallback(CElement *element) { keyFallback_ = element; }
  gfx::Bitmap &BackBuffer() { return backBuffer_; }
  // Valid while a root is attached.
  gfx::Canvas &Canvas() { return *canvas_; }
  const gfx::Rect &ScreenRect() const { return screenRect_; }
  int32_t DirtyCount() const { return dirtyCount_; }
  const gfx::Rect &DirtyRectAt(int32_t i) const { return dirty_[i]; }
  // Block transfers made to the screen since the session started.
  UINT64 TransferCount() const { return transfers_; }

 private:
  CCompositor() = default;
  void ForgetElement(CElement *element) override;
  void MergeDirty(gfx::Rect r);
  void Repaint();
  void UpdateCoveredTrees();
  static bool NothingPending();
  void MarkCoveredChildren(CElement *layer);

  bool repaintRequested_ = false;
  bool updateRequested_ = false;
  UINT32 updateListenerIndex_ = kNoListenerIndex;
  UINT32 repaintListenerIndex_ = kNoListenerIndex;
  bool observing_ = false;
  CElement *root_ = nullptr;
  CElement *cursor_ = nullptr;
  CElement *tooltip_ = nullptr;
  CElement *keyFallback_ = nullptr;
  gfx::Bitmap backBuffer_;
  gfx::Canvas *canvas_ = nullptr;  // made with the back buffer, so a session leaves nothing behind
  int32_t dirtyCount_ = 0;
  gfx::Rect dirty_[kMaxDirtyRects] = {};
  gfx::Rect screenRect_ = {};
  UINT64 transfers_ = 0;
};

// The screen output over the graphics output protocol.
class CGopScreen {
 public:
  static CGopScreen &Instance();

  // Keeps a copy of the whole screen (replacing an earlier one); no copy when memory is short.
  void SaveScreen();
  // Puts the kept copy back; the copy stays.
  void RestoreScreen();
  // Copies each rectangle of the pixel buffer (screen width wide) to the same place on the screen.
  // Returns the number of block transfers made.
  UINT32 CopyRects(int32_t count, const gfx::Rect *rects, const void *pixels);
  void FreeSavedScreen();

  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = nullptr;
  UINT32 width = 0;
  UINT32 height = 0;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *savedScreen = nullptr;

 private:
  CGopScreen() = default;
};

// The 21-pixel box blur of a blurred background, in place; the result is opaque.
void BoxBlur(gfx::Bitmap &bitmap, INT32 radius, INT32 width, INT32 height);

// --- The bitmap cache: pictures decoded once and kept for the session. Each call returns a picture
// the cache owns, or the placeholder (possibly null) when loading fails.
const gfx::Bitmap *GetPlaceholderBitmap();
const gfx::Bitmap *GetBitmapByPath(const gfx::Bitmap *placeholder, const CHAR16 *path);
const gfx::Bitmap *GetBitmapByIdOrGuid(const gfx::Bitmap *placeholder, const EFI_GUID &guid, UINT16 id);
const gfx::Bitmap *PutBitmapFromMemory(const gfx::Bitmap *placeholder, const void *pixels, UINTN size, INT32 width,
                                       INT32 height, const EFI_GUID &key);
// Frees every cached picture (tests and the end of the driver's life).
void FreeBitmapCache();
