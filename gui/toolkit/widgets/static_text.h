// Leaf widgets that show one thing: CStaticText (a prompt, value or help text), CListRow (a row of a
// list box) and CListItem (such a row made on its own), CImage (a picture with a hover picture),
// and CClickRelay, the small counted object through which a row or a child reaches the widget that
// owns it.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/ref.h"
#include "gui/toolkit/text_label.h"
#include "runtime/memory.h"
#include "uefi/base.h"

inline constexpr UINT32 CONTROL_TYPE_STATIC_TEXT = 1001;
inline constexpr UINT32 CONTROL_TYPE_IMAGE = 1005;
inline constexpr UINT32 CONTROL_TYPE_LIST_ITEM = 1013;

namespace widgets {
// Item event codes the value widgets send.
inline constexpr UINT32 kEventActivate = 9;
inline constexpr UINT32 kEventEscape = 13;
inline constexpr UINT32 kEventEditPanel = 23;
inline constexpr UINT32 kEventPointerEnter = 28;
inline constexpr UINT32 kEventPointerLeave = 29;
inline constexpr UINT32 kEventAskFocus = 32;
}  // namespace widgets

// Own attribute ids of the text widgets.
inline constexpr UINT32 ATTR_TEXT_VERTICAL_ALIGN = ATTR_VERTICAL_ALIGNMENT;
inline constexpr UINT32 ATTR_MINIMUM_HEIGHT = 402;

// Leads a click or an activation to the owner: counted (it starts at 1), so rows can share it; the
// owner cuts the link with Detach before it goes.
class CClickRelay final : public CRefCounted {
 public:
  using NotifyFunction = void (*)(CControl *owner, UINT32 index);

  static Ref<CClickRelay> Make(CControl *owner, NotifyFunction notify) {
    return Ref<CClickRelay>::Adopt(new CClickRelay(owner, notify));
  }
  void Notify(UINT32 index) {
    if (owner_ != nullptr && notify_ != nullptr) notify_(owner_, index);
  }
  void Detach() { owner_ = nullptr; }
  CControl *Owner() const { return owner_; }

 private:
  CClickRelay(CControl *owner, NotifyFunction notify) : owner_(owner), notify_(notify) {}
  ~CClickRelay() override = default;

  CControl *owner_;
  NotifyFunction notify_;
};

class CStaticText : public CControl {
 public:
  static constexpr float kDesignFontSize = 20.0f;
  static constexpr INT32 kLabelWidth = 300;
  static constexpr UINT32 kDefaultTextColour = kUndressedText;

  explicit CStaticText(CElement *parent);
  ~CStaticText() override;

  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetValue(void *value, UINTN size) override;
  void SetState(UINT32 state) override;
  CElement *GetInnerElement() override;
  void UpdateStateVisuals() override;

  CTextLabel *Label() const { return label_.Get(); }
  const CHAR16 *ValueText() const { return valueText_.get(); }
  UINT16 ValueTextLength() const { return valueTextLength_; }
  UINT16 MinimumHeight() const { return minimumHeight_; }

 protected:
  // Shows a text the widget made itself (a tag's characters): the label keeps it.
  void ShowOwnText(PoolPtr<CHAR16> text, UINT16 length);
  void FitToLabel(bool empty);
  bool ShowsFocus() const { return IsFocused() || focusLook_; }

  Ref<CTextLabel> label_;
  bool focusLook_ = false;  // a row's focus look, which its list box moves without the GUI focus

 private:
  PoolPtr<CHAR16> valueText_;
  UINT16 valueTextLength_ = 0;
  UINT16 minimumHeight_ = 0;
};

class CListRow : public CStaticText {
 public:
  static constexpr INT32 kRightTextInset = 10;
  // Keeps the text off the left edge of a marked row's fill.
  static constexpr INT32 kLeftTextInset = 4;

  CListRow(CElement *parent, INT32 width);
  ~CListRow() override;

  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnFocus() override;
  void OnBlur() override;
  void Activate() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  CElement *GetInnerElement() override;
  // Keeps a reference to the relay; Activate tells it the index.
  virtual void SetRowListener(CClickRelay *listener, UINT32 index);

  UINT32 RowIndex() const { return rowIndex_; }
  // A row's own text (a colour tag's characters), shown without the value formatter.
  void SetRowText(PoolPtr<CHAR16> text, UINT16 length) { ShowOwnText(static_cast<PoolPtr<CHAR16> &&>(text), length); }

 private:
  Ref<CClickRelay> rowListener_;
  UINT32 rowIndex_ = 0;
};

class CListItem final : public CListRow {
 public:
  // The factory's row on its own: the parent's width, and a relay to the item's own handler.
  explicit CListItem(CElement *parent);
  ~CListItem() override;

  void Paint(gfx::Canvas &canvas) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;

 private:
  static void ReportActivation(CControl *owner, UINT32 index);
  Ref<CClickRelay> relay_;
};

class CImage : public CControl {
 public:
  explicit CImage(CElement *parent);

  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetState(UINT32 state) override;
  CElement *GetInnerElement() override { return picture_; }
  void UpdateStateVisuals() override;

  CElement *Picture() const { return picture_; }
  CElement *HoverElement() const { return hover_; }
  bool HasHoverPicture() const { return hasHoverPicture_; }

 protected:
  // Shared with the toggle switch, whose pictures stand on the same two elements.
  void ApplyImageAttributes(const ATTRIBUTE_NODE *list);

  CElement *picture_ = nullptr;  // children of the content element, which holds them
  CElement *hover_ = nullptr;
  bool hasHoverPicture_ = false;
};
