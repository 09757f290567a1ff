// CDropDown: the widget of a one-of question. A box shows the chosen option's text, with a button
// at its right end and a list that opens below it (or above it when there is no room); choosing an
// option closes the list and reports the choice. A status tag as the third of three options turns
// it into a coloured status text without border, shadow or button.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/ref.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/widgets/list_box.h"
#include "runtime/memory.h"
#include "uefi/base.h"

class CButton;

inline constexpr UINT32 CONTROL_TYPE_DROP_DOWN = 1008;

inline constexpr UINT32 ATTR_DROP_LABEL_X = 333;
inline constexpr UINT32 ATTR_DROP_LABEL_RIGHT_INSET = 334;
inline constexpr UINT32 ATTR_DROP_OPEN_UPWARD = 391;
inline constexpr UINT32 ATTR_DROP_BUTTON_HEIGHT = 512;
inline constexpr UINT32 ATTR_DROP_BUTTON_WIDTH = 513;

// What a closing list tells the enclosing control first: restore the drawing order (then the page
// repaint of the page containers).
inline constexpr UINT32 NOTIFY_RESTORE_ORDER = 3;

class CDropDown final : public CControl {
 public:
  static constexpr float kDesignFontSize = 20.0f;
  static constexpr INT32 kLabelWidth = 300;
  static constexpr UINT32 kStatusRed = 0xFFFF0037;
  static constexpr UINT32 kStatusWhite = 0xFFFFFFFF;
  static constexpr UINTN kMaxStatusChars = 128;

  explicit CDropDown(CElement *parent);
  ~CDropDown() override;

  void OnPointerUpOutside(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Notify(UINT32 code, UINTN argument) override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetDisplayStyle(UINT32 style) override;
  void SetEditStyle(UINT32 style) override;
  // The value and the option list go to the list, which owns them.
  void SetValue(void *value, UINTN size) override;
  void SetState(UINT32 state) override;
  void SetData(void *data) override;
  CElement *GetInnerElement() override;
  void UpdateStateVisuals() override;

  void Open();
  void Close();
  bool IsOpen() const { return open_; }
  bool InStatusMode() const { return status_; }
  CListBox *List() const { return list_.Get(); }
  CButton *Button() const { return button_.Get(); }
  CTextLabel *Label() const { return label_.Get(); }
  const CHAR16 *ShownText() const { return shownText_.get(); }

 private:
  static void ButtonEvent(void *userData, void *eventRecord, void *value);
  static void ListEvent(void *userData, void *eventRecord, void *value);
  void ShowText(PoolPtr<CHAR16> text);
  void ApplyStatusTag(const CHAR16 *tag);
  void LeaveStatusMode();
  void SetBox(bool on);
  void ShowLabelFill();
  // The open list's height: its own rows, as many as `room` pixels allow (one at least), up to the
  // list's visible maximum, and the box's padding.
  static constexpr INT32 kAnyRoom = 0x7FFFFFFF;
  INT32 ListHeight(INT32 room) const;

  Ref<CTextLabel> label_;
  Ref<CButton> button_;
  Ref<CListBox> list_;
  PoolPtr<CHAR16> shownText_;
  const void *value_ = nullptr;  // the list's; not owned here
  bool open_ = false;
  bool status_ = false;
  UINT32 savedText_ = 0, savedFocused_ = 0, savedDisabled_ = 0, savedHovered_ = 0;
  bool openUpward_ = true;
  UINT32 labelFill_ = 0;  // the fill colour (306): the label's while the box is not drawn
};
