// The push button of the front-end: menu entries, tabs, submenu links, the Set and Cancel buttons
// of the date and time editors, the drop-down's and the clock's buttons. A picture area holds the
// text label, with an optional icon beside or above it; five looks (normal, focused or selected,
// disabled, hovered, hovered and focused) come from pictures, fills, text colours and icons given
// by attributes. Activation reports event 9; focus and pointer changes report events 26-29.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/widgets/static_text.h"
#include "runtime/memory.h"
#include "uefi/base.h"

// Where a label text's part after a tab starts, from the text's left: columns in a button's text.
inline constexpr UINT32 ATTR_BUTTON_TAB_STOP = 410;

// Icon placements (attribute 352).
inline constexpr UINT32 kButtonTextOnly = 0;
inline constexpr UINT32 kButtonIconLeft = 1;
inline constexpr UINT32 kButtonIconRight = 2;
inline constexpr UINT32 kButtonIconAbove = 3;

class CButton : public CControl {
 public:
  static constexpr INT32 kDesignFontSize = 20;
  static constexpr UINT32 kDefaultTextColour = kUndressedText;
  static constexpr INT32 kDefaultTextWidth = 200;
  static constexpr INT32 kIconGap = 5;            // between icon and picture
  static constexpr INT32 kIconEdge = 2;           // from the button's edge to the first of them
  static constexpr INT32 kWrappedSlack = 9;       // icon + label + this: the width of a wrapped button
  static constexpr INT32 kFittedSlack = 4;        // a fitted text button is this much taller than its text
  static constexpr UINT32 kSelectedAlpha = 0x14;  // of a selected tab's wash of the focus fill

  explicit CButton(CElement *parent);
  ~CButton() override;

  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void SyncMarked() override;
  void Activate() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetValue(void *value, UINTN size) override;
  void SetState(UINT32 state) override;
  CElement *GetInnerElement() override { return picture_; }
  void UpdateStateVisuals() override;

  // A fixed text ("Set", "Cancel"), copied; null changes nothing.
  void SetText(const CHAR16 *text);
  void SetHoverImage(UINTN length, const void *source, UINT16 id);
  void SetFocusImage(UINTN length, const void *source, UINT16 id);

  CTextLabel *Label() const { return label_; }
  CElement *Picture() const { return picture_; }
  CElement *Icon() const { return icon_; }
  const CHAR16 *ValueText() const { return valueText_.get(); }

  UINT32 iconMode = kButtonTextOnly;
  INT32 textWidth = kDefaultTextWidth;
  bool activateOnFocus = false;
  UINT32 labelBackgroundFocused = 0;
  UINT32 labelBackgroundNormal = 0;
  UINT8 pictureAlpha = 255;
  bool activateWhenNotFocusable = false;
  bool reportPointerAndFocus = false;

 private:
  // Sends an item event to a bound item; false when the handler took the button away.
  bool Report(UINT32 code, UINT32 value, bool withValue);
  void Fire();
  static void Relayed(CControl *owner, UINT32 index);
  void ShowLabelText(const CHAR16 *text);
  void PlaceBesideIcon();
  bool WrapsText() const { return picture_->GetAutoSize(); }
  void ShowIcon(int slot);
  void SetFill(UINT32 colour);
  bool ShowsLookFill();
  void SetTextColour(UINT32 colour);
  void SetLabelBackground(UINT32 colour);

  // Activation goes through the relay, as it does for the other clickable widgets.
  Ref<CClickRelay> relay_;
  PoolPtr<CHAR16> valueText_;
  PoolPtr<CHAR16> fixedText_;
  CTextLabel *label_ = nullptr;  // its element is the picture's child
  CElement *picture_ = nullptr;  // a child of the content element, which holds it
  CElement *icon_ = nullptr;     // likewise
  bool hover_ = false;
};
