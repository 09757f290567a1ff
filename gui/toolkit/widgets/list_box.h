// CListBox: the options of a question, or any list the front-end fills, as a column of rows in a
// scrolling box. One row is selected (the current option) and one carries the focus look, which the
// arrow, page, Home and End keys move; choosing a row reports its index, or ends the modal List
// pop-up with it. Also here: the colour and status tags that option texts may carry.
#pragma once

#include <optional>
#include <vector>

#include "gui/toolkit/control.h"
#include "gui/toolkit/edit_data.h"
#include "gui/toolkit/ref.h"
#include "gui/toolkit/widgets/static_text.h"
#include "uefi/base.h"

class CScrollView;
class CLinearBoxLayout;

inline constexpr UINT32 CONTROL_TYPE_LIST_BOX = 1004;

inline constexpr UINT32 ATTR_LIST_ROWS_AUTO_SIZE = 390;
inline constexpr UINT32 ATTR_LIST_REPORT_RELEASE = 408;
// The list box's own state colours (normal, focused, hovered; text then fill), then the row
// overrides 1016-1023.
inline constexpr UINT32 ATTR_LIST_COLOUR_FIRST = 1010;
inline constexpr UINT32 ATTR_LIST_COLOUR_LAST = 1015;
inline constexpr UINT32 ATTR_ROW_COLOUR_FIRST = 1016;
inline constexpr UINT32 ATTR_ROW_COLOUR_LAST = 1023;

// Tags at the start of an option's text: "[:", a kind letter, and from position 4 the number of
// characters to show, in two upper-case hexadecimal digits.
inline constexpr UINTN kTagKindAt = 2;
inline constexpr UINTN kTagLengthAt = 4;
inline constexpr UINTN kTagLengthDigits = 2;
// The hexadecimal number of `digits` characters from `from`; a character that is no upper-case digit
// counts as 0. The caller has checked that the text is that long.
UINT32 TagHexNumber(const CHAR16 *text, UINTN from, UINTN digits);

// "[:C" tag: the text shows `length` characters from position 25 in its own colours, each eight
// digits from positions 7 and 16.
inline constexpr UINTN kColourTagTextAt = 7;
inline constexpr UINTN kColourTagFillAt = 16;
inline constexpr UINTN kColourDigits = 8;
struct COLOUR_TAG {
  UINT32 length;  // already cut to the text's end
  UINT32 textColour;
  UINT32 fillColour;
  const CHAR16 *chars;
};
inline constexpr UINTN kColourTagTextStart = 25;
// A text too short for its tag, or no text, carries no tag.
std::optional<COLOUR_TAG> ParseColourTag(const CHAR16 *text);
// '[' ':' and ']' at 0, 1 and 12; the letter at 7 names the colour.
bool IsStatusTag(const CHAR16 *text);
inline constexpr UINTN kStatusTagColourAt = 7;
inline constexpr UINTN kStatusTagEnd = 12;
inline constexpr UINTN kStatusTagTextStart = 13;
// The entries of a record, when it is an option list with entries.
const EDIT_OPTION_LIST_DATA *OptionListOf(const void *data, UINT32 editStyle);
// The entry's text, null when the list or the entry has none.
const CHAR16 *OptionText(const EDIT_OPTION_LIST_DATA *list, UINT32 index);
// True when a list of exactly three options ends with a status tag: only two rows show.
bool HidesStatusOption(const EDIT_OPTION_LIST_DATA *list);

class CListBox : public CControl {
 public:
  static constexpr UINT16 kMaxVisibleRows = 10;
  static constexpr INT32 kRowInset = 10;  // rows stand 10 px in from the left and from the right
  // The first and the last row stand this far from the box's inner edges, so a marked row at either
  // end keeps the same strip of the box around it.
  static constexpr INT32 kRowsMargin = 4;
  static constexpr INT32 kBoxPadding = 2 * (kShadowInset + kRowsMargin);  // the box is this much higher than its rows
  static constexpr INT32 kRowsInset = 4;  // the rows are this much narrower than the content
  static constexpr INT32 kBarGap = 4;     // between a scrolling list's rows and its scroll bar
  static constexpr UINT32 kBoxFill = 0xFF000000;
  static constexpr UINT32 kBoxBorder = 0xFFFFFFFF;
  enum RowColour {
    kNormalText,
    kNormalFill,
    kFocusedText,
    kFocusedFill,
    kHoveredText,
    kHoveredFill,
    kHoveredFocusedText,
    kHoveredFocusedFill,
    kRowColourCount
  };

  explicit CListBox(CElement *parent);
  ~CListBox() override;

  void OnPointerUpOutside(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetValue(void *value, UINTN size) override;
  void SetData(void *data) override;
  // A disabled list box shows its rows disabled too.
  void SetState(UINT32 state) override;
  CElement *GetInnerElement() override { return rows_; }

  // The drop-down shares its value and option list with its list: it hands them over here.
  const EDIT_OPTION_LIST_DATA *Options() const { return OptionListOf(Data(), editStyle); }
  INT16 SelectedIndex() const { return selected_; }
  INT16 FocusIndex() const { return focus_; }
  UINT16 VisibleRows() const { return visibleRows_; }
  UINT32 RowCount() const { return rowCount_; }
  CListRow *Row(UINT32 index) const { return index < rowCount_ && index < made_.size() ? made_[index] : nullptr; }
  CElement *RowsElement() const { return rows_; }
  CScrollView *ScrollView() const { return scroll_; }
  // Moves the focus look to the selected row and brings it into view at once (a list that opens).
  void FocusSelectedRow();
  // '+' and '-' of a closed drop-down: the step starts from the selected row, wherever the focus
  // look stands.
  void StepSelection(INT32 delta);
  // The list box's colour attributes 1010-1023; the drop-down hands its own on.
  void ApplyColourAttribute(UINT32 id, UINT32 colour);

 private:
  static void RowChosen(CControl *owner, UINT32 index);
  void PlaceX();
  void PlaceY();
  INT32 RowWidth();
  CListRow *MakeRow(UINT32 index);
  void FillRow(CListRow *row, const EDIT_OPTION_LIST_DATA *list, UINT32 index);
  void ShowRow(CListRow *row, bool shown);
  // Moves the focus look from the focus row to row `to`, which becomes the focus row.
  void MoveFocus(INT32 to);
  void BringIntoView(INT32 index, bool now);
  void Step(INT32 delta);
  INT32 LastRow() const { return static_cast<INT32>(rowCount_) - 1; }
  bool HasRows() const { return rowCount_ > 0; }
  INT32 Bounded(INT32 index) const;
  // From the content's top and bottom to the rows' viewport: the shadow's inset and the rows' margin.
  INT32 RowsInsetY() const { return shadowInset + kRowsMargin; }
  UINT32 RowColourOr(RowColour which, UINT32 fallback) const;

  INT16 selected_ = 0;
  INT16 focus_ = 0;
  UINT16 visibleRows_ = kMaxVisibleRows;
  UINT32 rowCount_ = 0;
  CElement *rows_ = nullptr;            // under the scroll view's viewport, which holds it
  CScrollView *scroll_ = nullptr;       // one reference
  CLinearBoxLayout *layout_ = nullptr;  // held by the rows element
  std::vector<CListRow *> made_;        // every row made, in order; the element tree holds them
  UINT32 rowColours_[kRowColourCount] = {};
  bool reportRelease_ = false;
  bool heightPadded_ = false;
  Ref<CClickRelay> relay_;
};
