// The element: the node of the toolkit's retained drawing tree. An element holds its geometry,
// colours and flags, its children in paint order (the last on top), an off-screen surface that its
// own content is rendered into, optionally a picture, and the view that owns it. It interprets no
// input and draws no text: events and notifications go to its view, which also paints its content.
// The compositor drives the two paint phases over the tree: Update renders dirty elements into
// their surfaces, Compose puts the surfaces onto the back buffer inside the dirty rectangles.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "gfx/canvas.h"
#include "gfx/geometry.h"
#include "gui/toolkit/ref.h"
#include "uefi/base.h"

class CElement;
class CView;
class CLayoutManager;
struct CElementSurface;

// Events an element tells its listeners about. A listener hears an event when its mask shares a
// bit with the event's: so a listener for x changes (1) also hears raises (17) and relayouts (18).
inline constexpr UINT64 kElementXChanged = 1;
inline constexpr UINT64 kElementYChanged = 2;
inline constexpr UINT64 kElementWidthChanged = 4;
inline constexpr UINT64 kElementHeightChanged = 8;
inline constexpr UINT64 kElementContentChanged = 16;
inline constexpr UINT64 kElementRaised = 17;
inline constexpr UINT64 kElementRelaidOut = 18;

// Alignment values of the element's horizontal and vertical alignment.
inline constexpr INT32 kAlignStart = 0;
inline constexpr INT32 kAlignCenter = 1;
inline constexpr INT32 kAlignEnd = 2;
inline constexpr INT32 kAlignNone = 3;

// Blur styles of a text label's glow (glow style).
inline constexpr INT32 kGlowNormal = 0;
inline constexpr INT32 kGlowSolid = 1;
inline constexpr INT32 kGlowOuter = 2;
inline constexpr INT32 kGlowInner = 3;

// An object that hears an element's events: deferred-update nodes of the update queue. The
// element retains it while it is registered.
class CElementListener {
 public:
  virtual void Retain() = 0;
  virtual void Release() = 0;
  // The element had an event that the listener's mask covers.
  virtual void OnElementEvent() = 0;

 protected:
  virtual ~CElementListener() = default;
};

// Modules that keep plain pointers to elements they do not own (the pointer router, the focus
// chains, the compositor's key fallback, the timer service) forget an element here as it dies.
class CElementObserver {
 public:
  virtual void ForgetElement(CElement *element) = 0;

 protected:
  ~CElementObserver() = default;
};
// False when all kMaxElementObservers places are taken.
bool AddElementObserver(CElementObserver *observer);
void RemoveElementObserver(CElementObserver *observer);
inline constexpr int kMaxElementObservers = 16;

// The element that the current NOTIFY_FOCUS_IN or NOTIFY_SHOW_ITEM is about: set by a control's
// focus handler and by the senders of NOTIFY_SHOW_ITEM; a dying element clears it.
extern CElement *gFocusedControlElement;

class CElement : public CRefCounted {
 public:
  static constexpr int32_t kListenerStep = 100;

  // An element starts with one reference. With a parent it is appended there, and the parent holds
  // that one reference: the caller keeps a plain pointer. Without a parent the caller owns it.
  explicit CElement(CElement *parent = nullptr);
  // Creates an element under a parent; the parent owns it.
  static CElement *Create(CElement *parent) { return new CElement(parent); }

  // --- Position ---------------------------------------------------------------------------------
  INT32 GetAbsoluteX() const { return absoluteX_; }
  INT32 GetAbsoluteY() const { return absoluteY_; }
  INT32 RelativeX(const CElement *other) const { return other->absoluteX_ - absoluteX_; }
  INT32 RelativeY(const CElement *other) const { return other->absoluteY_ - absoluteY_; }
  // Own alpha times every ancestor's, / 255 at each step.
  UINT32 GetEffectiveAlpha() const;

  // --- Tree ---------------------------------------------------------------------------------------
  CElement *GetParent() const { return parent_; }
  // Stores the parent and takes the position reference from it (its child origin when it has one).
  void SetParent(CElement *parent);
  CView *GetOwnerView() const { return ownerView_; }
  // Binds the view to this element, which then holds the view's element reference. Null unbinds
  // without releasing.
  void SetOwnerView(CView *view);
  // Links the child last (on top) and takes a reference to it; returns it.
  CElement *AppendChild(CElement *child);
  // Tells the layout manager that a child was added.
  void NotifyChildAdded(CElement *child);
  // Unlinks the child, tells the layout manager and drops the parent's reference.
  void RemoveChild(CElement *child);
  void BringToFront(CElement *child);
  void SendToBack(CElement *child);
  // Moves this element to the top (bottom) of its siblings.
  void Raise();
  void Lower();
  CElement *GetNextSibling() const { return nextSibling_; }
  CElement *GetPreviousSibling() const { return previousSibling_; }
  CElement *GetFirstChild() const { return firstChild_; }
  CElement *GetLastChild() const { return lastChild_; }
  // Raw link setters, for layouts that reorder children; they keep no counts.
  void SetNextSibling(CElement *e) { nextSibling_ = e; }
  void SetPreviousSibling(CElement *e) { previousSibling_ = e; }
  void SetFirstChild(CElement *e) { firstChild_ = e; }
  void SetLastChild(CElement *e) { lastChild_ = e; }
  // This element or the first match, depth first.
  CElement *FindById(INT32 id);
  // True when `ancestor` is this element or lies above it.
  bool IsWithin(const CElement *ancestor) const;

  // --- Painting -------------------------------------------------------------------------------
  // Adds this element's area to the dirty rectangles.
  void AddDirtySelf();
  // Adds the area that this element and its visible subtree cover on the screen.
  void AddDirtySubtree();
  // Content must be rendered again.
  void MarkDirty();
  // Phase 1: renders dirty elements into their surfaces.
  void Update();
  // Phase 2: composes the tree's surfaces inside the rectangles.
  void Compose(gfx::Canvas &canvas, int32_t count, gfx::Rect *rects, const gfx::Rect &clip, INT32 dx, INT32 dy);
  // Listeners hear kElementContentChanged; dirty = 1.
  void ContentChanged();
  void InvalidateCache() { cacheValid_ = false; }
  bool IsDirty() const { return dirty_; }
  // Frees the surfaces of the whole subtree, which then render again when they show.
  void DropSurfaces();
  // True, after DropSurfaces, when the element is hidden or paints wholly off the screen.
  bool CullIfHidden();
  gfx::Rect GetBounds() const;
  // Bounds grown by glow, its own rotation and its ancestors': where the element can paint.
  gfx::Rect GetPaintBounds() const;
  CElementSurface *GetSurface() const { return surface_; }
  // Told by the view while it paints: only this part of the surface (element coordinates) can
  // differ from the last paint, so the update marks only that part dirty. It holds for one paint,
  // and only where the surface is the element's earlier one and nothing is drawn under the view.
  // Set by the compositor on a layer's tree that another tree above it hides completely: such a
  // tree is neither rendered, kept (its surfaces go) nor composed, though it stays visible, and
  // renders again once it shows. It takes pointer and focus as before.
  void SetCovered(bool covered) { covered_ = covered; }
  bool GetCovered() const { return covered_; }
  // True when this element, or a screen-sized descendant composed with it unchanged, paints every
  // pixel of the screen opaque (known from their last render).
  bool CoversScreen() const;
  void LimitRepaintTo(gfx::Rect local) {
    repaintLimit_ = local;
    repaintLimited_ = true;
  }
  // Has content = 1; creates the surface if needed. Null when the size is <= 0 or memory is short.
  void *GetPixels();
  // Half-open: absolute x <= x < absolute x + width, the same for y.
  bool Contains(INT32 x, INT32 y) const;
  bool IsOnScreen() const;

  // --- Listeners ----------------------------------------------------------------------------------
  void AddListener(CElementListener *listener, UINT64 mask);
  void RemoveListener(CElementListener *listener);
  void NotifyListeners(UINT64 mask);
  int32_t ListenerCount() const { return listenerCount_; }
  int32_t ListenerCapacity() const { return listenerCapacity_; }

  // --- Events to the view -------------------------------------------------------------------------
  // Pointer events take (x, y) relative to this element and the element under the pointer. Down,
  // up, up elsewhere, hover and leave go to the parent when there is no view.
  void PointerDown(INT32 x, INT32 y, UINT32 flags, CElement *hit);
  void PointerUp(INT32 x, INT32 y, UINT32 flags, CElement *hit);
  void Click(INT32 x, INT32 y, UINT32 flags, CElement *hit);
  void PointerUpElsewhere(INT32 x, INT32 y, UINT32 flags, CElement *hit);
  void RightDown(INT32 x, INT32 y, UINT32 flags, CElement *hit);
  void RightUp(INT32 x, INT32 y, UINT32 flags, CElement *hit);
  void ThirdButton(INT32 x, INT32 y, UINT32 flags, CElement *hit);
  void FurtherPointerEvent(int which, INT32 x, INT32 y, UINT32 flags, CElement *hit);
  void Drag(INT32 x, INT32 y, UINT32 flags, CElement *hit);
  void PointerHover(INT32 x, INT32 y, UINT32 flags, CElement *hit);
  void PointerLeave(INT32 x, INT32 y, UINT32 flags, CElement *hit);
  void TimerFired(UINT32 id);
  // The view's answer; false without a view.
  bool SendKey(UINT32 action);
  void SendFocus();
  void SendBlur();
  void SendNotify(UINT32 code, UINTN argument = 0);
  // To the nearest ancestor that has a view.
  void NotifyOwningControl(UINT32 code, UINTN argument = 0);
  // To this element's view, then to every element below it.
  void Broadcast(UINT32 code, UINTN argument = 0);
  UINTN ViewQueryA(UINTN argument);
  void ViewCommandA(UINTN argument);
  UINTN ViewQueryB(UINTN argument);
  void ViewCommandB(UINTN argument);

  // --- Layout -------------------------------------------------------------------------------------
  // Moves the element by the least amount that brings it inside its clip ancestor.
  void KeepInsideClipAncestor();
  // The topmost, deepest element under the point; with `pointer`, only one that accepts the pointer.
  CElement *HitTest(INT32 x, INT32 y, bool pointer);
  // Nearest ancestor that clips its children, else the compositor's root.
  CElement *GetClipAncestor();
  void FitToChildren();
  void DoLayout(bool relayout);
  void Relayout();
  CLayoutManager *GetLayoutManager() const { return layout_; }
  // Retains the layout and lays out with it; null changes nothing.
  void SetLayoutManager(CLayoutManager *layout);
  void ApplyAlignment();

  // --- Focus search -------------------------------------------------------------------------------
  CElement *FindFocusableForward(CElement *start);
  CElement *FindFocusableBackward(CElement *start);
  CElement *GetLinkedElement() const { return linkedElement_; }
  void SetLinkedElement(CElement *element);
  // Makes this element the head of the focus chain, with the element that held the focus linked
  // behind it, and tells the owning control that the focus came in.
  void TakeFocusChainHead(UINTN argument);
  // Marks the last member of the chain of linked elements (with mark linked end set).
  void MarkLinkedEnd();

  // --- Pictures -------------------------------------------------------------------------------
  // From the bitmap cache by image-set GUID and id (id 0: the GUID's own picture).
  void SetImageById(const EFI_GUID &guid, UINT16 id);
  // Raw 32-bit pixels of width x height of the element, cached under a 16-byte key.
  void SetImageFromMemory(const void *pixels, UINTN size, const EFI_GUID &key);
  void SetImageByPath(const CHAR16 *path);
  // The picture is owned by the bitmap cache; null for none.
  void SetImage(const gfx::Bitmap *image);
  const gfx::Bitmap *GetImage() const { return image_; }
  UINT32 GetImageWidth() const { return imageWidth_; }
  UINT32 GetImageHeight() const { return imageHeight_; }
  const CHAR16 *GetImagePath() const { return imagePath_; }
  void SetColourMatrix(const float (&matrix)[20]);
  const float *GetColourMatrix() const { return colourMatrix_; }

  // --- Properties -----------------------------------------------------------------------------
  INT32 GetId() const { return id_; }
  void SetId(INT32 id) { id_ = id; }
  INT32 GetX() const { return x_; }
  void SetX(INT32 x);
  INT32 GetY() const { return y_; }
  void SetY(INT32 y);
  INT32 GetWidth() const { return width_; }
  void SetWidth(INT32 width);
  INT32 GetHeight() const { return height_; }
  void SetHeight(INT32 height);
  INT32 GetRotation() const { return rotation_; }
  void SetRotation(INT32 degrees);
  INT32 GetPivotX() const { return pivotX_; }
  void SetPivotX(INT32 x);
  INT32 GetPivotY() const { return pivotY_; }
  void SetPivotY(INT32 y);
  UINT8 GetAlpha() const { return alpha_; }
  void SetAlpha(UINT8 alpha);
  UINT32 GetFillColour() const { return fillColour_; }
  void SetFillColour(UINT32 colour);
  UINT32 GetForeColour() const { return foreColour_; }
  void SetForeColour(UINT32 colour);
  bool GetCacheAsBitmap() const { return cacheAsBitmap_; }
  void SetCacheAsBitmap(bool on);
  bool GetFocusable() const { return focusable_; }
  void SetFocusable(bool on) { focusable_ = on; }
  bool GetPassKeysToNext() const { return passKeysToNext_; }
  void SetPassKeysToNext(bool on) { passKeysToNext_ = on; }
  bool GetClipChildren() const { return clipChildren_; }
  void SetClipChildren(bool on);
  bool GetFlagA() const { return flagA_; }
  void SetFlagA(bool on) { flagA_ = on; }
  bool GetSelectable() const { return selectable_; }
  void SetSelectable(bool on) { selectable_ = on; }
  bool GetShadow() const { return shadow_; }
  void SetShadow(bool on);
  bool GetBorder() const { return border_; }
  void SetBorder(bool on);
  bool GetFill() const { return fill_; }
  void SetFill(bool on);
  INT32 GetHorizontalAlignment() const { return horizontalAlignment_; }
  void SetHorizontalAlignment(INT32 alignment);
  INT32 GetVerticalAlignment() const { return verticalAlignment_; }
  void SetVerticalAlignment(INT32 alignment);
  bool GetVisible() const { return visible_; }
  // Hiding and showing repaint the area the subtree covers.
  void SetVisible(bool on);
  bool GetIgnoreChildOrigin() const { return ignoreChildOrigin_; }
  void SetIgnoreChildOrigin(bool on) { ignoreChildOrigin_ = on; }
  CElement *GetChildOrigin() const { return childOrigin_; }
  void SetChildOrigin(CElement *origin) { SetLinkTarget(&childOrigin_, origin); }
  CElement *GetPositionReference() const { return positionReference_; }
  void SetPositionReference(CElement *reference);
  bool GetGlowOn() const { return glowOn_; }
  void SetGlowOn(bool on);
  INT32 GetGlowStyle() const { return glowStyle_; }
  void SetGlowStyle(INT32 style) { glowStyle_ = style; }
  INT32 GetGlowSize() const { return glowSize_; }
  void SetGlowSize(INT32 size);
  INT32 GetAlignOffsetX() const { return alignOffsetX_; }
  void SetAlignOffsetX(INT32 offset) { alignOffsetX_ = offset; }
  INT32 GetAlignOffsetY() const { return alignOffsetY_; }
  void SetAlignOffsetY(INT32 offset) { alignOffsetY_ = offset; }
  float GetSpareValue() const { return spareValue_; }
  void SetSpareValue(float value);
  bool GetAcceptsPointer() const { return acceptsPointer_; }
  void SetAcceptsPointer(bool on) { acceptsPointer_ = on; }
  bool GetBlurBackground() const { return blurBackground_; }
  void SetBlurBackground(bool on) { blurBackground_ = on; }
  bool GetShowImage() const { return showImage_; }
  void SetShowImage(bool on);
  bool GetHasContent() const { return hasContent_; }
  void SetHasContent(bool on) { hasContent_ = on; }
  bool GetOpaqueSurface() const { return opaqueSurface_; }
  void SetOpaqueSurface(bool on) { opaqueSurface_ = on; }
  bool GetNoParentRelayout() const { return noParentRelayout_; }
  void SetNoParentRelayout(bool on) { noParentRelayout_ = on; }
  bool GetFlagB() const { return flagB_; }
  void SetFlagB(bool on) { flagB_ = on; }
  // Layouts pass over a layout-exempt child: it keeps the place it was given.
  bool GetLayoutExempt() const { return layoutExempt_; }
  void SetLayoutExempt(bool on) { layoutExempt_ = on; }
  INT32 GetPadding1() const { return padding1_; }
  void SetPadding1(INT32 padding) { padding1_ = padding; }
  INT32 GetPadding2() const { return padding2_; }
  void SetPadding2(INT32 padding) { padding2_ = padding; }
  bool GetAutoSize() const { return autoSize_; }
  void SetAutoSize(bool on) { autoSize_ = on; }
  bool GetAutoWidth() const { return autoWidth_; }
  void SetAutoWidth(bool on) { autoWidth_ = on; }
  bool GetAutoHeight() const { return autoHeight_; }
  void SetAutoHeight(bool on) { autoHeight_ = on; }
  bool GetKeepInside() const { return keepInside_; }
  void SetKeepInside(bool on) { keepInside_ = on; }
  bool GetUseColourMatrix() const { return useColourMatrix_; }
  void SetUseColourMatrix(bool on) { useColourMatrix_ = on; }
  float GetScale() const { return scale_; }
  void SetScale(float scale);
  bool GetKeepSurfaceContents() const { return keepSurfaceContents_; }
  void SetKeepSurfaceContents(bool on) { keepSurfaceContents_ = on; }
  CElement *GetMarkedElement() const { return markedElement_; }
  void SetMarkedElement(CElement *element);
  bool GetMarkLinkedEnd() const { return markLinkedEnd_; }
  void SetMarkLinkedEnd(bool on) { markLinkedEnd_ = on; }
  bool GetMarked() const { return marked_; }
  void SetMarked(bool on) { marked_ = on; }

 protected:
  // Destroyed by the last Release: see element.cpp for the order.
  ~CElement() override;

 private:
  struct ListenerEntry {
    CElementListener *listener;
    UINT64 mask;
  };

  // Runs the layout manager once at a time.
  void LayOut();
  void LinkLast(CElement *child);
  void LinkFirst(CElement *child);
  void Unlink(CElement *child);
  void RecomputeAbsolute();
  void InvalidateDirtySubtree();
  void StaleCachesUpward(CElement *from);
  void FreeSurface();
  bool EnsureSurface();
  // After a paint: the part the view named, or the whole element.
  void AddPaintedArea(bool sameSurfaceUnturned);
  void NoteOpaqueOverScreen();
  void AfterGeometryChange(bool changed);
  bool CullIfHidden(bool turned);
  void UpdateSubtree(bool turnedAbove);
  bool ComposesChildren() const;
  void AddDirtyAfterResize(bool composedChildren);
  // Sets the width or the height (extent) and carries out what follows from it: layout, surfaces,
  // alignment, dirty areas, then the listeners (listenerMask) and the owning view (tellView).
  void Resize(INT32 *extent, INT32 value, UINT64 listenerMask, void (CView::*tellView)());
  gfx::Rect Turned(gfx::Rect r) const;
  gfx::Rect TurnedByAncestors(gfx::Rect r) const;
  gfx::Rect LocalSubtreeArea() const;
  void ComposeLayers(gfx::Canvas &canvas, int32_t count, gfx::Rect *rects, const gfx::Rect &bounds,
                     const gfx::Rect &clip, INT32 dx, INT32 dy);
  void ComposeTurned(gfx::Canvas &canvas, int32_t count, const gfx::Rect *rects, const gfx::Rect &clip, INT32 dx,
                     INT32 dy);
  void ComposeSurface(gfx::Canvas &canvas, const gfx::Bitmap &bitmap, int32_t count, const gfx::Rect *rects,
                      const gfx::Rect &bounds, INT32 dx, INT32 dy, UINT32 alpha);
  bool RenderCache();
  void ForgetThisElement();
  void SetLinkTarget(CElement **field, CElement *target);
  void UpdateLinkHolder();
  void FallBackToParentReference();

  CElement *parent_ = nullptr;
  CElement *firstChild_ = nullptr;
  CElement *lastChild_ = nullptr;
  CElement *nextSibling_ = nullptr;
  CElement *previousSibling_ = nullptr;
  bool dirty_ = false;
  bool repaintLimited_ = false;
  bool covered_ = false;
  bool opaqueOverScreen_ = false;  // the last render filled a screen-sized surface with opaque pixels
  gfx::Rect repaintLimit_ = {};
  CView *ownerView_ = nullptr;
  CElementSurface *surface_ = nullptr;
  bool cacheValid_ = false;
  gfx::Bitmap cachedBitmap_;
  INT32 absoluteX_ = 0;
  INT32 absoluteY_ = 0;
  CLayoutManager *layout_ = nullptr;
  CElement *linkedElement_ = nullptr;
  INT32 id_ = 0;
  INT32 x_ = 0;
  INT32 y_ = 0;
  INT32 width_ = 0;
  INT32 height_ = 0;
  INT32 rotation_ = 0;
  INT32 pivotX_ = 0;
  INT32 pivotY_ = 0;
  UINT8 alpha_ = 255;
  UINT32 fillColour_ = 0;
  UINT32 foreColour_ = 0;
  bool cacheAsBitmap_ = false;
  bool focusable_ = false;
  bool passKeysToNext_ = false;
  bool clipChildren_ = false;
  bool flagA_ = false;
  bool selectable_ = false;
  bool shadow_ = false;
  bool border_ = true;
  bool fill_ = true;
  INT32 horizontalAlignment_ = kAlignNone;
  INT32 verticalAlignment_ = kAlignNone;
  bool visible_ = true;
  bool ignoreChildOrigin_ = false;
  CElement *childOrigin_ = nullptr;
  CElement *positionReference_ = nullptr;
  bool glowOn_ = false;
  INT32 glowStyle_ = 0;
  INT32 glowSize_ = 0;
  INT32 alignOffsetX_ = 0;
  INT32 alignOffsetY_ = 0;
  float spareValue_ = 0;
  bool acceptsPointer_ = false;
  bool blurBackground_ = false;
  const CHAR16 *imagePath_ = nullptr;  // never set
  bool showImage_ = false;
  bool hasContent_ = false;
  bool opaqueSurface_ = false;
  bool noParentRelayout_ = false;
  bool flagB_ = false;
  bool layoutExempt_ = false;
  INT32 padding1_ = 0;
  INT32 padding2_ = 0;
  bool autoSize_ = false;
  bool autoWidth_ = false;
  bool autoHeight_ = false;
  bool keepInside_ = false;
  bool useColourMatrix_ = false;
  float scale_ = 1.0f;
  bool keepSurfaceContents_ = false;
  CElement *markedElement_ = nullptr;
  bool markLinkedEnd_ = false;
  bool marked_ = false;
  bool inLayout_ = false;  // Relayout runs once at a time: child moves call it again
  int32_t listenerCapacity_ = 0;
  int32_t listenerCount_ = 0;
  ListenerEntry *listeners_ = nullptr;
  const gfx::Bitmap *image_ = nullptr;
  UINT32 imageWidth_ = 0;
  UINT32 imageHeight_ = 0;
  float colourMatrix_[20] = {};
  // How many elements name this one as linked element, marked element, child origin or position
  // reference (other than their parent); a dying element with a count clears those names. Elements that name one are
  // kept on one list, so they can be found.
  int32_t linkedBy_ = 0;
  bool referenceCounted_ = false;  // the position reference is another element than the parent
  CElement *nextLinkHolder_ = nullptr;
  CElement *previousLinkHolder_ = nullptr;
  bool isLinkHolder_ = false;
};
