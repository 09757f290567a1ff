// The list box and the option tags.
#include "gui/toolkit/widgets/list_box.h"

#include <cstring>

#include "gui/toolkit/widgets/modal_state.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/linear_box_layout.h"
#include "gui/toolkit/widgets/scroll_view.h"
#include "gui/toolkit/widgets/value_support.h"

namespace {

UINT32 HexDigit(CHAR16 c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return 0;  // any other character counts as 0
}

// A pool copy of `length` characters, terminated; the control that takes it frees it.
CHAR16 *CopyChars(const CHAR16 *text, UINTN length, UINTN *bytes) {
  *bytes = (length + 1) * sizeof(CHAR16);
  return CopyTextChars(text, length).release();
}

}  // namespace

UINT32 TagHexNumber(const CHAR16 *text, UINTN from, UINTN digits) {
  UINT32 value = 0;
  for (UINTN i = 0; i < digits; ++i) value = (value << 4) | HexDigit(text[from + i]);
  return value;
}

std::optional<COLOUR_TAG> ParseColourTag(const CHAR16 *text) {
  const UINTN length = TextChars(text);
  if (length < kColourTagTextStart) return std::nullopt;
  if (text[0] != u'[' || text[1] != u':' || text[kTagKindAt] != u'C') return std::nullopt;
  COLOUR_TAG tag;
  tag.length = TagHexNumber(text, kTagLengthAt, kTagLengthDigits);
  const UINTN available = length - kColourTagTextStart;
  if (tag.length > available) tag.length = static_cast<UINT32>(available);
  tag.textColour = TagHexNumber(text, kColourTagTextAt, kColourDigits);
  tag.fillColour = TagHexNumber(text, kColourTagFillAt, kColourDigits);
  tag.chars = text + kColourTagTextStart;
  return tag;
}

bool IsStatusTag(const CHAR16 *text) {
  if (TextChars(text) < kStatusTagTextStart) return false;
  return text[0] == u'[' && text[1] == u':' && text[kStatusTagEnd] == u']';
}

const EDIT_OPTION_LIST_DATA *OptionListOf(const void *data, UINT32 editStyle) {
  if (data == nullptr || editStyle != EDIT_STYLE_OPTION_LIST) return nullptr;
  const auto *list = static_cast<const EDIT_OPTION_LIST_DATA *>(data);
  return list->Entries != nullptr ? list : nullptr;
}

const CHAR16 *OptionText(const EDIT_OPTION_LIST_DATA *list, UINT32 index) {
  if (list == nullptr || list->Entries == nullptr || index >= list->Count) return nullptr;
  return list->Entries[index].Text;
}

bool HidesStatusOption(const EDIT_OPTION_LIST_DATA *list) {
  return list != nullptr && list->Count == 3 && IsStatusTag(OptionText(list, 2));
}

// --- Construction ---------------------------------------------------------------------------------

CListBox::CListBox(CElement *parent) : CControl(parent) {
  CElement *main = GetElement();
  main->SetFill(true);
  main->SetBorder(true);
  main->SetShadow(true);
  fillColour = stateFills[0] = kBoxFill;
  borderColour = stateBorders[0] = kBoxBorder;
  scroll_ = new CScrollView(content_, kTrackVertical);
  rows_ = CElement::Create(scroll_->Viewport());
  // The rows follow their content's height; their width is the content's (a row width of 0 would
  // leave every row 10 px narrower than nothing).
  rows_->SetAutoHeight(true);
  layout_ = CLinearBoxLayout::Create(true, 0, 0);
  rows_->SetLayoutManager(layout_);
  layout_->Release();
  scroll_->SetScrolledElement(rows_);
  relay_ = CClickRelay::Make(this, RowChosen);
  PlaceX();
  PlaceY();
}

CListBox::~CListBox() {
  relay_->Detach();
  if (scroll_ != nullptr) scroll_->Release();
}

// --- Pointer, focus and geometry ------------------------------------------------------------------

void CListBox::OnPointerUpOutside(int32_t, int32_t, UINT32, CElement *) {
  if (!reportRelease_) return;
  widgets::KeepAlive keep(*this);
  widgets::ReportItemEvent(*this, widgets::kNeedFocusable, widgets::kEventEscape);
}

void CListBox::OnClick(int32_t, int32_t, UINT32, CElement *) {}

void CListBox::OnFocus() {
  CControl::OnFocus();
  UpdateStateVisuals();
  if (CListRow *row = Row(static_cast<UINT32>(Bounded(focus_)))) row->OnFocus();
}

void CListBox::OnBlur() {
  CControl::OnBlur();
  UpdateStateVisuals();
  if (CListRow *row = Row(static_cast<UINT32>(Bounded(focus_)))) row->OnBlur();
}

void CListBox::PlaceX() {
  scroll_->Viewport()->SetX(content_->GetX() + 1);
  rows_->SetX(content_->GetX() + 1);
}

void CListBox::PlaceY() {
  rows_->SetY(content_->GetY());
  scroll_->Viewport()->SetY(content_->GetY() + RowsInsetY());
}

void CListBox::OnXChanged() {
  PlaceX();
}

void CListBox::OnYChanged() {
  PlaceY();
}

void CListBox::OnWidthChanged() {
  CControl::OnWidthChanged();
  if (!rows_->GetAutoWidth()) rows_->SetWidth(content_->GetWidth() - kRowsInset);
  scroll_->Viewport()->SetWidth(content_->GetWidth() - kRowsInset);
}

void CListBox::OnHeightChanged() {
  CControl::OnHeightChanged();
  if (!rows_->GetAutoHeight()) rows_->SetHeight(content_->GetHeight());
  scroll_->Viewport()->SetHeight(content_->GetHeight() - 2 * RowsInsetY());
}

// --- Attributes, value and rows -------------------------------------------------------------------

void CListBox::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    const UINT32 colour = widgets::AttributeNumber(*node);
    switch (node->Id) {
      case ATTR_LIST_ROWS_AUTO_SIZE:
        // Auto height only: the rows keep the content's width.
        rows_->SetAutoHeight(widgets::AttributeFlag(*node));
        break;
      case ATTR_LIST_REPORT_RELEASE:
        reportRelease_ = widgets::AttributeFlag(*node);
        break;
      default:
        ApplyColourAttribute(node->Id, colour);
        break;
    }
  }
  // The box takes the colours of its look now, not at the first focus change.
  UpdateStateVisuals();
}

void CListBox::ApplyColourAttribute(UINT32 id, UINT32 colour) {
  switch (id) {
    case 1010:
      textColour = colour;
      return;
    case 1011:
      // The rows stand a little in from the box's edges, so a box that kept its first black takes
      // the list's fill too: it would otherwise frame the rows with a dark strip.
      mainFill = colour;
      if (colour != 0 && stateFills[0] == kBoxFill) fillColour = stateFills[0] = colour;
      return;
    case 1012:
      textColours[0] = colour;
      return;
    case 1013:
      mainFills[0] = colour;
      return;
    case 1014:
      textColours[2] = colour;
      return;
    case 1015:
      mainFills[2] = colour;
      return;
    default:
      if (id >= ATTR_ROW_COLOUR_FIRST && id <= ATTR_ROW_COLOUR_LAST) rowColours_[id - ATTR_ROW_COLOUR_FIRST] = colour;
      return;
  }
}

UINT32 CListBox::RowColourOr(RowColour which, UINT32 fallback) const {
  return rowColours_[which] != 0 ? rowColours_[which] : fallback;
}

CListRow *CListBox::MakeRow(UINT32 index) {
  auto *row = new CListRow(rows_, rows_->GetWidth());
  row->Release();  // the rows element holds it
  auto set = [](UINT32 &field, UINT32 colour) {
    if (colour != 0) field = colour;
  };
  set(row->textColour, RowColourOr(kNormalText, textColour));
  set(row->mainFill, RowColourOr(kNormalFill, mainFill));
  set(row->textColours[0], RowColourOr(kFocusedText, textColours[0]));
  set(row->mainFills[0], RowColourOr(kFocusedFill, mainFills[0]));
  set(row->textColours[2], RowColourOr(kHoveredText, textColours[2]));
  set(row->mainFills[2], RowColourOr(kHoveredFill, mainFills[2]));
  set(row->textColours[3], RowColourOr(kHoveredFocusedText, textColours[3]));
  set(row->mainFills[3], RowColourOr(kHoveredFocusedFill, mainFills[3]));
  set(row->textColours[1], textColours[1]);
  if (CTextLabel *label = row->Label()) {
    if (fontSize > 0) label->fontSize = fontSize;
    if (fontGuid) label->fontGuid = &*fontGuid;
    label->GetElement()->SetForeColour(row->textColour);
  }
  row->SetRowListener(relay_.Get(), index);
  return row;
}

void CListBox::ShowRow(CListRow *row, bool shown) {
  CElement *main = row->GetElement();
  row->SetState(shown ? kControlNormal : kControlHidden);
  main->SetAcceptsPointer(shown);
  main->SetFocusable(shown);
}

// Rows stand kRowInset in from both edges of the rows, so a marked row's fill sits evenly in the
// box. A list with more rows than it shows scrolls, and its scroll bar lies under the viewport's
// last pixels: there the rows end a gap before that lane, so their fill neither hides nor touches it.
INT32 CListBox::RowWidth() {
  const INT32 full = rows_->GetWidth() - 2 * kRowInset;
  if (rowCount_ <= visibleRows_) return full;
  const INT32 laneStart = scroll_->Viewport()->GetWidth() - CScrollView::kThumbInset;
  const INT32 clear = laneStart - kBarGap - rows_->GetX() - kRowInset;
  return clear < full ? clear : full;
}

void CListBox::FillRow(CListRow *row, const EDIT_OPTION_LIST_DATA *list, UINT32 index) {
  row->SetDisplayStyle(list->Entries[index].DisplayStyle);
  row->GetElement()->SetWidth(RowWidth());
  const CHAR16 *text = list->Entries[index].Text;
  UINTN bytes = 0;
  if (std::optional<COLOUR_TAG> tag = ParseColourTag(text)) {
    if (tag->length != 0) {
      CHAR16 *copy = CopyChars(tag->chars, tag->length, &bytes);
      row->textColour = tag->textColour;
      row->mainFill = tag->fillColour;
      row->SetRowText(PoolPtr<CHAR16>(copy), static_cast<UINT16>(tag->length));
      row->OnFocus();
      row->OnBlur();
    }
  } else if (TextChars(text) == 0) {
    // A row that showed an earlier option's text shows nothing for an option without one.
    CHAR16 *copy = CopyChars(u"", 0, &bytes);
    row->SetRowText(PoolPtr<CHAR16>(copy), 0);
  } else {
    CHAR16 *copy = CopyChars(text, TextChars(text), &bytes);
    row->SetValue(copy, copy != nullptr ? bytes : 0);
  }
  row->GetElement()->SetX(kRowInset);
}

void CListBox::SetData(void *data) {
  CControl::SetData(data);
  const EDIT_OPTION_LIST_DATA *list = Options();
  if (list == nullptr) return;
  visibleRows_ = kMaxVisibleRows;
  rowCount_ = list->Count - (HidesStatusOption(list) ? 1 : 0);
  if (rowCount_ < kMaxVisibleRows) visibleRows_ = static_cast<UINT16>(rowCount_);
  INT32 total = 0;
  for (UINT32 j = 0; j < rowCount_; ++j) {
    CListRow *row = j < made_.size() ? made_[j] : nullptr;
    if (row == nullptr) {
      row = MakeRow(j);
      made_.push_back(row);
    }
    ShowRow(row, true);
    FillRow(row, list, j);
    if (j < visibleRows_) total += row->GetElement()->GetHeight();
  }
  // Rows of a longer earlier list stay made, but hidden and deaf: they stand for no option.
  for (UINT32 j = rowCount_; j < made_.size(); ++j) ShowRow(made_[j], false);
  rows_->Relayout();
  CElement *main = GetElement();
  if (rows_->GetAutoHeight() && total > 0) {
    main->SetHeight(total + kBoxPadding);
    heightPadded_ = true;
  } else if (!rows_->GetAutoHeight()) {
    // The padding is added once, not at every refresh.
    if (!heightPadded_) main->SetHeight(content_->GetHeight() + kBoxPadding);
    heightPadded_ = true;
  }
  focus_ = static_cast<INT16>(Bounded(focus_));
}

void CListBox::SetValue(void *value, UINTN size) {
  CControl::SetValue(value, size);
  if (Value() == nullptr || displayStyle != DISPLAY_STYLE_OPTION) return;
  UINT16 index = 0;
  std::memcpy(&index, Value(), ValueSize() < sizeof(index) ? ValueSize() : sizeof(index));
  selected_ = static_cast<INT16>(index);
  if (!HasRows() || selected_ < 0 || selected_ >= visibleRows_) return;
  if (focus_ >= 0 && focus_ < visibleRows_) {
    if (CListRow *row = Row(static_cast<UINT32>(focus_))) row->OnBlur();
  }
  focus_ = selected_;
}

void CListBox::SetState(UINT32 state) {
  CControl::SetState(state);
  UpdateStateVisuals();
  if (state == kControlHidden) return;
  for (UINT32 i = 0; i < rowCount_ && i < made_.size(); ++i) made_[i]->SetState(state);
}

// --- Choosing and keys ------------------------------------------------------------------------

void CListBox::RowChosen(CControl *owner, UINT32 index) {
  auto *box = static_cast<CListBox *>(owner);
  if (!widgets::MayReport(*box, widgets::kNeedFocusable)) return;
  gListPopupChosenRow = static_cast<UINT16>(index);
  if (gModalPopupActive) {
    gListPopupAnswer = 1;
    CGuiManager::Instance().modalEnd = true;
    return;
  }
  widgets::ReportItemEventWord(*box, widgets::kNeedFocusable, widgets::kEventActivate, index);
}

INT32 CListBox::Bounded(INT32 index) const {
  if (index < 0 || !HasRows()) return 0;
  return index > LastRow() ? LastRow() : index;
}

void CListBox::MoveFocus(INT32 to) {
  if (!HasRows()) return;
  to = Bounded(to);
  if (CListRow *from = Row(static_cast<UINT32>(Bounded(focus_)))) from->OnBlur();
  focus_ = static_cast<INT16>(to);
  if (CListRow *row = Row(static_cast<UINT32>(to))) row->OnFocus();
}

void CListBox::BringIntoView(INT32 index, bool now) {
  CListRow *row = Row(static_cast<UINT32>(Bounded(index)));
  if (row == nullptr) return;
  CElement *label = row->GetInnerElement();
  // The rows show between the box's insets: a row is brought in up to the inset's edge.
  const INT32 margin = static_cast<INT32>(static_cast<float>(RowsInsetY()) * widgets::ScaleY());
  const INT32 top = content_->GetAbsoluteY() + RowsInsetY();
  const INT32 bottom = content_->GetAbsoluteY() + content_->GetHeight() - RowsInsetY();
  UINT32 kind = 0;
  if (label->GetAbsoluteY() < top)
    kind = kAlignLeading;
  else if (label->GetAbsoluteY() + label->GetHeight() > bottom)
    kind = kAlignTrailing;
  if (kind == 0) return;
  if (now) {
    ScrollToShowNow(rows_, label, content_, margin, kind);
  } else {
    ScrollToShow(rows_, label, content_, margin, kSlideVertical, kind);
  }
}

void CListBox::FocusSelectedRow() {
  if (!HasRows()) return;
  MoveFocus(selected_);
  BringIntoView(focus_, true);
}

// '+' and '-' choose the next or previous row with wrap-around and report it at once.
void CListBox::Step(INT32 delta) {
  if (!HasRows()) return;
  INT32 next = focus_ + delta;
  if (delta > 0 && focus_ >= LastRow()) next = 0;
  if (delta < 0 && focus_ <= 0) next = LastRow();
  MoveFocus(next);
  selected_ = focus_;
  CElement *main = GetElement();
  const bool wasFocusable = main->GetFocusable();
  main->SetFocusable(true);
  if (CListRow *row = Row(static_cast<UINT32>(focus_))) row->Activate();
  // A handler may have taken the list box away: its element then has no parent.
  main->SetFocusable(wasFocusable);
}

void CListBox::StepSelection(INT32 delta) {
  if (!HasRows()) return;
  widgets::KeepAlive keep(*this);
  MoveFocus(selected_);
  Step(delta);
}

bool CListBox::OnKey(UINT32 action) {
  widgets::KeepAlive keep(*this);
  const bool hide3 = HidesStatusOption(Options());
  switch (action) {
    case ACTION_SELECT:
      if (CListRow *row = Row(static_cast<UINT32>(Bounded(focus_)))) row->Activate();
      return true;
    case ACTION_PLUS:
      Step(1);
      return true;
    case ACTION_MINUS:
      Step(-1);
      return true;
    case ACTION_ABORT:
      widgets::ReportItemEvent(*this, widgets::kNeedFocusable, widgets::kEventEscape);
      if (HasRows()) {
        const INT16 keepFocus = focus_;
        MoveFocus(selected_);
        focus_ = keepFocus;
      }
      return true;
    case ACTION_UP:
      MoveFocus(focus_ > 0 ? focus_ - 1 : 0);
      BringIntoView(focus_, false);
      return true;
    case ACTION_DOWN:
      if (HasRows() && focus_ < LastRow()) MoveFocus(focus_ + 1);
      BringIntoView(focus_, false);
      return true;
    case ACTION_PAGE_UP: {
      if (hide3 || !HasRows()) return true;
      const INT32 top = content_->GetAbsoluteY();
      for (INT32 i = Bounded(focus_); i >= 0; --i) {
        if (Row(static_cast<UINT32>(i))->GetInnerElement()->GetAbsoluteY() >= top) continue;
        INT32 to = i - visibleRows_ + 1;
        MoveFocus(to < 0 ? 0 : to);
        BringIntoView(focus_, false);
        break;
      }
      return true;
    }
    case ACTION_PAGE_DOWN: {
      if (hide3 || !HasRows()) return true;
      const INT32 bottom = content_->GetAbsoluteY() + content_->GetHeight();
      for (INT32 i = Bounded(focus_); i <= LastRow(); ++i) {
        CElement *label = Row(static_cast<UINT32>(i))->GetInnerElement();
        if (label->GetAbsoluteY() + label->GetHeight() <= bottom) continue;
        MoveFocus(i + visibleRows_ - 1);
        BringIntoView(focus_, false);
        break;
      }
      return true;
    }
    case ACTION_HOME:
      MoveFocus(0);
      BringIntoView(focus_, false);
      return true;
    case ACTION_END:
      MoveFocus(LastRow());
      BringIntoView(focus_, false);
      return true;
    case ACTION_NEXT:
      return CControl::OnKey(action);
    default:
      return false;
  }
}
