// The widget sheet: one of every widget type in each of its looks (normal, hovered, focused,
// disabled), dressed in the theme, composed into one picture. The picture is compared with the
// reference kept beside this file and written where the screenshots are collected.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "board/base/image_set.h"
#include "data/art/gui_images.h"
#include "data/theme/theme.h"
#include "gfx/glyph_cache.h"
#include "gfx/typeface.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/widgets/button.h"
#include "gui/toolkit/widgets/check_box.h"
#include "gui/toolkit/widgets/clock_widget.h"
#include "gui/toolkit/widgets/date_time_editor.h"
#include "gui/toolkit/widgets/drop_down.h"
#include "gui/toolkit/widgets/drag_list_container.h"
#include "gui/toolkit/widgets/edit_box.h"
#include "gui/toolkit/widgets/fan_curve_chart.h"
#include "gui/toolkit/widgets/flow_container.h"
#include "gui/toolkit/widgets/horizontal_list_container.h"
#include "gui/toolkit/widgets/icon_text_item.h"
#include "gui/toolkit/widgets/labeled_image.h"
#include "gui/toolkit/widgets/line_chart.h"
#include "gui/toolkit/widgets/list_box.h"
#include "gui/toolkit/widgets/multi_line_edit_box.h"
#include "gui/toolkit/widgets/ordered_container.h"
#include "gui/toolkit/widgets/page_container.h"
#include "gui/toolkit/widgets/popup_container.h"
#include "gui/toolkit/widgets/progress_bar.h"
#include "gui/toolkit/widgets/separator.h"
#include "gui/toolkit/widgets/static_text.h"
#include "gui/toolkit/widgets/tree_node_container.h"
#include "gui/toolkit/widgets/vertical_list_container.h"
#include "tests/unit/gui_toolkit/font_support.h"
#include "tests/unit/widgets_values/fixture.h"
#include "tests/unit/widgets_values/png_io.h"

namespace widget_test {
namespace {

// The name column and the four looks must fit in this width: 184 + 4 * 208 = 1016.
constexpr INT32 kSheetWidth = 1024;
constexpr INT32 kNameWidth = 184;
constexpr INT32 kCellWidth = 208;
constexpr INT32 kGap = theme::Space(2);
// Kinds numbered from here on get a child row in the test, if they have an inner element to put it
// in. The fan chart is left out, because a child there would count as a point of its curve.
constexpr UINT32 kFirstContainerType = 2001;
constexpr UINT32 kFanChartType = 2009;  // its children are its points
// The order is the order of the columns and the index into kLookNames, so the two change together.
// kLookCount stays last, as it sizes the names and ends the loops.
enum Look { kNormal, kHovered, kFocused, kDisabled, kLookCount };
constexpr const CHAR16 *kLookNames[kLookCount] = {u"normal", u"hovered", u"focused", u"disabled"};

// The theme's colours as attribute rows, shared by every widget of the sheet.
void ThemeColours(Attributes &a) {
  a.Number(ATTR_TEXT_COLOR, theme::Text)
      .Number(ATTR_TEXT_COLOR_FOCUSED, theme::Accent)
      .Number(ATTR_TEXT_COLOR_DISABLED, theme::TextDisabled)
      .Number(ATTR_TEXT_COLOR_HOVERED, theme::Text)
      .Number(ATTR_TEXT_COLOR_HOVERED_FOCUSED, theme::Accent)
      .Number(ATTR_FILL_COLOR_FOCUSED, theme::AccentDim)
      .Number(ATTR_FILL_COLOR_HOVERED, theme::BorderStrong)
      .Number(ATTR_FILL_COLOR_HOVERED_FOCUSED, theme::AccentDim)
      .Number(ATTR_BORDER_NORMAL, theme::Border)
      .Number(ATTR_BORDER_FOCUSED, theme::Accent)
      .Number(ATTR_BORDER_DISABLED, theme::Border)
      .Number(ATTR_BORDER_HOVERED, theme::BorderStrong)
      .Number(ATTR_BORDER_HOVERED_FOCUSED, theme::Accent)
      .Number(ATTR_FILL_NORMAL, theme::SurfaceRaised)
      .Number(ATTR_FILL_FOCUSED, theme::SurfaceRaised)
      .Number(ATTR_FILL_DISABLED, theme::Surface)
      .Number(ATTR_FILL_HOVERED, theme::SurfaceRaised)
      .Number(ATTR_FILL_HOVERED_FOCUSED, theme::SurfaceRaised);
}

// Sets the position too: every widget starts theme::Space(2) in from the left and top of its
// parent, so w and h must leave room for that inset in the cell.
void Size(Attributes &a, UINT32 w, UINT32 h) {
  a.Number(ATTR_X, theme::Space(2)).Number(ATTR_Y, theme::Space(2)).Number(ATTR_WIDTH, w).Number(ATTR_HEIGHT, h);
}

// A widget kind of the sheet: its type, its class, how high its row is, and how it is made and fed.
struct Kind {
  // Not unique in the list: the list box and the drop-down have two rows each. It decides whether
  // a child row is added and whether the focused text's contrast is measured.
  UINT32 type;
  const CHAR16 *name;
  // Height of the cell, without the kGap that follows each row. It has to hold the widget, its
  // inset and whatever the widget opens below itself.
  INT32 height;
  // Called once for each look, so four separate controls come from one entry. The control is made
  // under the given cell, and the caller gives up the reference it gets from the making.
  std::function<CControl *(CElement *)> make;
  std::function<void(CControl *, Attributes &)> dress;  // attributes beyond the theme's
  // May be null, for a widget that needs no value to show itself.
  std::function<void(CControl *)> feed;                 // edit data and value, after the attributes
};

// The lambda captures nothing, so the function can be stored and called again for each look. T
// needs a constructor that takes the parent element.
template <typename T>
std::function<CControl *(CElement *)> Make() {
  return [](CElement *parent) -> CControl * { return new T(parent); };
}

void Text(CControl *c, const CHAR16 *text) {
  c->SetDisplayStyle(DISPLAY_STYLE_TEXT);
  WidgetTest::GiveText(*c, text);
}

// The option list is in place before the value that picks one of its entries is set. The same
// three options serve the plain list box and both drop-downs.
void Options(CControl *c, UINT16 selected) {
  c->SetEditStyle(EDIT_STYLE_OPTION_LIST);
  c->SetData(MakeOptionList({u"Enabled", u"Disabled", u"Auto"}));
  c->SetDisplayStyle(DISPLAY_STYLE_OPTION);
  c->SetValue(OptionIndex(selected), sizeof(UINT64));
}

// A history that rises and falls, so that the line chart's curve and its fill both show.
const LINE_CHART_SETUP kHistorySetup = {0, {}, 100, {}};
// A triangle wave of period 64 on a slow rise of 1 every 48 samples. Sample 0 is 25, sample 32 is
// 25 + 64 + 0 = 89, and sample 100 has phase 36 and triangle 28, so it is 25 + 56 + 2 = 83. The
// cast to CLineChart holds because only the line chart's entry uses this feed.
void FeedHistory(CControl *c) {
  auto *chart = static_cast<CLineChart *>(c);
  const std::span<UINT16> values = chart->Values();
  for (size_t i = 0; i < values.size(); ++i) {
    const INT32 phase = static_cast<INT32>(i % 64);
    const INT32 triangle = phase < 32 ? phase : 64 - phase;
    values[i] = static_cast<UINT16>(25 + triangle * 2 + static_cast<INT32>(i / 48));
  }
  // The samples were written straight into the chart's own storage, past any setter, so the redraw
  // has to be asked for here.
  chart->GetElement()->MarkDirty();
}

// The fan curve chart's five points, each a 21 x 21 picture whose centre is a corner of the curve.
constexpr INT32 kFanPoint = 21;
// Integer division gives 10, the middle pixel of a 21 pixel picture with 10 on either side. The
// chart gets it as its plot offset in both directions, which shifts the curve from the points'
// top-left corners to their centres.
constexpr INT32 kFanPlotOffset = kFanPoint / 2;
// The points are plain images placed in the chart's inner element, and the chart finds its curve
// in these children. It runs after the chart's attributes are applied.
void FeedFanPoints(CControl *c) {
  auto *chart = static_cast<CFanCurveChart *>(c);
  // Top-left corners of the pictures, left to right. A smaller y is higher up, so the curve climbs
  // from (0, 60) to (172, 0); with the offset of 10 the first corner of the curve lies at (10,
  // 70).
  constexpr INT32 kPoints[5][2] = {{0, 60}, {40, 48}, {90, 30}, {140, 8}, {172, 0}};
  for (const auto &at : kPoints) {
    auto *point = new CImage(chart->GetInnerElement());
    // The parent's tree keeps the point from here on, which is why the pointer is still used
    // below.
    point->Release();
    Attributes a;
    a.Number(ATTR_WIDTH, kFanPoint).Number(ATTR_HEIGHT, kFanPoint);
    a.Number(ATTR_IMAGE_ID_NORMAL, gui_images::kFanPoint, 2);
    point->ApplyAttributes(a.List());
    point->GetElement()->SetX(at[0]);
    point->GetElement()->SetY(at[1]);
    point->SetState(kControlNormal);
  }
  // Mode and snapshot come after the loop, when all five points have their places.
  chart->SetMode(kFanModeManual);
  chart->SaveSnapshot();
}

// A sliding panel shows its items only once the pointer touched its top-right corner.
void OpenSlidingPanel(CControl *c) {
  CElement *main = c->GetElement();
  // Four pixels in from the right edge and from the top: (188, 4) for a panel 192 wide. The width
  // must already be set, so this can only run as a feed, after the attributes. The slide itself
  // takes time and is finished by the timer passes in the test.
  c->OnPointerHover(main->GetWidth() - 4, 4, 0, main);
}

// One constant moment for the two editors and for the session's clock, so that the picture does
// not depend on when the test runs. The fields not set here are zero.
EFI_TIME SheetTime() {
  EFI_TIME time = {};
  time.Year = 2024;
  time.Month = 3;
  time.Day = 7;
  time.Hour = 9;
  time.Minute = 5;
  return time;
}

// The order here is the order of the rows from top to bottom. Adding or removing an entry, or
// changing a height, changes the sheet's size or moves the rows below, so the reference picture
// has to be made again. For each look the test calls make, dress and feed in that order, with the
// attributes applied between dress and feed.
std::vector<Kind> Kinds() {
  auto none = [](CControl *, Attributes &) {};
  return {
      {CONTROL_TYPE_STATIC_TEXT, u"1001 static text", 40, Make<CStaticText>(),
       [](CControl *, Attributes &a) { Size(a, 192, 24); }, [](CControl *c) { Text(c, u"Boot priority"); }},
      {1002, u"1002 button", 48, Make<CButton>(),
       [](CControl *, Attributes &a) {
         Size(a, 160, 32);
         a.Number(ATTR_FILL_COLOR, theme::SurfaceRaised).Number(ATTR_CLASS_VALUE, 1, 1).Number(328, 1, 1);
       },
       [](CControl *c) { Text(c, u"Save & Exit"); }},
      {CONTROL_TYPE_CHECK_BOX, u"1003 check box", 46, Make<CCheckBox>(),
       [](CControl *, Attributes &a) {
         Size(a, 100, 30);
         // Position matters: entry i goes to attribute ATTR_CHECK_ID_FIRST + i. The ids come in
         // pairs of on and off, in the order normal, disabled, hovered and focused together,
         // hovered, focused. Index 4, for example, is the checked picture for hovered and focused.
         const UINT16 ids[10] = {gui_images::kCheckOnNormal,         gui_images::kCheckOffNormal,
                                 gui_images::kCheckOnDisabled,       gui_images::kCheckOffDisabled,
                                 gui_images::kCheckOnHoveredFocused, gui_images::kCheckOffHoveredFocused,
                                 gui_images::kCheckOnHovered,        gui_images::kCheckOffHovered,
                                 gui_images::kCheckOnFocused,        gui_images::kCheckOffFocused};
         for (UINT32 i = 0; i < 10; ++i) a.Number(ATTR_CHECK_ID_FIRST + i, ids[i], 2);
       },
       [](CControl *c) { WidgetTest::GiveValue(*c, static_cast<UINT8>(1)); }},
      {CONTROL_TYPE_LIST_BOX, u"1004 list box", 104, Make<CListBox>(),
       [](CControl *, Attributes &a) {
         Size(a, 192, 80);
         a.Number(1010, theme::Text)
             .Number(1012, theme::TextOnAccent)
             .Number(1013, theme::Accent)
             .Number(1014, theme::Text);
         a.Number(1015, theme::BorderStrong).Number(ATTR_FONT_SIZE, theme::kFontBody);
       },
       [](CControl *c) { Options(c, 1); }},
      // More options than it shows: the scroll bar's thumb stays in sight beside the rows.
      {CONTROL_TYPE_LIST_BOX, u"1004 list box, scrolling", 240, Make<CListBox>(),
       [](CControl *, Attributes &a) {
         Size(a, 192, 80);
         a.Number(1010, theme::Text).Number(1011, theme::SurfaceRaised).Number(1012, theme::TextOnAccent);
         a.Number(1013, theme::Accent).Number(ATTR_FONT_SIZE, theme::kFontSmall);
       },
       [](CControl *c) {
         c->SetEditStyle(EDIT_STYLE_OPTION_LIST);
         c->SetData(MakeOptionList({u"Port 1", u"Port 2", u"Port 3", u"Port 4", u"Port 5", u"Port 6", u"Port 7",
                                    u"Port 8", u"Port 9", u"Port 10", u"Port 11", u"Port 12"}));
         c->SetDisplayStyle(DISPLAY_STYLE_OPTION);
         c->SetValue(OptionIndex(0), sizeof(UINT64));
       }},
      {CONTROL_TYPE_IMAGE, u"1005 image", 64, Make<CImage>(),
       [](CControl *, Attributes &a) {
         Size(a, 48, 48);
         a.Number(ATTR_IMAGE_ID_NORMAL, gui_images::kTuningIcon, 2);
       },
       nullptr},
      {1006, u"1006 edit box", 48, Make<CEditBox>(),
       [](CControl *, Attributes &a) {
         Size(a, 160, 32);
         a.Number(ATTR_FILL_COLOR, theme::SurfaceRaised);
       },
       [](CControl *c) { Text(c, u"192.168.0.1"); }},
      {CONTROL_TYPE_DROP_DOWN, u"1008 drop-down", 48, Make<CDropDown>(),
       [](CControl *, Attributes &a) {
         Size(a, 192, 32);
         a.Number(ATTR_FILL_FLAG, 0, 1).Number(ATTR_FILL_COLOR, theme::SurfaceRaised).Number(ATTR_HORIZONTAL_INSET, 4);
         a.Number(ATTR_IMAGE_ID_NORMAL, gui_images::kDropDownBox, 2);
         a.Number(ATTR_DROP_LABEL_X, theme::Space(2))
             .Number(ATTR_DROP_BUTTON_WIDTH, 24)
             .Number(ATTR_DROP_BUTTON_HEIGHT, 24);
         a.Number(ATTR_FONT_SIZE, theme::kFontBody).Number(1010, theme::Text).Number(1012, theme::TextOnAccent);
         a.Number(1013, theme::Accent).Number(1014, theme::Text).Number(1015, theme::BorderStrong);
       },
       [](CControl *c) { Options(c, 0); }},
      // As the setup pages dress it: a drawn box whose border carries the focus, the label at the
      // box's edge, and its list open below in the list's own colours.
      {CONTROL_TYPE_DROP_DOWN, u"1008 drop-down, open", 136, Make<CDropDown>(),
       [](CControl *, Attributes &a) {
         // The box takes 26 of the cell's 136 pixels; the rest is room for the list that opens
         // below it.
         Size(a, 192, 26);
         a.Number(ATTR_FILL_COLOR, theme::SurfaceRaised).Number(ATTR_FONT_SIZE, theme::kFontBody);
         a.Number(ATTR_DROP_BUTTON_WIDTH, 24).Number(ATTR_DROP_BUTTON_HEIGHT, 24);
         a.Number(ATTR_LIST_COLOUR_FIRST + 1, theme::SurfaceRaised)
             .Number(ATTR_ROW_COLOUR_FIRST + CListBox::kNormalText, theme::Text)
             .Number(ATTR_ROW_COLOUR_FIRST + CListBox::kNormalFill, theme::SurfaceRaised)
             .Number(ATTR_ROW_COLOUR_FIRST + CListBox::kFocusedText, theme::TextOnAccent)
             .Number(ATTR_ROW_COLOUR_FIRST + CListBox::kFocusedFill, theme::Accent);
       },
       [](CControl *c) {
         // The options and the selected value go in before the list is opened, so that it opens
         // filled. Each of the four looks has its own drop-down, and all four stand open at once.
         // The cast matches the class that this entry's make creates.
         Options(c, 1);
         static_cast<CDropDown *>(c)->Open();
       }},
      {CONTROL_TYPE_GAUGE, u"1009 gauge", 176, Make<CGauge>(),
       [](CControl *, Attributes &a) {
         Size(a, 160, 160);
         a.Number(ATTR_GAUGE_START_ANGLE, 0).Number(ATTR_GAUGE_END_ANGLE, 270);
       },
       [](CControl *c) {
         // The style and the type of the value go together: both are 16 bits wide here, and 450
         // would not fit in a byte.
         c->SetDisplayStyle(DISPLAY_STYLE_UINT16);
         WidgetTest::GiveValue(*c, static_cast<UINT16>(450));
       }},
      {CONTROL_TYPE_DATE_EDITOR, u"1010 date editor", 40, Make<CDateEditor>(),
       [](CControl *, Attributes &a) { Size(a, 192, 24); },
       [](CControl *c) {
         // This editor and the time editor are given the same whole EFI_TIME; the display style
         // tells which half of it is meant.
         c->SetDisplayStyle(DISPLAY_STYLE_DATE);
         WidgetTest::GiveValue(*c, SheetTime());
       }},
      {CONTROL_TYPE_TIME_EDITOR, u"1011 time editor", 40, Make<CTimeEditor>(),
       [](CControl *, Attributes &a) { Size(a, 192, 24); },
       [](CControl *c) {
         c->SetDisplayStyle(DISPLAY_STYLE_TIME);
         WidgetTest::GiveValue(*c, SheetTime());
       }},
      {CONTROL_TYPE_PROGRESS_BAR, u"1012 progress bar", 28, Make<CProgressBar>(),
       [](CControl *, Attributes &a) {
         Size(a, 192, 12);
         a.Number(ATTR_FILL_COLOR, theme::BorderStrong);
       },
       [](CControl *c) { WidgetTest::GiveValue(*c, static_cast<UINT32>(50)); }},
      {CONTROL_TYPE_LIST_ITEM, u"1013 list item", 40, Make<CListItem>(),
       [](CControl *, Attributes &a) { Size(a, 192, 24); }, [](CControl *c) { Text(c, u"Boot Option #1"); }},
      {1014, u"1014 multi-line edit", 104, Make<CMultiLineEditBox>(),
       [](CControl *, Attributes &a) {
         Size(a, 192, 88);
         a.Number(ATTR_FILL_COLOR, theme::SurfaceRaised);
       },
       [](CControl *c) { Text(c, u"Two lines of\nnotes"); }},
      {CONTROL_TYPE_CLOCK, u"1015 clock", 76, Make<CClock>(),
       [](CControl *, Attributes &a) {
         Size(a, 176, 60);
         a.Number(ATTR_ICON_ID_FIRST, gui_images::kClockButton, 2);
       },
       nullptr},
      {1016, u"1016 line chart", 64, Make<CLineChart>(),
       [](CControl *, Attributes &a) {
         Size(a, 192, 48);
         // The attribute carries a pointer, not a copy of the setup. The setup is a constant at
         // namespace scope, so it outlives every chart that points to it.
         a.Address(ATTR_CHART_SETUP, &kHistorySetup);
       },
       FeedHistory},
      {1017, u"1017 labeled image", 64, Make<CLabeledImage>(),
       [](CControl *, Attributes &a) {
         Size(a, 56, 24);
         a.Number(ATTR_IMAGE_ID_NORMAL, gui_images::kReadoutCell, 2);
       },
       [](CControl *c) { Text(c, u"3200"); }},
      {1018, u"1018 separator", 24, Make<CSeparator>(),
       [](CControl *, Attributes &a) {
         Size(a, 192, 2);
         a.Number(ATTR_TEXT_COLOR, theme::BorderStrong);
       },
       nullptr},
      {CONTROL_TYPE_ANIMATED_IMAGE, u"1019 animated image", 64, Make<CAnimatedImage>(),
       [](CControl *, Attributes &a) { Size(a, 48, 48); }, nullptr},
      {CONTROL_TYPE_ICON_BUTTON, u"1020 icon button", 64, Make<CIconButton>(),
       [](CControl *, Attributes &a) {
         Size(a, 48, 48);
         a.Number(ATTR_IMAGE_ID_NORMAL, gui_images::kTuningIcon, 2);
       },
       nullptr},
      {CONTROL_TYPE_TOGGLE_SWITCH, u"1021 toggle switch", 40, Make<CToggleSwitch>(),
       [](CControl *, Attributes &a) {
         Size(a, 48, 24);
         // The four image rows do not follow the looks here: the normal row carries the off
         // picture, the focused row the ring, the hovered row the on picture and the last row the
         // on picture under the pointer. Filling them by their names would mix up the switch's
         // states.
         a.Number(ATTR_IMAGE_ID_NORMAL, gui_images::kToggleOff, 2)
             .Number(ATTR_IMAGE_ID_FOCUSED, gui_images::kToggleRing, 2);
         a.Number(ATTR_IMAGE_ID_HOVERED, gui_images::kToggleOn, 2)
             .Number(ATTR_IMAGE_ID_HOVERED_FOCUSED, gui_images::kToggleOnHovered, 2);
       },
       [](CControl *c) { static_cast<CToggleSwitch *>(c)->SetOn(true); }},
      {1022, u"1022 icon and text", 40, Make<CIconTextItem>(), [](CControl *, Attributes &a) { Size(a, 192, 24); },
       [](CControl *c) { Text(c, u"Favourite item"); }},
      {2001, u"2001 page", 56, Make<CPageContainer>(), [](CControl *, Attributes &a) { Size(a, 192, 40); }, nullptr},
      {2002, u"2002 vertical list", 56, Make<CVerticalListContainer>(),
       [](CControl *, Attributes &a) { Size(a, 192, 40); }, nullptr},
      {2003, u"2003 horizontal list", 56, Make<CHorizontalListContainer>(),
       [](CControl *, Attributes &a) { Size(a, 192, 40); }, nullptr},
      {2004, u"2004 flow", 56, Make<CFlowContainer>(), [](CControl *, Attributes &a) { Size(a, 192, 40); }, nullptr},
      {2005, u"2005 sliding panel", 56, Make<CSlidingPanelContainer>(),
       [](CControl *, Attributes &a) { Size(a, 192, 40); }, OpenSlidingPanel},
      {2006, u"2006 ordered", 56, Make<COrderedContainer>(), [](CControl *, Attributes &a) { Size(a, 192, 40); },
       nullptr},
      {2007, u"2007 drag list", 56, Make<CDragListContainer>(),
       [](CControl *, Attributes &a) {
         Size(a, 192, 40);
         a.Number(ATTR_LAYOUT_FIRST, 0);  // a vertical list
       },
       nullptr},
      {2008, u"2008 tree node", 40, Make<CTreeNodeContainer>(),
       [](CControl *, Attributes &a) {
         Size(a, 192, 24);
         a.Number(ATTR_EXPANDABLE, 1, 1)
             .Number(ATTR_TREE_EXPANDED_ICON, gui_images::kTreeExpanded, 2)
             .Number(ATTR_TREE_COLLAPSED_ICON, gui_images::kTreeCollapsed, 2)
             .Number(ATTR_LABEL_X, theme::Space(5))
             .Number(ATTR_FONT_SIZE, theme::kFontBody);
       },
       [](CControl *c) { Text(c, u"Storage Configuration"); }},
      {2009, u"2009 fan curve chart", 96, Make<CFanCurveChart>(),
       [](CControl *, Attributes &a) {
         Size(a, 192, 80);
         // Both offsets are half a point's picture, matching the points that FeedFanPoints adds
         // afterwards. If kFanPoint changes, this follows by itself, but the positions in that
         // table do not.
         a.Number(ATTR_PLOT_OFFSET_X, kFanPlotOffset).Number(ATTR_PLOT_OFFSET_Y, kFanPlotOffset);
       },
       FeedFanPoints},
      {2010, u"2010 pop-up", 56, Make<CPopupContainer>(), [](CControl *, Attributes &a) { Size(a, 192, 40); }, nullptr},
      {2011, u"2011 setup page", 56, Make<CVornSetupPageContainer>(),
       [](CControl *, Attributes &a) { Size(a, 192, 40); }, nullptr},
  };
  (void)none;
}

// A caption in the sheet: a label the element tree owns, showing a text that outlives the sheet.
void Caption(CElement *parent, INT32 x, INT32 y, INT32 w, const CHAR16 *text, UINT32 colour, INT32 size) {
  // The label is filled in while this function still holds its own reference and is released at
  // the end; the tree under parent keeps it after that.
  auto *label = new CTextLabel(parent);
  label->fontSize = size;
  CElement *element = label->GetElement();
  element->SetX(x);
  element->SetY(y);
  element->SetWidth(w);
  // The box is 8 pixels higher than the font size, so a caption of size 12 would get a box 20
  // high.
  element->SetHeight(size + 8);
  element->SetForeColour(colour);
  INT32 length = 0;
  while (text[length] != 0) ++length;
  label->SetText(text, length);
  label->Release();
}

// Expects a control already in its normal state. Hover and focus are delivered straight to the
// control, past the pointer router and the focus chain, so the sheet can show a whole column of
// hovered and another of focused widgets at the same time.
void PutLook(CControl *control, Look look) {
  CElement *main = control->GetElement();
  // Keeps the element alive until the call is over, even if something run by the hover or the
  // focus lets go of it.
  Ref<CElement> hold = Ref<CElement>::Share(main);
  switch (look) {
    case kHovered:
      control->OnPointerHover(1, 1, 0, main);
      break;
    case kFocused:
      control->OnFocus();
      break;
    case kDisabled:
      control->SetState(kControlDisabled);
      break;
    default:
      control->UpdateStateVisuals();
      break;
  }
}

// Compares two pictures of the same size: close enough when few pixels differ by more than a
// little (glyph edges may move by a shade between builds).
struct Difference {
  // Mean absolute difference per colour channel, on the scale of 0 to 255.
  double meanChannel;
  // Share of the pixels, from 0 to 1, that have at least one channel more than 48 apart.
  double farShare;
};
// Both pictures must have the same number of pixels, and at least one: a's size bounds the reads
// of b and divides the sums. The test asserts equal sizes first, and ReadPng refuses a picture
// without pixels.
Difference Compare(const std::vector<UINT32> &a, const std::vector<UINT32> &b) {
  double sum = 0;
  size_t far = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
      // The channels become int before the subtraction, since an unsigned difference would wrap
      // below zero. For 0x102030 against 0x104470 the three differences are 64, 36 and 0: the sum
      // grows by 100 and the worst is 64, so the pixel counts as far.
      const int d = std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
      sum += d;
      if (d > worst) worst = d;
    }
    if (worst > 48) ++far;
  }
  return {sum / (3.0 * static_cast<double>(a.size())), static_cast<double>(far) / static_cast<double>(a.size())};
}

// Text contrast as the look asks for it (relative luminance, 4.5:1 for body text).
double Channel(UINT32 c) {
  // Turns an sRGB channel of 0 to 255 into linear light of 0 to 1. The straight branch near black
  // takes values up to 10, as 10 / 255 is about 0.0392; from 11 on the power curve applies.
  const double v = c / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double Luminance(UINT32 rgb) {
  // The weights add up to 1, so white has luminance 1 and black 0.
  return 0.2126 * Channel((rgb >> 16) & 0xFF) + 0.7152 * Channel((rgb >> 8) & 0xFF) + 0.0722 * Channel(rgb & 0xFF);
}
double Contrast(UINT32 a, UINT32 b) {
  // The 0.05 keeps the divisor above zero and sets the range: black on white is 1.05 / 0.05 = 21,
  // and equal colours give 1. The lighter one is always divided by the darker, so the order of the
  // arguments does not matter.
  const double la = Luminance(a) + 0.05, lb = Luminance(b) + 0.05;
  return la > lb ? la / lb : lb / la;
}

// The contrast of a widget's text on its ground, read from the picture: the ground is the colour
// most of the widget shows, the text the colour that stands out most from it (a glyph's core).
double TextContrastIn(const gfx::Bitmap &picture, const CElement &element) {
  // Counted without the alpha byte. The element's absolute position is used directly as picture
  // coordinates, which holds while the sheet is the root being composed and the element lies fully
  // inside it.
  std::map<UINT32, size_t> counts;
  const INT32 x0 = element.GetAbsoluteX(), y0 = element.GetAbsoluteY();
  for (INT32 y = y0; y < y0 + element.GetHeight(); ++y)
    for (INT32 x = x0; x < x0 + element.GetWidth(); ++x) ++counts[picture.PixelAt(x, y) & 0x00FFFFFF];
  UINT32 ground = 0;
  size_t most = 0;
  for (const auto &[colour, n] : counts) {
    // A tie goes to the smaller colour value, since the map runs in ascending order and only a
    // larger count replaces the ground.
    if (n > most) most = n, ground = colour;
  }
  // An element drawn in a single colour stays at 1.0, so a text that was not drawn at all on a
  // plain ground fails the 4.5 check.
  double best = 1.0;
  for (const auto &[colour, n] : counts) best = std::max(best, Contrast(colour, ground));
  return best;
}

// The narrow face of the product's texts.
gfx::Ref<gfx::Typeface> SheetTypeface() {
  return gui_test::FileTypeface(VORN_SHEET_FONT);
}

class WidgetSheet : public WidgetTest {};

// Builds a tree of its own, one row for each kind and one cell for each look, and lets the timer
// run until the moving parts have settled. The session's compositor then draws that tree into its
// back buffer, where the contrast of the focused texts is measured. The picture is written to a
// file, read back and compared with the reference. At the end the compositor, the screen and the
// default typeface are handed back to the session.
TEST_F(WidgetSheet, EveryWidgetInEveryLookMatchesTheReference) {
  // The board's own pictures, rendered from the artwork, instead of the tests' coloured squares, and
  // the narrow font of the product's texts.
  pictures.Remove();
  // Without the font the texts would not match the reference, so the test stops here, before the
  // sheet is built.
  ASSERT_TRUE(SheetTypeface());
  gfx::SetDefaultTypeface(SheetTypeface());
  session.uefi.Install(gImageSetProtocolGuid, const_cast<IMAGE_SET_PROTOCOL *>(&board::ImageSetProtocol()));
  // Comes after the new image set is installed, so that pictures kept from the former set are not
  // drawn into the sheet.
  FreeBitmapCache();
  session.uefi.SetTime(SheetTime());
  const std::vector<Kind> kinds = Kinds();
  // The 56 is the band for the title and the look names, and must equal the first y of the rows
  // below. Each kind adds the same step here as in the loop that places it.
  INT32 height = 56;
  for (const Kind &kind : kinds) height += kind.height + kGap;

  // It has no parent, so the test holds the reference and has to release it at the end, once the
  // compositor no longer uses the sheet.
  auto *sheet = new CElement(nullptr);
  sheet->SetWidth(kSheetWidth);
  sheet->SetHeight(height);
  sheet->SetFillColour(theme::Background);
  sheet->SetOpaqueSurface(true);
  Caption(sheet, kGap * 2, 12, kNameWidth, u"Widgets", theme::Text, theme::kFontTitle);
  for (int look = 0; look < kLookCount; ++look)
    Caption(sheet, kNameWidth + look * kCellWidth + kGap, 16, kCellWidth, kLookNames[look], theme::TextMuted,
            theme::kFontSmall);
  // The focused look of every widget that shows a text, to check its contrast once drawn.
  const std::vector<UINT32> kTextKinds = {CONTROL_TYPE_STATIC_TEXT,
                                          1002,
                                          1006,
                                          CONTROL_TYPE_DROP_DOWN,
                                          CONTROL_TYPE_DATE_EDITOR,
                                          CONTROL_TYPE_TIME_EDITOR,
                                          CONTROL_TYPE_LIST_ITEM,
                                          1014,
                                          1022,
                                          2008};
  // Plain pointers, valid because the sheet and everything in it live until after the contrast
  // check.
  std::vector<std::pair<UINT32, CElement *>> focusedTexts;
  INT32 y = 56;
  for (const Kind &kind : kinds) {
    Caption(sheet, kGap * 2, y + 4, kNameWidth - kGap * 2, kind.name, theme::TextMuted, theme::kFontSmall);
    for (int look = 0; look < kLookCount; ++look) {
      CElement *cell = CElement::Create(sheet);
      cell->SetX(kNameWidth + look * kCellWidth);
      cell->SetY(y);
      // Narrower than the column by kGap, which leaves the sheet's background showing between the
      // cells.
      cell->SetWidth(kCellWidth - kGap);
      cell->SetHeight(kind.height);
      cell->SetFillColour(theme::Surface);
      CControl *control = kind.make(cell);
      // Gives up the reference from the making. The cell's tree keeps the control, so the pointer
      // stays usable for as long as the sheet lives.
      control->Release();
      Attributes attributes;
      // The theme's rows go in first and the kind's own after them. A kind may name the same
      // attribute again, as the separator does with ATTR_TEXT_COLOR.
      ThemeColours(attributes);
      kind.dress(control, attributes);
      control->SetUserData(kItem);
      control->SetEventHandler(Reports::Handler);
      control->ApplyAttributes(attributes.List());
      if (kind.feed) kind.feed(control);
      // A container shows one child, so that its frame and layout can be seen.
      if (kind.type >= kFirstContainerType && kind.type != kFanChartType) {
        // A container without an inner element is drawn empty.
        if (CElement *inner = control->GetInnerElement()) {
          auto *child = new CStaticText(inner);
          child->Release();
          Attributes childAttributes;
          ThemeColours(childAttributes);
          Size(childAttributes, 120, 24);
          child->ApplyAttributes(childAttributes.List());
          Text(child, u"A child row");
          child->SetState(kControlNormal);
        }
      }
      control->SetFocusable(true);
      control->SetState(kControlNormal);
      // Last of all, once the widget has its value, its child and its normal state, so each look
      // is entered from the same starting point.
      PutLook(control, static_cast<Look>(look));
      // The match is by type, so both drop-down rows are measured. Only the focused column is
      // collected.
      if (look == kFocused && std::find(kTextKinds.begin(), kTextKinds.end(), kind.type) != kTextKinds.end())
        focusedTexts.emplace_back(kind.type, control->GetElement());
    }
    y += kind.height + kGap;
  }

  // Timer ticks: the clock shows the real-time clock instead of its first layout's template, and the
  // sliding panels finish sliding in.
  for (UINT32 ms = 0; ms < CSlidingPanelContainer::kSlideMs + 200; ms += 100) {
    // The session's clock is advanced by hand, 100 ms before each pass, so nothing waits for real
    // time. Together the passes move it at least 200 ms beyond the length of a slide.
    session.clockMs += 100;
    session.manager.RunModalPass();
  }

  // Composed into the compositor's back buffer, which takes the sheet's size; nothing goes to a screen.
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = CGopScreen::Instance().gop;
  // Saved above and put back at the end. While it is null, composing fills the back buffer only.
  CGopScreen::Instance().gop = nullptr;
  // The session's own root has to leave the compositor before the sheet can take its place.
  session.compositor.Detach();
  ASSERT_TRUE(session.compositor.Attach(sheet));
  session.compositor.Invalidate(sheet);
  // Every element is marked, so the picture shows the whole sheet and not only the parts that
  // changed last. The clock stands still during the passes that follow, so the contents do not
  // move while they are drawn.
  sheet->AddDirtySubtree();
  for (int i = 0; i < 6; ++i) session.manager.RunModalPass();
  const gfx::Bitmap &picture = session.compositor.BackBuffer();

  // The focus is plain to see and still readable: every focused text keeps 4.5:1 on its ground.
  for (const auto &[type, element] : focusedTexts) {
    EXPECT_GE(TextContrastIn(picture, *element), 4.5) << "control type " << type;
  }

  const char *shots = std::getenv("VORN_SCREENSHOT_DIR");
  // The directory comes from the environment, or from the build if that is not set. The picture is
  // written before the comparison, so a run that fails still leaves it to look at.
  const std::string out = std::string(shots != nullptr ? shots : VORN_SHEET_OUTPUT_DIR) + "/widget_sheet.png";
  EXPECT_TRUE(WritePng(picture, out)) << out;
  // The reference is replaced before it is read below, so an updating run compares the picture
  // with itself.
  if (std::getenv("VORN_UPDATE_REFERENCE") != nullptr) {
    EXPECT_TRUE(WritePng(picture, VORN_SHEET_REFERENCE));
  }

  UINT32 w = 0, h = 0;
  std::vector<UINT32> expected, actual;
  ASSERT_TRUE(ReadPng(VORN_SHEET_REFERENCE, &w, &h, &expected))
      << "no reference picture; make one with VORN_UPDATE_REFERENCE=1";
  // The new picture is read back from its file instead of taken from the bitmap, so both sides
  // have gone through the same RGB encoding. It also overwrites w and h, so the message below
  // shows the new size.
  ASSERT_TRUE(ReadPng(out, &w, &h, &actual));
  ASSERT_EQ(expected.size(), actual.size()) << "the sheet's size changed: " << w << " x " << h;
  const Difference difference = Compare(expected, actual);
  // Two limits for two kinds of change. The mean catches a slight shift over the whole sheet, and
  // the share catches strong changes in a small area: 0.002 allows about 2048 far pixels in 1024 x
  // 1000.
  EXPECT_LT(difference.meanChannel, 1.0);
  EXPECT_LT(difference.farShare, 0.002);

  // The compositor lets go of the sheet before the sheet is released. The session's root is
  // attached again while the screen is still null, and the screen comes back after that.
  session.compositor.Detach();
  sheet->Release();
  ASSERT_TRUE(session.compositor.Attach(session.root));
  CGopScreen::Instance().gop = gop;
  gfx::SetDefaultTypeface(nullptr);
  // Drops the glyphs drawn with the sheet's font, so that later tests start with the default
  // typeface and empty caches.
  gfx::PurgeGlyphCaches();
}

}  // namespace
}  // namespace widget_test
