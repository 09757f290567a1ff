// The view: the behaviour behind an element. A view owns one element's events, notifications and
// content paint; every widget is a view. An element passes a pointer event it has no view for to
// its parent, and the base view passes on what it does not handle, so events climb the tree until a
// view takes them. The 39 operations below are the whole interface; subclasses replace some.
#pragma once

#include <cstdint>

#include "gfx/canvas.h"
#include "gui/toolkit/ref.h"
#include "uefi/base.h"

class CElement;

// The word a class is told apart by: one shared constant per class name, compared by address.
using ClassWord = const char *;

class CView : public CRefCounted {
 public:
  // A view starts with two references: one for its creator, which drops it after construction,
  // and one that its element releases when the element is destroyed.
  static constexpr int32_t kInitialRefs = 2;

  CView() : CRefCounted(kInitialRefs) {}

  // --- Element binding ---------------------------------------------------------------------------
  virtual CElement *GetElement() { return element_; }
  // With an element, or while unbound: the view's element becomes the argument. With null while
  // bound: the element lets go of the view, which drops the element's reference.
  virtual void BindElement(CElement *element);
  // Renders the element's content into its surface.
  virtual void Paint(gfx::Canvas &canvas) { (void)canvas; }

  // --- Pointer events: (x, y) relative to the element that first received the event, flags, and
  // the element under the pointer. The forwarding ones pass the event to the element's parent.
  virtual void OnPointerMove(int32_t x, int32_t y, UINT32 flags, CElement *hit) { Ignore(x, y, flags, hit); }
  virtual void OnPointerDown(int32_t x, int32_t y, UINT32 flags, CElement *hit);
  virtual void OnPointerUp(int32_t x, int32_t y, UINT32 flags, CElement *hit);
  virtual void OnPointerUpOutside(int32_t x, int32_t y, UINT32 flags, CElement *hit);
  virtual void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit);
  virtual void OnRightPress(int32_t x, int32_t y, UINT32 flags, CElement *hit) { Ignore(x, y, flags, hit); }
  virtual void OnRightRelease(int32_t x, int32_t y, UINT32 flags, CElement *hit) { Ignore(x, y, flags, hit); }
  virtual void OnThirdButton(int32_t x, int32_t y, UINT32 flags, CElement *hit);
  virtual void OnPointerEvent11(int32_t x, int32_t y, UINT32 flags, CElement *hit) { Ignore(x, y, flags, hit); }
  virtual void OnPointerEvent12(int32_t x, int32_t y, UINT32 flags, CElement *hit) { Ignore(x, y, flags, hit); }
  virtual void OnPointerEvent13(int32_t x, int32_t y, UINT32 flags, CElement *hit) { Ignore(x, y, flags, hit); }
  // Drag reports go to the pressed element's view only; they do not bubble.
  virtual void OnDrag(int32_t x, int32_t y, UINT32 flags, CElement *hit) { Ignore(x, y, flags, hit); }
  virtual void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit);
  virtual void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit);
  virtual void OnPointerEvent17(int32_t x, int32_t y, UINT32 flags, CElement *hit) { Ignore(x, y, flags, hit); }
  virtual void OnPointerEvent18(int32_t x, int32_t y, UINT32 flags, CElement *hit) { Ignore(x, y, flags, hit); }
  virtual void OnPointerEvent19(int32_t x, int32_t y, UINT32 flags, CElement *hit) { Ignore(x, y, flags, hit); }
  virtual void OnPointerEvent20(int32_t x, int32_t y, UINT32 flags, CElement *hit) { Ignore(x, y, flags, hit); }

  // --- Keys and focus ----------------------------------------------------------------------------
  // An engine action code (ACTION_* of hooks.h); true when the view used the key.
  virtual bool OnKey(UINT32 action) {
    (void)action;
    return false;
  }
  virtual void OnFocus() {}
  virtual void OnBlur() {}

  // --- Element changes, told after the element has changed -----------------------------------------
  virtual void OnXChanged() {}
  virtual void OnYChanged() {}
  virtual void OnWidthChanged() {}
  virtual void OnHeightChanged() {}
  virtual void OnTimer(UINT32 id) { (void)id; }

  // --- Element queries that elements forward to their view; the base answers 0 or does nothing.
  virtual UINTN ElementQueryA(UINTN argument) {
    (void)argument;
    return 0;
  }
  virtual void ElementCommandA(UINTN argument) { (void)argument; }
  virtual UINTN ElementQueryB(UINTN argument) {
    (void)argument;
    return 0;
  }
  virtual void ElementCommandB(UINTN argument) { (void)argument; }

  // --- Notifications (NOTIFY_* of notify.h) and looks ------------------------------------------------
  virtual void Notify(UINT32 code, UINTN argument) {
    (void)code;
    (void)argument;
  }
  // The element's marked flag changed (the end of a chain of linked elements); refresh the look.
  virtual void SyncMarked() {}

  // --- Kind -----------------------------------------------------------------------------------
  // True when a class word is set and is this very word.
  virtual bool IsKindOf(ClassWord word) { return classWord_ != nullptr && classWord_ == word; }
  // The element is not touched: it is the element that destroys its view, never the reverse.
  ~CView() override = default;
  virtual void SetClassWord(ClassWord word) { classWord_ = word; }
  virtual ClassWord GetClassWord() { return classWord_; }

 protected:
  static void Ignore(int32_t, int32_t, UINT32, CElement *) {}

 private:
  ClassWord classWord_ = nullptr;
  CElement *element_ = nullptr;  // not counted: the element holds the view
};
