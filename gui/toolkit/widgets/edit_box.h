// The single-line edit box of the graphical setup: numeric questions (unsigned and signed, decimal
// or hexadecimal), string questions and password fields. Text is edited at its end; Enter commits,
// a number is range-checked and moved onto its step grid before its item hears of it, and a
// refused number shows one "Invalid Input Range" box and brings the old text back.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/edit_data.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/value_text.h"
#include "runtime/memory.h"
#include "uefi/base.h"

// A number question's limits and step from its edit data, at their full width: signed records hold
// theirs sign-extended, so a step is never cut to a narrower field and no comparison wraps.
struct NUMBER_LIMITS {
  UINT64 Minimum;
  UINT64 Maximum;
  UINT64 Step;
  UINT8 Format;  // kNumberFormat* of value_text.h
};
// False, with *out untouched, when the record is none of the number records 204-211.
bool ReadNumberLimits(const void *data, NUMBER_LIMITS *out);

// Bits of gEditState set while a live text box commits a '+' or '-' step; the setup bridge reads it.
inline constexpr UINT64 kEditStatePlus = 1;
inline constexpr UINT64 kEditStateMinus = 2;
extern UINT64 gEditState;

// The kind word of the PPPoE password item, whose Enter also reports the text.
inline constexpr UINT32 kItemKindReportedPassword = 0x1003A;

// What the single-line and the multi-line edit box share: the label that shows the text in the
// content element and fills it unless it sizes itself, dressed in the control's font and text
// colour, and a look that follows the pointer and the state.
class CTextEntry : public CControl {
 public:
  static constexpr INT32 kDesignFontSize = 20;

  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void SetState(UINT32 state) override;
  CElement *GetInnerElement() override;

  CTextLabel *Label() const { return label_; }

 protected:
  explicit CTextEntry(CElement *parent);
  // After the base pass: the label's alignment and x, the control's font and text colour on the
  // label, and the main element's own fill as the normal one unless one was given.
  void ApplyLabelAttributes(const ATTRIBUTE_NODE *list);
  // The box grows around its label, inside the margins, on each axis on which the label sizes itself.
  void SizeAroundLabel();

  CTextLabel *label_ = nullptr;  // its element is the content element's child, which holds it
};

class CEditBox : public CTextEntry {
 public:
  static constexpr CHAR16 kMaskCharacter = u'*';
  static constexpr UINT32 kPanelFill = 0x33FFFFFF;
  static constexpr UINT16 kTitleError = 71;       // "ERROR"
  static constexpr UINT16 kMessageBadRange = 74;  // "Invalid Input Range"
  static constexpr CHAR16 kVetoedCharacter = 0x2000;

  explicit CEditBox(CElement *parent);
  ~CEditBox() override;

  void OnPointerUpOutside(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetData(void *data) override;
  void SetDisplayStyle(UINT32 style) override;
  void SetValue(void *value, UINTN size) override;
  void UpdateStateVisuals() override;

  // What the box holds now, for its page and for tests.
  const CHAR16 *CommittedText() const { return committed_.get(); }
  const CHAR16 *EditText() const { return edit_.get(); }
  UINT16 Length() const { return length_; }
  UINT16 MinLength() const { return minLength_; }
  UINT16 MaxLength() const { return maxLength_; }
  bool IsLive() const { return live_; }
  bool IsDirty() const { return dirty_; }

 private:
  bool IsNumberStyle() const;
  bool IsSignedStyle() const;
  bool IsTextStyle() const { return displayStyle == DISPLAY_STYLE_TEXT || displayStyle == DISPLAY_STYLE_PASSWORD; }
  bool IsPassword() const { return displayStyle == DISPLAY_STYLE_PASSWORD; }
  const NUMBER_LIMITS *Numbers() const { return hasLimits_ ? &limits_ : nullptr; }
  const EDIT_RANGE_DATA *Range() const;

  bool Type(UINT32 action, bool asStep);
  bool Step(UINT32 action);
  bool Backspace();
  bool Commit();
  bool CommitNumber();
  void ShowRangeError();
  void NotifyValue();
  void EndEdit();
  bool Append(CHAR16 character);
  bool AdoptNumber(UINT64 number);
  void RestoreCommitted();
  bool ReplaceCommitted(const CHAR16 *text);
  void ShowEditText();
  void ShowText(const CHAR16 *text, UINT16 length);
  bool ReportsPasswordText() const;
  // A password's texts are wiped before their buffers go back to the pool.
  void WipePasswordText();

  bool RangeCheck(UINT64 value) const;
  UINT64 StepValue(UINT64 value, UINT32 action) const;
  bool AlignToStep(UINT64 *value) const;

  PoolPtr<CHAR16> committed_;
  PoolPtr<CHAR16> edit_;
  PoolPtr<CHAR16> masked_;
  UINTN editBytes_ = 0;  // of edit_, which keeps characters a Backspace took beyond length_
  UINT16 length_ = 0;
  UINT16 minLength_ = 0;
  UINT16 maxLength_ = 0;
  UINT8 format_ = 0;
  NUMBER_LIMITS limits_ = {};
  bool hasLimits_ = false;
  bool live_ = false;
  bool dirty_ = false;
};
