// The multi-line edit box.
#include "gui/toolkit/widgets/multi_line_edit_box.h"

#include <cstring>
#include <span>

#include "frontend.h"
#include "gui/toolkit/widgets/input_panel_calls.h"
#include "gui/toolkit/widgets/message_box_calls.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/control_events.h"
#include "gui/toolkit/widgets/edit_box.h"
#include "hooks.h"

namespace {

constexpr UINT32 kAttrTextInset = 322;
constexpr UINT32 kAttrLabelX = 333;
constexpr UINT32 kEditStyleRange = 201;

constexpr CHAR16 kEmpty[] = u"";
constexpr CHAR16 kCarriageReturn = 0x0D;
constexpr CHAR16 kLineFeed = 0x0A;
constexpr CHAR16 kFirstPrintable = 0x20;
// A label without a width yet breaks only at line feeds.
constexpr INT32 kUnboundedWidth = 0x7FFF;

bool IsNumberStyle(UINT32 style) {
  return (style >= DISPLAY_STYLE_UINT8 && style <= DISPLAY_STYLE_UINT64) ||
         (style >= DISPLAY_STYLE_INT8 && style <= DISPLAY_STYLE_INT64);
}

}  // namespace

CMultiLineEditBox::CMultiLineEditBox(CElement *parent) : CTextEntry(parent) {
  borderColour = 0;
  label_->lineMultiplier = 1.0f;
  label_->lineExtra = kLineExtra;
  label_->verticalAlignment = 0;
  label_->wordBreak = false;  // an edited text breaks where its characters fill the line
  ShowText();
}

// The main element destroys its children, the label among them, before it lets go of this view.
CMultiLineEditBox::~CMultiLineEditBox() = default;

// --- Data and value -----------------------------------------------------------------------------------

void CMultiLineEditBox::SetDisplayStyle(UINT32 style) {
  CControl::SetDisplayStyle(style);
  const auto *style32 = static_cast<const UINT32 *>(Data());
  if (style32 == nullptr) return;
  minLength_ = maxLength_ = 0;
  NUMBER_LIMITS limits;
  if (IsNumberStyle(style) && ReadNumberLimits(Data(), &limits)) {
    format_ = limits.Format;
    minLength_ = CountValueDigits(limits.Minimum, format_);
    maxLength_ = CountValueDigits(limits.Maximum, format_);
    return;
  }
  if ((style == DISPLAY_STYLE_TEXT || style == DISPLAY_STYLE_PASSWORD) && *style32 == kEditStyleRange) {
    const auto *range = static_cast<const EDIT_RANGE_DATA *>(Data());
    minLength_ = range->Minimum;
    maxLength_ = range->Maximum;
  }
}

void CMultiLineEditBox::SetValue(void *value, UINTN size) {
  CControl::SetValue(value, size);
  label_->SetText(kEmpty, 0);  // the label lets go of the buffers before they are freed
  text_.reset();
  undo_.reset();
  length_ = 0;
  valueText_.reset();
  // The text is shown whenever there is a value: the item binding gives a box made for display
  // alone no edit record, and such a box would stay blank. Editing still needs the record's limits.
  if (Value() != nullptr) {
    valueText_ = ValueTextFormatter(std::span<const UINT8>(static_cast<const UINT8 *>(Value()), ValueSize()),
                                    displayStyle, format_);
    if (Data() != nullptr && maxLength_ != 0) {
      const size_t bytes = (static_cast<size_t>(maxLength_) + 1) * sizeof(CHAR16);
      text_ = AllocateZeroed<CHAR16>(bytes);
      undo_ = AllocateZeroed<CHAR16>(bytes);
      if (!undo_) text_.reset();  // no edit without its undo
      if (text_) {
        UINT16 length = ShortTextChars(valueText_.get());
        if (length > maxLength_) length = maxLength_;
        if (length != 0) std::memcpy(text_.get(), valueText_.get(), length * sizeof(CHAR16));
        length_ = length;
      }
    }
  }
  if (caret_ > length_) caret_ = length_;
  ShowText();
  SizeAroundLabel();
}

// The label shows the text being edited, else the value's text, and lays it out again.
void CMultiLineEditBox::ShowText() {
  if (text_) {
    text_.get()[length_] = 0;
    label_->caretIndex = caret_;
    label_->SetText(text_.get(), length_);
  } else if (valueText_) {
    label_->SetText(valueText_.get(), ShortTextChars(valueText_.get()));
  } else {
    label_->SetText(kEmpty, 0);
  }
  label_->GetElement()->MarkDirty();
  BreakLines();
}

// --- Lines --------------------------------------------------------------------------------------------

INT32 CMultiLineEditBox::TextWidth() const {
  const CElement *labelElement = label_->GetElement();
  const INT32 width = labelElement->GetWidth() - 2 * label_->horizontalMargin - label_->leftInset - label_->rightInset;
  return width > 0 ? width : kUnboundedWidth;
}

float CMultiLineEditBox::LineHeight() const {
  return static_cast<float>(label_->fontSize) * label_->lineMultiplier + label_->lineExtra;
}

// The lines the label draws: broken at line feeds and where characters fill the width.
void CMultiLineEditBox::BreakLines() {
  lineCount_ = 0;
  if (!text_) return;
  const CHAR16 *text = text_.get();
  const gfx::Paint paint = label_->TextPaint();
  const INT32 width = TextWidth();
  UINT16 at = 0;
  while (at < length_ && lineCount_ < kMaxTrackedLines) {
    const INT32 count = FitTextCount(text + at, text + length_, paint, width);
    UINT16 next = static_cast<UINT16>(at + (count > 0 ? count : 1));
    if (next > length_) next = length_;
    const UINT16 end = next > at && text[next - 1] == kLineFeed ? static_cast<UINT16>(next - 1) : next;
    lines_[lineCount_++] = {at, end};
    at = next;
  }
}

UINT32 CMultiLineEditBox::LineCount() const {
  const bool endsInBreak = text_ && length_ != 0 && text_.get()[length_ - 1] == kLineFeed;
  return static_cast<UINT32>(lineCount_) + (endsInBreak ? 1 : 0);
}

// The caret after a line feed that ends the text sits on the empty line after it.
int CMultiLineEditBox::LineOfCaret() const {
  for (int i = 0; i < lineCount_; ++i) {
    const UINT16 next = i + 1 < lineCount_ ? lines_[i + 1].start : length_;
    if (caret_ < next || (caret_ == next && i + 1 == lineCount_ && caret_ <= lines_[i].end)) return i;
  }
  return lineCount_;
}

INT32 CMultiLineEditBox::CaretX(int line) const {
  if (line >= lineCount_) return 0;
  const CHAR16 *text = text_.get();
  return MeasureTextWidth(text + lines_[line].start, text + caret_, label_->TextPaint());
}

UINT16 CMultiLineEditBox::IndexNearX(int line, INT32 x) const {
  if (line >= lineCount_) return length_;
  const Line &record = lines_[line];
  const CHAR16 *text = text_.get();
  const gfx::Paint paint = label_->TextPaint();
  UINT16 best = record.start;
  INT32 bestDistance = x < 0 ? -x : x;
  for (UINT16 i = static_cast<UINT16>(record.start + 1); i <= record.end; ++i) {
    const INT32 distance = MeasureTextWidth(text + record.start, text + i, paint) - x;
    const INT32 magnitude = distance < 0 ? -distance : distance;
    if (magnitude < bestDistance) {
      best = i;
      bestDistance = magnitude;
    }
  }
  return best;
}

// --- Keys -----------------------------------------------------------------------------------------------

bool CMultiLineEditBox::Insert(CHAR16 character) {
  if (!text_ || length_ >= maxLength_) return false;
  std::memcpy(undo_.get(), text_.get(), (static_cast<size_t>(maxLength_) + 1) * sizeof(CHAR16));
  CHAR16 *text = text_.get();
  std::memmove(text + caret_ + 1, text + caret_, (length_ - caret_) * sizeof(CHAR16));
  text[caret_] = character;
  ++length_;
  ++caret_;
  return true;
}

void CMultiLineEditBox::UndoInsertion() {
  std::memcpy(text_.get(), undo_.get(), (static_cast<size_t>(maxLength_) + 1) * sizeof(CHAR16));
  --caret_;
  --length_;
  ShowText();
}

void CMultiLineEditBox::WarnLineLimit() {
  if (&FillConfirmPopup == nullptr) return;
  const MSGBOX_TEMPLATE warning = {0, kTitleWarning, kEngineHiiHandleValue, kMessageLineLimit};
  FillConfirmPopup(&warning, kWarningAction);
  if (&ShowItemTree != nullptr && &ConfirmationPopupRoot != nullptr) {
    if (ITEM_NODE *popup = ConfirmationPopupRoot()) ShowItemTree(popup, nullptr);
  }
}

bool CMultiLineEditBox::OnKey(UINT32 action) {
  Ref<CView> hold = Ref<CView>::Share(this);
  bool inserted = false;
  switch (action) {
    case ACTION_LEFT:
      if (length_ != 0 && caret_ != 0) --caret_;
      break;
    case ACTION_RIGHT:
      if (caret_ < length_) ++caret_;
      break;
    case ACTION_UP:
    case ACTION_DOWN: {
      const int line = LineOfCaret();
      const int target = action == ACTION_UP ? line - 1 : line + 1;
      if (target >= 0 && target < lineCount_) caret_ = IndexNearX(target, CaretX(line));
      break;
    }
    case ACTION_BACKSPACE:
      if (text_ && caret_ != 0) {
        CHAR16 *text = text_.get();
        std::memmove(text + caret_ - 1, text + caret_, (length_ - caret_) * sizeof(CHAR16));
        --length_;
        --caret_;
      }
      break;
    case ACTION_NEXT:
      return false;
    default: {
      if (GetLastKeyScanCode() != 0 || !text_ || length_ >= maxLength_) break;
      CHAR16 character = GetLastKeyChar();
      if (character == kCarriageReturn) character = kLineFeed;
      // Other control characters (a Tab or Backspace that came without a scan code) are no text.
      if (character == 0 || (character < kFirstPrintable && character != kLineFeed)) break;
      inserted = Insert(character);
      break;
    }
  }
  ShowText();
  // Only an insertion can add a line; undoing anything else would bring back a stale text.
  if (inserted && LineCount() > kMaxLines) {
    UndoInsertion();
    WarnLineLimit();
  }
  return true;
}

// --- Focus and pointer ----------------------------------------------------------------------------------

void CMultiLineEditBox::OnClick(int32_t x, int32_t y, UINT32, CElement *) {
  if (IsInactive()) return;
  if (text_) {
    caret_ = length_;
    const float top = static_cast<float>(label_->GetElement()->GetY());
    for (int i = 0; i < lineCount_; ++i) {
      if (top + LineHeight() * static_cast<float>(i + 1) >= static_cast<float>(y - kClickSlackY)) {
        caret_ = IndexNearX(i, x - kClickSlackX);
        break;
      }
    }
    ShowText();
  }
  RequestInputPanel(kInputPanelText);
  UpdateStateVisuals();
}

void CMultiLineEditBox::OnFocus() {
  Ref<CView> hold = Ref<CView>::Share(this);
  CControl::OnFocus();
  if (IsDetached(*this)) return;
  label_->caretShown = true;
  label_->GetElement()->MarkDirty();
  UpdateStateVisuals();
}

// The text goes back into the value block, never past the size the block was given with.
void CMultiLineEditBox::OnBlur() {
  Ref<CView> hold = Ref<CView>::Share(this);
  CControl::OnBlur();
  if (IsDetached(*this)) return;
  if (text_ && length_ != 0 && Value() != nullptr) {
    auto *block = static_cast<CHAR16 *>(const_cast<void *>(Value()));
    const size_t room = ValueSize() / sizeof(CHAR16);
    if (room != 0) {
      const size_t copied = length_ < room ? length_ : room - 1;
      std::memcpy(block, text_.get(), copied * sizeof(CHAR16));
      block[copied] = 0;
    }
  }
  label_->caretShown = false;
  label_->GetElement()->MarkDirty();
  UpdateStateVisuals();
  ReleaseInputPanel();
}

void CMultiLineEditBox::OnPointerUpOutside(int32_t, int32_t, UINT32, CElement *) {
  if (IsInactive()) return;
  if (!InputPanelKeepsPointer()) ReleaseInputPanel();
}

// --- Geometry, attributes and looks -----------------------------------------------------------------------

void CMultiLineEditBox::OnWidthChanged() {
  CTextEntry::OnWidthChanged();
  BreakLines();
}

void CMultiLineEditBox::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  INT32 inset = 0;
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    if (node->Id == kAttrTextInset || node->Id == kAttrLabelX) inset += 2 * AttributeInt(*node);
  }
  label_->leftInset = inset;
  ApplyLabelAttributes(list);
  ShowText();
}

void CMultiLineEditBox::UpdateStateVisuals() {
  CElement *main = GetElement();
  UINT32 text = textColour;
  if (GetState() == kControlDisabled) {
    if (mainFills[1] != 0 && mainFills[1] != main->GetFillColour()) main->SetFillColour(mainFills[1]);
    text = textColours[1];
  } else if (IsFocused()) {
    if (mainFills[0] != 0 && mainFills[0] != main->GetFillColour()) main->SetFillColour(mainFills[0]);
    text = textColours[0];
  } else if (mainFill != main->GetFillColour()) {
    main->SetFillColour(mainFill);
  }
  CElement *labelElement = label_->GetElement();
  if (text != 0 && text != labelElement->GetForeColour()) labelElement->SetForeColour(text);
}
