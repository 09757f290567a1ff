// The date and time editors: at rest one line of text with the value; Enter opens an edit panel
// inside the control with three fields, an arrow button above and below each, and Set and Cancel.
// The two classes differ only in their fields, ranges and texts; everything else is shared.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/ref.h"
#include "gui/toolkit/text_label.h"
#include "runtime/memory.h"
#include "uefi/base.h"

class CButton;

inline constexpr UINT32 CONTROL_TYPE_DATE_EDITOR = 1010;
inline constexpr UINT32 CONTROL_TYPE_TIME_EDITOR = 1011;

// The value of event 23 while an edit runs: the panel opened or closed.
inline constexpr UINT32 kEditPanelOpened = 3001;
inline constexpr UINT32 kEditPanelClosed = 3002;

inline constexpr UINT32 ATTR_EDITOR_LABEL_X = 333;
inline constexpr UINT32 ATTR_EDITOR_LABEL_OFFSET = 334;
inline constexpr UINT32 ATTR_EDITOR_FIELD_WIDTH = 527;
inline constexpr UINT32 ATTR_EDITOR_FIELD_HEIGHT = 528;

// The days of a month by the Gregorian rule.
UINT8 DaysInMonth(UINT16 year, UINT8 month);

class CDateTimeEditor : public CControl {
 public:
  static constexpr INT32 kFieldCount = 3;
  static constexpr INT32 kButtonCount = 8;  // six arrows, Set, Cancel
  static constexpr float kDesignFontSize = 20.0f;
  static constexpr INT32 kLabelWidth = 300;
  static constexpr UINT32 kFieldTextColour = kUndressedText;
  // The panel's geometry where no attribute gives it (design pixels).
  static constexpr INT32 kArrowHeight = 20;
  static constexpr INT32 kActionWidth = 84;
  static constexpr INT32 kActionHeight = 32;
  static constexpr INT32 kGap = 4;
  static constexpr float kSetTextX = 30.0f;
  static constexpr float kCancelTextX = 15.0f;
  // The buttons' roles: arrows by field, then the two actions.
  enum Role : UINT8 { kUp1, kUp2, kUp3, kDown1, kDown2, kDown3, kSet, kCancel };
  enum Group : UINT8 { kGroupUp, kGroupDown, kGroupSet, kGroupCancel, kGroupCount };
  enum Look : UINT8 { kLookNormal, kLookHover, kLookFocus, kLookCount };

  ~CDateTimeEditor() override;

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
  void SetValue(void *value, UINTN size) override;
  void SetState(UINT32 state) override;
  void SetData(void *data) override;
  CElement *GetInnerElement() override;
  void UpdateStateVisuals() override;

  bool IsOpen() const { return open_; }
  UINT32 FieldValue(INT32 field) const { return fields_[field]; }
  const CHAR16 *FieldText(INT32 field) const { return fieldTexts_[field].get(); }
  CTextLabel *Label() const { return label_.Get(); }
  CTextLabel *FieldLabel(INT32 field) const { return fieldLabels_[field].Get(); }
  CButton *ButtonAt(Role role) const { return buttons_[role].Get(); }
  CElement *Panel() const { return panel_; }
  // The field that holds the GUI focus, or -1.
  INT32 FocusedField() const { return focusField_; }

  void Open();
  void Close();
  // Steps a field up (+1) or down (-1) with its wrap-around, and prints it at once.
  void StepField(INT32 field, INT32 direction);

 protected:
  // `date`: fields day, month, year; else hour, minute, second.
  CDateTimeEditor(CElement *parent, bool date);

 private:
  struct Binding {
    CDateTimeEditor *owner;
    Role role;
  };
  struct ImageSlot {
    EFI_GUID set;
    UINT16 id = 0;
    bool setGiven = false;
  };
  static void ButtonEvent(void *userData, void *eventRecord, void *value);
  void ApplyOwn(const ATTRIBUTE_NODE &node);
  void ApplyImage(Group group, Look look);
  void PrintField(INT32 field);
  void FocusField(INT32 field);
  void Commit();
  void Cancel();
  void LayOutPanel();
  void ShowPanelItems(UINT32 state);
  EFI_TIME *Time();
  bool IsOwnElement(const CElement *element) const;
  void SendPanelEvent(UINT32 code);

  bool date_;
  Ref<CTextLabel> label_;
  PoolPtr<CHAR16> valueText_;
  bool open_ = false;
  CElement *panel_ = nullptr;  // under the content element, which holds it
  INT32 panelHeight_ = -1;
  Ref<CButton> buttons_[kButtonCount];
  Binding bindings_[kButtonCount];
  Ref<CTextLabel> fieldLabels_[kFieldCount];
  PoolPtr<CHAR16> fieldTexts_[kFieldCount];
  UINT32 fields_[kFieldCount] = {};
  CElement *focusElements_[kFieldCount] = {};
  INT32 focusField_ = -1;
  ImageSlot images_[kGroupCount][kLookCount];
  INT32 fieldWidth_ = 0, fieldHeight_ = 0;  // 0: the label sizes itself
};

class CDateEditor final : public CDateTimeEditor {
 public:
  static constexpr UINT16 kFirstYear = 1990;
  static constexpr UINT16 kLastYear = 2100;
  explicit CDateEditor(CElement *parent) : CDateTimeEditor(parent, true) {}
};

class CTimeEditor final : public CDateTimeEditor {
 public:
  explicit CTimeEditor(CElement *parent) : CDateTimeEditor(parent, false) {}
};
