// The multi-line edit box: a text of at most nine lines, edited at a caret that the arrow keys and
// a click move; Enter stores a line break. An insertion that would start a tenth line is undone
// and a warning shown. The text goes back into the control's value block when the box is left.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/widgets/edit_box.h"
#include "runtime/memory.h"
#include "uefi/base.h"

class CMultiLineEditBox : public CTextEntry {
 public:
  static constexpr float kLineExtra = 26.0f;
  static constexpr UINT32 kMaxLines = 9;
  static constexpr UINT16 kTitleWarning = 250;      // "Warning"
  static constexpr UINT16 kMessageLineLimit = 251;  // "limit the lines to 9 maximum."
  static constexpr UINT32 kWarningAction = 30;      // the warning only needs dismissing
  static constexpr INT32 kClickSlackY = 5;
  static constexpr INT32 kClickSlackX = 15;

  explicit CMultiLineEditBox(CElement *parent);
  ~CMultiLineEditBox() override;

  void OnPointerUpOutside(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnWidthChanged() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetDisplayStyle(UINT32 style) override;
  void SetValue(void *value, UINTN size) override;
  void UpdateStateVisuals() override;

  const CHAR16 *Text() const { return text_.get(); }
  UINT16 Length() const { return length_; }
  UINT16 Caret() const { return caret_; }
  UINT16 MaxLength() const { return maxLength_; }
  // Lines as the label breaks the text, plus one for a text that ends in a line break.
  UINT32 LineCount() const;

 private:
  struct Line {
    UINT16 start;
    UINT16 end;  // past the line's last character, its line break not counted
  };
  static constexpr int kMaxTrackedLines = 64;

  void BreakLines();
  int LineOfCaret() const;
  UINT16 IndexNearX(int line, INT32 x) const;
  INT32 CaretX(int line) const;
  INT32 TextWidth() const;
  float LineHeight() const;
  void ShowText();
  void UndoInsertion();
  void WarnLineLimit();
  bool Insert(CHAR16 character);

  PoolPtr<CHAR16> valueText_;
  PoolPtr<CHAR16> text_;
  PoolPtr<CHAR16> undo_;
  UINT16 length_ = 0;
  UINT16 minLength_ = 0;
  UINT16 maxLength_ = 0;
  UINT8 format_ = 0;
  UINT16 caret_ = 0;
  Line lines_[kMaxTrackedLines] = {};
  int lineCount_ = 0;
};
