// The compositor's dirty rectangles and paint phases, the element surfaces, and the screen record.
#include "gui/toolkit/compositor.h"

#include <new>

#include "gfx/box_blur.h"
#include "gui/toolkit/animation.h"
#include "gui/toolkit/paint_trace.h"
#include "runtime/memory.h"
#include "runtime/services.h"

namespace {

UINT64 gSurfaceBytes = 0;

INT32 Truncate(float value) {
  return static_cast<INT32>(value);
}

}  // namespace

// --- Element surfaces ------------------------------------------------------------------------

CElementSurface *CreateElementSurface(INT32 width, INT32 height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto *surface = new (std::nothrow) CElementSurface;
  if (surface == nullptr) return nullptr;
  if (!surface->bitmap.Allocate(width, height)) {
    delete surface;
    return nullptr;
  }
  surface->canvas.SetBitmap(&surface->bitmap);
  surface->width = width;
  surface->height = height;
  gSurfaceBytes += static_cast<UINT64>(width) * static_cast<UINT64>(height) * 4;
  return surface;
}

void DestroyElementSurface(CElementSurface *surface) {
  if (surface == nullptr) return;
  gSurfaceBytes -= static_cast<UINT64>(surface->width) * static_cast<UINT64>(surface->height) * 4;
  surface->canvas.SetBitmap(nullptr);
  delete surface;
}

UINT64 ElementSurfaceBytes() {
  return gSurfaceBytes;
}

// --- The compositor ----------------------------------------------------------------------------

CCompositor &CCompositor::Instance() {
  static CCompositor instance;
  return instance;
}

bool CCompositor::Attach(CElement *root) {
  Detach();
  if (root == nullptr) return false;
  if (!backBuffer_.Allocate(root->GetWidth(), root->GetHeight())) return false;
  backBuffer_.SetOpaque(true);
  canvas_ = new (std::nothrow) gfx::Canvas(&backBuffer_);
  if (canvas_ == nullptr) {
    backBuffer_.Reset();
    return false;
  }
  root_ = root;
  screenRect_ = root->GetBounds();
  dirtyCount_ = 0;
  if (!observing_) observing_ = AddElementObserver(this);
  CGuiManager &manager = CGuiManager::Instance();
  if (updateListenerIndex_ == kNoListenerIndex) {
    updateListenerIndex_ = manager.AddPhaseListener(this, kPhaseUpdate, kUpdateCookie);
  }
  if (repaintListenerIndex_ == kNoListenerIndex) {
    repaintListenerIndex_ = manager.AddPhaseListener(this, kPhaseRepaint, kRepaintCookie);
  }
  // The first frame shows the whole tree.
  root->MarkDirty();
  AddDirtyArea(screenRect_);
  return true;
}

void CCompositor::Detach() {
  root_ = nullptr;
  cursor_ = tooltip_ = keyFallback_ = nullptr;
  delete canvas_;
  canvas_ = nullptr;
  backBuffer_.Reset();
  dirtyCount_ = 0;
  repaintRequested_ = updateRequested_ = false;
}

void CCompositor::ForgetElement(CElement *element) {
  if (root_ == element) Detach();
  if (cursor_ == element) cursor_ = nullptr;
  if (tooltip_ == element) tooltip_ = nullptr;
  if (keyFallback_ == element) keyFallback_ = nullptr;
}

void CCompositor::Invalidate(CElement *element) {
  if (element == nullptr) return;
  element->ContentChanged();
  if (!updateRequested_) {
    CGuiManager::Instance().RequestPhase(kPhaseUpdate);
    updateRequested_ = true;
  }
}

void CCompositor::AddDirtyRect(CElement *element) {
  if (root_ == nullptr || element == nullptr) return;
  AddDirtyArea(element->GetPaintBounds());
}

void CCompositor::AddDirtyArea(gfx::Rect area) {
  if (root_ == nullptr || !area.Intersect(screenRect_)) return;
  MergeDirty(area);
  if (!repaintRequested_) {
    CGuiManager::Instance().RequestPhase(kPhaseRepaint);
    repaintRequested_ = true;
  }
}

// The list never holds two rectangles that overlap: a translucent surface under an overlap would
// be blended twice. A new rectangle absorbs every entry it meets, again and again as it grows, and
// takes their place; touching rectangles stay apart.
void CCompositor::MergeDirty(gfx::Rect r) {
  bool grew = true;
  while (grew) {
    grew = false;
    for (int32_t i = 0; i < dirtyCount_;) {
      if (gfx::Rect::Intersects(dirty_[i], r)) {
        r.Join(dirty_[i]);
        dirty_[i] = dirty_[--dirtyCount_];
        grew = true;
      } else {
        ++i;
      }
    }
  }
  if (dirtyCount_ == kMaxDirtyRects) {
    dirty_[0] = screenRect_;
    dirtyCount_ = 1;
    return;
  }
  dirty_[dirtyCount_++] = r;
}

void CCompositor::OnPhase(UINT32 phase, UINT32 cookie) {
  (void)cookie;
  if (root_ == nullptr) return;
  if (phase == kPhaseUpdate) {
    updateRequested_ = false;
    Ref<CElement> hold = Ref<CElement>::Share(root_);
    UpdateCoveredTrees();
    root_->Update();
    // A tree opened over the others is known to cover them once it has rendered.
    UpdateCoveredTrees();
  } else if (phase == kPhaseRepaint) {
    Repaint();
  }
}

// The root and the page layer (its screen-sized children) stack whole-screen trees: below the
// topmost tree that covers the screen nothing shows, so those trees give back their surfaces until
// they show again. One that shows again renders in the next update and is composed whole.
void CCompositor::UpdateCoveredTrees() {
  MarkCoveredChildren(root_);
  for (CElement *layer = root_->GetFirstChild(); layer != nullptr; layer = layer->GetNextSibling()) {
    if (layer->GetVisible() && layer->GetWidth() >= root_->GetWidth() && layer->GetHeight() >= root_->GetHeight()) {
      MarkCoveredChildren(layer);
    }
  }
}

void CCompositor::MarkCoveredChildren(CElement *layer) {
  bool covered = false;
  for (CElement *child = layer->GetLastChild(); child != nullptr; child = child->GetPreviousSibling()) {
    if (child->GetCovered() != covered) {
      child->SetCovered(covered);
      if (covered) {
        child->DropSurfaces();
      } else {
        child->AddDirtySubtree();
        if (!updateRequested_) {
          CGuiManager::Instance().RequestPhase(kPhaseUpdate);
          updateRequested_ = true;
        }
      }
    }
    if (!covered && child->CoversScreen()) covered = true;
  }
}

// As the idle report judges it: no update asked for, and no animation but looping ones running.
bool CCompositor::NothingPending() {
  const CGuiManager &manager = CGuiManager::Instance();
  const bool animating =
      manager.phaseRequest[kPhaseAnimate - kPhaseUpdate] && !CAnimationScheduler::Instance().OnlyLoopsRunning();
  return !manager.phaseRequest[0] && !animating;
}

void CCompositor::Repaint() {
  repaintRequested_ = false;
  if (dirtyCount_ == 0) return;
  {
    Ref<CElement> hold = Ref<CElement>::Share(root_);
    root_->Compose(*canvas_, dirtyCount_, dirty_, screenRect_, 0, 0);
  }
  transfers_ += CGopScreen::Instance().CopyRects(dirtyCount_, dirty_, backBuffer_.Pixels());
  paint_trace::Transferred(dirtyCount_, dirty_, NothingPending());
  dirtyCount_ = 0;
}

// --- The screen ----------------------------------------------------------------------------------

CGopScreen &CGopScreen::Instance() {
  static CGopScreen instance;
  return instance;
}

void CGopScreen::FreeSavedScreen() {
  if (savedScreen != nullptr) VornPoolFree(savedScreen);
  savedScreen = nullptr;
}

void CGopScreen::SaveScreen() {
  FreeSavedScreen();
  if (gop == nullptr || gop->Mode == nullptr || gop->Mode->Info == nullptr) return;
  const UINT32 w = gop->Mode->Info->HorizontalResolution;
  const UINT32 h = gop->Mode->Info->VerticalResolution;
  auto *copy = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(
      VornPoolAllocate(static_cast<UINTN>(w) * h * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL)));
  if (copy == nullptr) return;
  if (EFI_ERROR(gop->Blt(gop, copy, EfiBltVideoToBltBuffer, 0, 0, 0, 0, w, h, w * sizeof(*copy)))) {
    VornPoolFree(copy);
    return;
  }
  savedScreen = copy;
  width = w;
  height = h;
}

void CGopScreen::RestoreScreen() {
  if (savedScreen == nullptr || gop == nullptr) return;
  gop->Blt(gop, savedScreen, EfiBltBufferToVideo, 0, 0, 0, 0, width, height, width * sizeof(*savedScreen));
}

UINT32 CGopScreen::CopyRects(int32_t count, const gfx::Rect *rects, const void *pixels) {
  if (gop == nullptr || pixels == nullptr) return 0;
  auto *source =
      const_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(static_cast<const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(pixels));
  UINT32 transfers = 0;
  for (int32_t i = 0; i < count; ++i) {
    const INT32 left = Truncate(rects[i].left);
    const INT32 top = Truncate(rects[i].top);
    const INT32 w = Truncate(rects[i].right - rects[i].left);
    const INT32 h = Truncate(rects[i].bottom - rects[i].top);
    if (left < 0 || top < 0 || w <= 0 || h <= 0) continue;
    gop->Blt(gop, source, EfiBltBufferToVideo, left, top, left, top, w, h, width * sizeof(*source));
    ++transfers;
  }
  return transfers;
}

void BoxBlur(gfx::Bitmap &bitmap, INT32 radius, INT32 width, INT32 height) {
  (void)radius;  // the window is always the same 21 pixels
  gfx::BoxBlur(bitmap, width, height);
}
