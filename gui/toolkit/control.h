// The control base of every widget: binds a widget to a setup item (user data, item event handler,
// display and edit styles, value and data blocks), keeps its state (normal, disabled, hidden) with
// its hover and focus flags and the box colours of each look, applies attribute lists, holds the
// picture and icon slots, slides an element with its 100 ms animation, turns navigation keys into
// notifications and passes notifications up the element tree.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/toolkit/animation.h"
#include "gui/toolkit/attributes.h"
#include "gui/toolkit/panel.h"
#include "hooks.h"
#include "runtime/memory.h"
#include "uefi/base.h"

// The item event handler: (user data, event record whose first word is the event code, value).
using ItemEventHandler = void (*)(void *userData, void *eventRecord, void *value);

inline constexpr UINT32 kControlNormal = 0;
inline constexpr UINT32 kControlDisabled = 1;
inline constexpr UINT32 kControlHidden = 2;

// ScrollToShow: axis 0 moves vertically, 1 horizontally; kinds align leading or trailing edges.
inline constexpr UINT32 kSlideVertical = 0;
inline constexpr UINT32 kSlideHorizontal = 1;
inline constexpr UINT32 kAlignLeading = 1;
inline constexpr UINT32 kAlignTrailing = 2;

class CTextLabel;

class CControl : public CPanelView, protected CAnimationListener {
 public:
  static constexpr UINT32 kSlideMs = 100;
  static constexpr INT32 kShadowInset = 3;
  static constexpr int kLooks = 5;        // normal, focused, disabled, hovered, hovered and focused
  static constexpr int kImageSlots = 10;  // pictures of the five looks, then icons
  // Looks, as lookImages and the first image slots index them.
  static constexpr int kLookNormal = 0;
  static constexpr int kLookFocused = 1;
  static constexpr int kLookDisabled = 2;
  static constexpr int kLookHovered = 3;
  static constexpr int kLookHoveredFocused = 4;
  // The icon slots that follow, in the order of their attributes.
  static constexpr int kIconSlotNormal = 5;
  static constexpr int kIconSlotFocused = 6;
  static constexpr int kIconSlotHovered = 7;
  static constexpr int kIconSlotHoveredFocused = 8;
  static constexpr int kIconSlotDisabled = 9;

  explicit CControl(CElement *parent);
  ~CControl() override;

  // --- View operations ---------------------------------------------------------------------------
  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  // Focus, blur and show-item codes go on to the nearest ancestor with a view; others stop here.
  void Notify(UINT32 code, UINTN argument) override;
  void SyncMarked() override;

  // --- Control operations --------------------------------------------------------------------------
  virtual void Activate() {}
  // The base pass; a widget's own pass calls it first and then reads its ids from the same list.
  virtual void ApplyAttributes(const ATTRIBUTE_NODE *list);
  virtual void SetUserData(void *data) { userData = data; }
  virtual void *GetUserData() { return userData; }
  virtual void SetDisplayStyle(UINT32 style) { displayStyle = style; }
  virtual void SetEditStyle(UINT32 style) { editStyle = style; }
  virtual void SetEventHandler(ItemEventHandler handler) { eventHandler = handler; }
  // Takes ownership of a pool block of `size` bytes, freeing the one it held.
  virtual void SetValue(void *value, UINTN size);
  virtual void SetState(UINT32 state);
  virtual UINT32 GetState() { return state_; }
  // Takes ownership of a data record, releasing the old one by the edit style.
  virtual void SetData(void *data);
  virtual void SetFocusable(bool on);
  // Puts a focusable main element in every focus chain, enabled only in the normal state.
  virtual void RegisterFocus();
  virtual CElement *GetInnerElement() { return nullptr; }
  virtual CHAR16 GetLastKeyChar();
  virtual UINT16 GetLastKeyScanCode();
  virtual void FocusNavigate(UINT32 kind, CElement **out);
  virtual void FocusReorder(CElement *const *elements, UINT32 count);
  virtual void FocusInsertAfter(CElement *anchor, CElement *const *elements, UINT32 count);
  virtual void FocusRemoveAfter(CElement *anchor, CElement *const *elements, UINT32 count);
  // Null when asked to need the key-code protocol and there is none.
  virtual const KEY_RECORD *GetKeyData(bool needsKeyProtocol);
  virtual void UpdateStateVisuals();

  // Slides E so that A takes B's place; ScrollToShowNow moves E's y at once.
  void ScrollToShow(CElement *e, CElement *a, CElement *b, INT32 offset, UINT32 axis, UINT32 kind);
  void ScrollToShowNow(CElement *e, CElement *a, CElement *b, INT32 offset, UINT32 kind);
  // With id 0 the GUID is a picture's own; otherwise it names the set of slot 0, 1 or 3.
  void SetNormalImage(UINTN length, const void *source, UINT16 id) { SetLookImage(kLookNormal, length, source, id); }
  void SetFocusImage(UINTN length, const void *source, UINT16 id) { SetLookImage(kLookFocused, length, source, id); }
  void SetHoverImage(UINTN length, const void *source, UINT16 id) { SetLookImage(kLookHovered, length, source, id); }
  void SetFontGuid(UINTN length, const void *source);

  // Disabled or hidden: the control takes no pointer, key or focus action.
  bool IsInactive() { return GetState() == kControlDisabled || GetState() == kControlHidden; }
  bool IsHovered() const { return hovered_; }
  bool IsFocused() const { return focused_; }
  bool IsMarked() const { return marked_; }
  const void *Value() const { return value_.get(); }
  UINTN ValueSize() const { return valueSize_; }
  void *Data() const { return data_; }
  // Whether an item is bound: user data neither null nor all ones.
  bool HasItem() const;
  // Whether a look has a picture: one by its own GUID or a slot that names an id.
  bool HasLookPicture(int look) const { return lookImages[look].has_value() || imageSlots[look].id != 0; }
  // Whether any icon slot names an id.
  bool HasIconIds() const;

  struct ImageSlot {
    UINT16 id = 0;
    EFI_GUID set;
  };

  bool imagePresent[4] = {};  // focused, disabled, hovered, hovered and focused
  bool lookOverride = false;
  void *userData = nullptr;
  UINT32 displayStyle = 0;
  UINT32 editStyle = 0;
  ItemEventHandler eventHandler = nullptr;
  const ATTRIBUTE_NODE *attributes = nullptr;  // the list last applied; not owned
  UINT32 textColour = kUndressedText;
  UINT32 textColours[4] = {};  // focused, disabled, hovered, hovered and focused
  UINT32 mainFill = 0;
  UINT32 mainFills[4] = {};  // focused, disabled, hovered, hovered and focused
  UINT32 stateBorders[kLooks] = {0xFFFFFFFF, 0xFF1CECFE, 0, 0xFF1CECFE, 0};
  UINT32 stateFills[kLooks] = {0x33FFFFFF, 0x33FFFFFF, 0x0CFFFFFF, 0x33FFFFFF, 0};
  UINT32 selectedTextColour = 0;
  std::optional<EFI_GUID> lookImages[kLooks];  // pictures by their own GUID, per look
  ImageSlot imageSlots[kImageSlots];
  PoolBuffer buffer308;
  std::optional<EFI_GUID> fontGuid;
  INT32 fontSize = 0;
  INT32 classValue = 0;                               // attribute 312
  INT32 layoutValues[8] = {-1, 0, 0, 0, 0, 0, 0, 0};  // attributes 340-347
  CAnimation slide{kSlideMs, EaseInCubic, this, 0};
  INT32 slideStartX = 0, slideStartY = 0, slideEndX = 0, slideEndY = 0;
  CElement *animatedElement = nullptr;

 protected:
  // The look of the control's state: disabled beats hovered and focused, then hovered, then focused.
  // The tables of four (imagePresent, textColours, mainFills) hold the looks after the normal one, at
  // look - 1.
  int CurrentLook() const;
  // Records in imagePresent which looks other than the normal one have a picture.
  void NoteLookPictures();
  // Shows a look's picture in an element: its own GUID's image when given, else its slot's; false,
  // changing nothing, when the look has none.
  bool ShowLookPicture(CElement &target, int look);
  // The panel border and fill of a look; a colour of 0, or the one already shown, changes nothing.
  void ShowLookFrame(int look);
  // A label takes the control's font and, when one is set, its font size; true when it took a size.
  bool GiveLabelFont(CTextLabel &label);
  // An inner element takes the content's width, or height, unless it sizes itself on that axis.
  void FitWidthToContent(CElement &inner);
  void FitHeightToContent(CElement &inner);

  // The default slide: the animated element moves from the start to the end point.
  void Started(UINT32) override {}
  void Finished(UINT32) override {}
  void Step(UINT32 cookie, double value) override;

 private:
  void ApplyOne(const ATTRIBUTE_NODE &node);
  void ShowSlot(int slot);
  void SetLookImage(int look, UINTN length, const void *source, UINT16 id);
  void SetCursor(UINT16 image);
  bool ChangesCursor() const;

  UINT32 state_ = kControlNormal;
  bool hovered_ = false;
  bool focused_ = false;
  bool marked_ = false;
  PoolPtr<void> value_;
  UINTN valueSize_ = 0;
  void *data_ = nullptr;
};
