// The painting half of the element: dirty areas, surfaces and their culling, the update of a
// subtree into its surfaces, and the composition of surfaces onto the screen, turned or not. The
// tree, geometry, events and focus search are in element.cpp.
#include <utility>

#include "gfx/color_filter.h"
#include "gfx/paint.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/view.h"

namespace {

// Beyond any screen and any element: the rectangle of "no limit" inside a turned frame.
constexpr float kUnbounded = 1 << 24;

}  // namespace

void CElement::AddDirtySelf() {
  CCompositor::Instance().AddDirtyRect(this);
}

void CElement::AddDirtySubtree() {
  CCompositor &compositor = CCompositor::Instance();
  if (compositor.Root() == nullptr || !visible_) return;
  // One rectangle over everything the visible subtree can paint.
  compositor.AddDirtyArea(TurnedByAncestors(LocalSubtreeArea()));
}

void CElement::MarkDirty() {
  dirty_ = true;
  CCompositor::Instance().Invalidate(this);
}

void CElement::ContentChanged() {
  NotifyListeners(kElementContentChanged);
  dirty_ = true;
}

void CElement::FreeSurface() {
  if (surface_ == nullptr) return;
  DestroyElementSurface(std::exchange(surface_, nullptr));
  dirty_ = true;
}

void CElement::DropSurfaces() {
  FreeSurface();
  for (CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) child->DropSurfaces();
}

bool CElement::CullIfHidden() {
  return CullIfHidden(true);
}

// A turned element, or one under a turned ancestor, is judged by where it paints: a needle whose
// unturned rectangle lies past the edge may still reach into the screen. Edges equal to the
// screen's width or height still count as on the screen.
bool CElement::CullIfHidden(bool turned) {
  bool hidden = !visible_ || covered_;
  if (!hidden) {
    const gfx::Rect area = turned || rotation_ != 0 ? GetPaintBounds() : GetBounds();
    hidden = area.right < 0 || area.bottom < 0;
    if (CElement *root = CCompositor::Instance().Root(); !hidden && root != nullptr) {
      hidden = area.left > static_cast<float>(root->width_) || area.top > static_cast<float>(root->height_);
    }
  }
  if (hidden) DropSurfaces();
  return hidden;
}

// A surface only for a real size; a failed allocation leaves the element as it was, still dirty,
// so it renders once memory is back.
bool CElement::EnsureSurface() {
  if (surface_ != nullptr) return true;
  surface_ = CreateElementSurface(width_, height_);
  if (surface_ == nullptr) return false;
  surface_->bitmap.SetOpaque(opaqueSurface_);
  return true;
}

void *CElement::GetPixels() {
  hasContent_ = true;
  return EnsureSurface() ? surface_->bitmap.Pixels() : nullptr;
}

void CElement::Update() {
  bool turned = false;
  for (const CElement *e = parent_; e != nullptr; e = e->parent_) turned = turned || e->rotation_ != 0;
  UpdateSubtree(turned);
}

void CElement::UpdateSubtree(bool turnedAbove) {
  if (CullIfHidden(turnedAbove)) return;
  Ref<CElement> hold = Ref<CElement>::Share(this);
  const bool hadSurface = surface_ != nullptr;
  if (dirty_ && hasContent_ && EnsureSurface()) {
    gfx::Canvas &canvas = surface_->canvas;
    // A surface made just now is transparent already: erasing it again would cost a pass over every
    // pixel of every surface at a tree's first render.
    if (!keepSurfaceContents_ && hadSurface) surface_->bitmap.Erase(gfx::kTransparent);
    canvas.Save();
    if (scale_ != 1.0f) canvas.Scale(scale_, scale_);
    if (fillColour_ != 0) {
      gfx::Paint paint;
      paint.SetColor(fillColour_);
      canvas.DrawPaint(paint);
    }
    if (showImage_ && image_ != nullptr && !image_->IsEmpty()) {
      canvas.DrawBitmapRect(*image_, nullptr,
                            gfx::Rect::FromXYWH(0, 0, static_cast<float>(width_), static_cast<float>(height_)));
    }
    repaintLimited_ = false;
    if (Ref<CView> view = Ref<CView>::Share(ownerView_)) view->Paint(canvas);
    canvas.Restore();
    AddPaintedArea(hadSurface && !turnedAbove);
    NoteOpaqueOverScreen();
    dirty_ = false;
    StaleCachesUpward(this);
  }
  const bool turned = turnedAbove || rotation_ != 0;
  for (CElement *child = firstChild_; child != nullptr;) {
    CElement *next = child->nextSibling_;
    child->UpdateSubtree(turned);
    child = next;
  }
}

// Only a surface of the screen's size and place is looked at; a transparent one usually ends the
// look at its first pixel, an opaque one costs one pass over its pixels per render.
void CElement::NoteOpaqueOverScreen() {
  opaqueOverScreen_ = false;
  CElement *root = CCompositor::Instance().Root();
  if (surface_ == nullptr || root == nullptr || absoluteX_ != 0 || absoluteY_ != 0 || width_ < root->width_ ||
      height_ < root->height_) {
    return;
  }
  const gfx::Bitmap &bitmap = surface_->bitmap;
  if (!bitmap.IsOpaque()) {
    for (int32_t y = 0; y < root->height_; ++y) {
      const gfx::Pixel *row = bitmap.Row(y);
      for (int32_t x = 0; x < root->width_; ++x) {
        if ((row[x] >> 24) != 0xFF) return;
      }
    }
  }
  opaqueOverScreen_ = true;
}

// Composed unchanged: visible, not turned, scaled or recoloured, at full alpha, and over the whole
// screen where it stands now (a page that slid away since its render no longer covers). Children are
// looked at only while they are screen-sized themselves, so the walk stays on a few wrappers.
bool CElement::CoversScreen() const {
  const CElement *root = CCompositor::Instance().Root();
  if (root == nullptr || !visible_ || rotation_ != 0 || useColourMatrix_ || alpha_ != 0xFF || blurBackground_ ||
      cacheAsBitmap_) {
    return false;
  }
  if (absoluteX_ > 0 || absoluteY_ > 0 || absoluteX_ + width_ < root->width_ || absoluteY_ + height_ < root->height_) {
    return false;
  }
  if (opaqueOverScreen_ && surface_ != nullptr && absoluteX_ == 0 && absoluteY_ == 0) return true;
  for (const CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) {
    if (child->CoversScreen()) return true;
  }
  return false;
}

// A limit from the view stands only where everything else on the surface is what the screen shows
// already: the same surface as before, unturned, unscaled, no glow, and no fill or picture under the
// view's paint (either may have changed with it).
void CElement::AddPaintedArea(bool sameSurfaceUnturned) {
  const bool limited = std::exchange(repaintLimited_, false);
  const bool plain = rotation_ == 0 && scale_ == 1.0f && !glowOn_ && fillColour_ == 0 && !showImage_;
  if (!limited || !sameSurfaceUnturned || !plain) {
    AddDirtySelf();
    return;
  }
  gfx::Rect area = repaintLimit_;
  area.Offset(static_cast<float>(absoluteX_), static_cast<float>(absoluteY_));
  if (area.Intersect(GetBounds())) CCompositor::Instance().AddDirtyArea(area);
}

void CElement::ComposeSurface(gfx::Canvas &canvas, const gfx::Bitmap &bitmap, int32_t count, const gfx::Rect *rects,
                              const gfx::Rect &bounds, INT32 dx, INT32 dy, UINT32 alpha) {
  gfx::Paint paint;
  paint.SetAlpha(alpha);
  if (useColourMatrix_) paint.SetColorFilter(gfx::ColorMatrixFilter::Make(colourMatrix_));
  for (int32_t i = 0; i < count; ++i) {
    gfx::Rect part = rects[i];
    if (!(part.Width() > 0) || !part.Intersect(bounds)) continue;
    const gfx::IRect source = {
        static_cast<int32_t>(part.left) - absoluteX_, static_cast<int32_t>(part.top) - absoluteY_,
        static_cast<int32_t>(part.right) - absoluteX_, static_cast<int32_t>(part.bottom) - absoluteY_};
    part.Offset(static_cast<float>(-dx), static_cast<float>(-dy));
    canvas.DrawBitmapRect(bitmap, &source, part, &paint);
  }
}

bool CElement::RenderCache() {
  cachedBitmap_.Reset();
  if (!cachedBitmap_.Allocate(width_, height_)) return false;
  gfx::Canvas cacheCanvas(&cachedBitmap_);
  if (surface_ != nullptr) cacheCanvas.DrawBitmap(surface_->bitmap, 0, 0);
  gfx::Rect whole = GetBounds();
  for (CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) {
    gfx::Rect one = whole;
    child->Compose(cacheCanvas, 1, &one, whole, absoluteX_, absoluteY_);
  }
  cacheValid_ = true;
  return true;
}

void CElement::Compose(gfx::Canvas &canvas, int32_t count, gfx::Rect *rects, const gfx::Rect &clip, INT32 dx,
                       INT32 dy) {
  if (!visible_ || covered_) return;
  CCompositor &compositor = CCompositor::Instance();
  if (blurBackground_ && compositor.Root() != nullptr && count > 0) {
    CElement *root = compositor.Root();
    BoxBlur(compositor.BackBuffer(), 10, root->width_, root->height_);
    // The blur changed the whole back buffer: all of it goes to the screen. The other entries are
    // emptied rather than dropped, so that no area is blended twice by what is composed after this.
    rects[0] = compositor.ScreenRect();
    for (int32_t i = 1; i < count; ++i) rects[i] = {};
  }
  gfx::Rect bounds = GetBounds();
  if (rotation_ != 0) {
    ComposeTurned(canvas, count, rects, clip, dx, dy);
    return;
  }
  if (!bounds.Intersect(clip)) return;

  canvas.Save();
  if (clipChildren_) {
    gfx::Rect shifted = bounds;
    shifted.Offset(static_cast<float>(-dx), static_cast<float>(-dy));
    canvas.ClipRect(shifted);
  }
  ComposeLayers(canvas, count, rects, bounds, clip, dx, dy);
  canvas.Restore();
}

// The element's own picture (its surface, or its cached subtree), then its children.
void CElement::ComposeLayers(gfx::Canvas &canvas, int32_t count, gfx::Rect *rects, const gfx::Rect &bounds,
                             const gfx::Rect &clip, INT32 dx, INT32 dy) {
  const UINT32 alpha = GetEffectiveAlpha();
  if (cacheAsBitmap_) {
    if (cacheValid_ || RenderCache()) ComposeSurface(canvas, cachedBitmap_, count, rects, bounds, dx, dy, alpha);
    return;
  }
  if (surface_ != nullptr) ComposeSurface(canvas, surface_->bitmap, count, rects, bounds, dx, dy, alpha);
  for (CElement *child = firstChild_; child != nullptr; child = child->nextSibling_) {
    child->Compose(canvas, count, rects, clip, dx, dy);
  }
}

// Under a turn, a rectangle of the screen is no rectangle of the surface: each dirty rectangle that
// meets the turned subtree clips the canvas on the screen, and the subtree is drawn whole and turned
// inside it. A partial repaint then gives the pixels a full one gives, and nothing outside the
// rectangles is blended again. The clip of clip-children is the unturned bounds, taken before the turn.
void CElement::ComposeTurned(gfx::Canvas &canvas, int32_t count, const gfx::Rect *rects, const gfx::Rect &clip,
                             INT32 dx, INT32 dy) {
  gfx::Rect reach = LocalSubtreeArea();
  if (!reach.Intersect(clip)) return;
  gfx::Rect bounds = GetBounds();
  const bool clipped = bounds.Intersect(clip);
  if (clipChildren_ && !clipped) return;
  // Inside the turned frame every part of the subtree is drawn; the screen clip bounds the work.
  const gfx::Rect everything = {-kUnbounded, -kUnbounded, kUnbounded, kUnbounded};
  for (int32_t i = 0; i < count; ++i) {
    gfx::Rect part = rects[i];
    if (!(part.Width() > 0) || !part.Intersect(reach)) continue;
    part.Offset(static_cast<float>(-dx), static_cast<float>(-dy));
    canvas.Save();
    canvas.ClipRect(part);
    if (clipChildren_) {
      gfx::Rect shifted = bounds;
      shifted.Offset(static_cast<float>(-dx), static_cast<float>(-dy));
      canvas.ClipRect(shifted);
    }
    canvas.Rotate(static_cast<float>(rotation_), static_cast<float>(absoluteX_ + pivotX_ - dx),
                  static_cast<float>(absoluteY_ + pivotY_ - dy));
    gfx::Rect whole = everything;
    ComposeLayers(canvas, 1, &whole, GetBounds(), everything, dx, dy);
    canvas.Restore();
  }
}
