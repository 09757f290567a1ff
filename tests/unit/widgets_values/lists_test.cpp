// The list box and the drop-down: rows from option lists and their tags, the keys that move the
// focus look and choose, the bounds every index keeps, and the drop-down's list opening and closing.
#include "gui/toolkit/widgets/modal_state.h"
#include "gui/toolkit/widgets/button.h"
#include "gui/toolkit/widgets/drop_down.h"
#include "gui/toolkit/widgets/list_box.h"
#include "gui/toolkit/widgets/screen_state.h"
#include "gui/toolkit/widgets/scroll_view.h"
#include "tests/unit/widgets_values/fixture.h"

namespace widget_test {
namespace {

using Lists = WidgetTest;

std::vector<std::u16string> Numbered(int count) {
  std::vector<std::u16string> texts;
  for (int i = 0; i < count; ++i) {
    std::u16string text = u"Option ";
    if (i >= 10) text += static_cast<char16_t>(u'0' + i / 10);
    text += static_cast<char16_t>(u'0' + i % 10);
    texts.push_back(text);
  }
  return texts;
}

std::u16string RowText(CListRow *row) {
  return std::u16string(row->Label()->Text(), static_cast<size_t>(row->Label()->TextLength()));
}

CListBox *MakeList(CElement *parent, const std::vector<std::u16string> &texts, UINT16 selected = 0) {
  auto *list = new CListBox(parent);
  list->Release();
  list->GetElement()->SetWidth(300);
  list->SetEditStyle(EDIT_STYLE_OPTION_LIST);
  list->SetDisplayStyle(DISPLAY_STYLE_OPTION);
  list->SetData(MakeOptionList(texts));
  list->SetValue(OptionIndex(selected), sizeof(UINT64));
  return list;
}

UINT32 ReportedIndex() {
  return Reports::log.empty() ? 0xFFFFFFFF : Reports::log.back().Word();
}

// A marked row at either end of the box keeps the same strip of the box around it: the first row stands as far
// below the box's top as the last row in view stands above its foot, with or without scrolling.
TEST_F(Lists, TheFirstAndTheLastRowInViewStandEquallyFarFromTheBoxEdges) {
  for (const int count : {2, 3, 15}) {
    CListBox *list = MakeList(page, Numbered(count));
    CElement *main = list->GetElement();
    CElement *first = list->Row(0)->GetElement();
    CElement *last = list->Row(static_cast<UINT32>(list->VisibleRows() - 1))->GetElement();
    const INT32 above = first->GetAbsoluteY() - main->GetAbsoluteY();
    const INT32 below = main->GetAbsoluteY() + main->GetHeight() - (last->GetAbsoluteY() + last->GetHeight());
    EXPECT_EQ(above, below) << count << " rows";
    EXPECT_EQ(above, CControl::kShadowInset + CListBox::kRowsMargin) << count << " rows";
  }
}

TEST_F(Lists, AFifteenOptionListIsTenRowsHighAndScrollsTheEleventhIntoView) {
  CListBox *list = MakeList(page, Numbered(15));
  ASSERT_EQ(list->RowCount(), 15u);
  EXPECT_EQ(list->VisibleRows(), 10);
  INT32 rows = 0;
  for (UINT32 i = 0; i < 10; ++i) rows += list->Row(i)->GetElement()->GetHeight();
  EXPECT_EQ(list->GetElement()->GetHeight(), rows + CListBox::kBoxPadding);
  for (int i = 0; i < 10; ++i) list->OnKey(ACTION_DOWN);
  EXPECT_EQ(list->FocusIndex(), 10);
  for (int i = 0; i < 5; ++i) {
    session.clockMs += 100;
    session.Settle();
  }
  CElement *label = list->Row(10)->GetInnerElement();
  CElement *content = list->Content();
  // It ends where the rows' viewport ends: the shadow's inset and the rows' margin above the content's foot.
  EXPECT_EQ(label->GetAbsoluteY() + label->GetHeight(),
            content->GetAbsoluteY() + content->GetHeight() - CControl::kShadowInset - CListBox::kRowsMargin);
  // A second SetData keeps the height: the padding is added once.
  list->SetData(MakeOptionList(Numbered(15)));
  EXPECT_EQ(list->GetElement()->GetHeight(), rows + CListBox::kBoxPadding);
  // The list scrolls, so its rows end before the scroll bar's lane, where the thumb is drawn beneath them;
  // a list that shows all its rows keeps them full width, less the same inset at either edge.
  CElement *viewport = list->ScrollView()->Viewport();
  CElement *row = list->Row(0)->GetElement();
  EXPECT_LE(row->GetAbsoluteX() + row->GetWidth(),
            viewport->GetAbsoluteX() + viewport->GetWidth() - CScrollView::kThumbInset);
  CListBox *shortList = MakeList(page, Numbered(3));
  EXPECT_EQ(shortList->Row(0)->GetElement()->GetWidth(),
            shortList->RowsElement()->GetWidth() - 2 * CListBox::kRowInset);
}

TEST_F(Lists, PlusAndMinusStepWithWrapAroundAndReport) {
  CListBox *list = MakeList(page, Numbered(4), 3);
  Bind(*list, false);
  list->OnKey(ACTION_PLUS);
  EXPECT_EQ(ReportedIndex(), 0u) << "reported although the list box is not focusable";
  EXPECT_FALSE(list->GetElement()->GetFocusable()) << "the earlier flag is put back";
  list->OnKey(ACTION_MINUS);
  EXPECT_EQ(ReportedIndex(), 3u);
  list->SetFocusable(true);
  list->OnKey(ACTION_MINUS);
  EXPECT_EQ(ReportedIndex(), 2u);
  EXPECT_TRUE(list->GetElement()->GetFocusable());
  EXPECT_EQ(list->SelectedIndex(), 2);
}

TEST_F(Lists, AStatusTagAsThirdOfThreeOptionsLeavesTwoRows) {
  CListBox *list = MakeList(page, {u"Normal", u"Fast", u"[:S_04_R____]Failure"});
  Bind(*list);
  EXPECT_EQ(list->RowCount(), 2u);
  list->OnKey(ACTION_END);
  EXPECT_EQ(list->FocusIndex(), 1) << "End goes to the last row shown";
  list->OnKey(ACTION_PLUS);
  EXPECT_EQ(ReportedIndex(), 0u);
  list->OnKey(ACTION_PAGE_DOWN);  // pages do nothing with a hidden status row
  EXPECT_EQ(list->FocusIndex(), 0);
}

TEST_F(Lists, AColourTagShowsItsCharactersInItsColoursAndShortTagsAreText) {
  CListBox *list =
      MakeList(page, {u"[:C_05_FFFF0000_FF000000]Hello world", u"[:C_09_FF00FF00_FF000000]Hi", u"[:C_05", u"Plain"});
  EXPECT_EQ(RowText(list->Row(0)), u"Hello");
  EXPECT_EQ(list->Row(0)->Label()->GetElement()->GetForeColour(), 0xFFFF0000u);
  EXPECT_EQ(list->Row(0)->GetElement()->GetFillColour(), 0xFF000000u);
  EXPECT_EQ(RowText(list->Row(1)), u"Hi") << "the count is cut at the text's end";
  EXPECT_EQ(RowText(list->Row(2)), u"[:C_05") << "too short for a tag";
  EXPECT_EQ(RowText(list->Row(3)), u"Plain");
}

TEST_F(Lists, EscReportsAndPutsTheFocusLookBackOnTheSelectedRow) {
  CListBox *list = MakeList(page, Numbered(5), 1);
  list->OnFocus();
  list->OnKey(ACTION_DOWN);
  list->OnKey(ACTION_DOWN);
  EXPECT_EQ(list->FocusIndex(), 3);
  list->OnKey(ACTION_ABORT);  // no handler: only the look goes back
  EXPECT_TRUE(Reports::log.empty());
  EXPECT_EQ(list->FocusIndex(), 3);
  Bind(*list);
  list->OnKey(ACTION_ABORT);
  EXPECT_EQ(Reports::Codes(), std::vector<UINT32>{widgets::kEventEscape});
}

TEST_F(Lists, AShorterListHidesTheRowsItNoLongerHas) {
  CListBox *list = MakeList(page, Numbered(6));
  Bind(*list);
  CListRow *surplus = list->Row(5);
  list->SetData(MakeOptionList(Numbered(3)));
  EXPECT_EQ(list->RowCount(), 3u);
  EXPECT_EQ(list->Row(5), nullptr);
  EXPECT_FALSE(surplus->GetElement()->GetVisible());
  EXPECT_FALSE(surplus->GetElement()->GetAcceptsPointer());
  list->OnKey(ACTION_END);
  list->OnKey(ACTION_SELECT);
  EXPECT_EQ(ReportedIndex(), 2u);
  // A click on a row reports that row; a click on the box itself reports nothing.
  ClickAt(list->Row(1)->GetElement(), 2, 2);
  EXPECT_EQ(ReportedIndex(), 1u);
  ClickAt(list->GetElement(), 1, 1);
  EXPECT_EQ(Reports::log.size(), 2u);
}

TEST_F(Lists, EveryIndexStaysWithinTheRowsThatExist) {
  auto *empty = new CListBox(page);
  empty->Release();
  Bind(*empty);
  empty->SetDisplayStyle(DISPLAY_STYLE_OPTION);
  empty->SetValue(OptionIndex(200), sizeof(UINT64));
  for (UINT32 key : {ACTION_SELECT, ACTION_PLUS, ACTION_MINUS, ACTION_UP, ACTION_DOWN, ACTION_HOME, ACTION_END,
                     ACTION_PAGE_UP, ACTION_PAGE_DOWN, ACTION_ABORT})
    empty->OnKey(key);
  EXPECT_EQ(Reports::Codes(), std::vector<UINT32>{widgets::kEventEscape});
  CListBox *list = MakeList(page, Numbered(3), 200);
  Bind(*list);
  list->OnKey(ACTION_SELECT);
  list->OnKey(ACTION_MINUS);
  EXPECT_LT(ReportedIndex(), 3u);
}

TEST_F(Lists, WhileTheListPopUpRunsModallyAChoiceEndsItsLoop) {
  CListBox *list = MakeList(page, Numbered(4));
  Bind(*list);
  gModalPopupActive = TRUE;
  session.manager.modalEnd = false;
  list->OnKey(ACTION_DOWN);
  list->OnKey(ACTION_DOWN);
  list->OnKey(ACTION_SELECT);
  gModalPopupActive = FALSE;
  EXPECT_TRUE(Reports::log.empty());
  EXPECT_EQ(gListPopupChosenRow, 2);
  EXPECT_EQ(gListPopupAnswer, 1);
  EXPECT_TRUE(session.manager.modalEnd);
  session.manager.modalEnd = false;
}

// --- Drop-down --------------------------------------------------------------------------------

CDropDown *MakeDropDown(CElement *parent, const std::vector<std::u16string> &texts, UINT16 selected) {
  auto *drop = new CDropDown(parent);
  drop->Release();
  CElement *main = drop->GetElement();
  main->SetX(10);
  main->SetY(10);
  Attributes attributes;
  attributes.Number(ATTR_WIDTH, 260)
      .Number(ATTR_HEIGHT, 32)
      .Number(ATTR_DROP_BUTTON_WIDTH, 24)
      .Number(ATTR_DROP_BUTTON_HEIGHT, 24);
  // The order of the item tree's passes: attributes, then edit data, then the value.
  drop->ApplyAttributes(attributes.List());
  drop->SetEditStyle(EDIT_STYLE_OPTION_LIST);
  drop->SetData(MakeOptionList(texts));
  drop->SetDisplayStyle(DISPLAY_STYLE_OPTION);
  drop->SetValue(OptionIndex(selected), sizeof(UINT64));
  WidgetTest::Bind(*drop);
  return drop;
}

std::u16string Shown(CDropDown *drop) {
  return std::u16string(drop->Label()->Text(), static_cast<size_t>(drop->Label()->TextLength()));
}

TEST_F(Lists, AClosedDropDownStepsFromItsSelectedOptionWithoutOpening) {
  struct Case {
    UINT16 stored;
    UINT32 key, reported;
  };
  const Case cases[] = {{14, ACTION_PLUS, 0}, {0, ACTION_MINUS, 14}, {12, ACTION_PLUS, 13}, {3, ACTION_MINUS, 2}};
  for (const Case &c : cases) {
    CDropDown *drop = MakeDropDown(page, Numbered(15), c.stored);
    EXPECT_EQ(Shown(drop), Numbered(15)[c.stored]);
    Reports::Clear();
    EXPECT_TRUE(drop->OnKey(c.key));
    EXPECT_EQ(ReportedIndex(), c.reported) << c.stored;
    EXPECT_FALSE(drop->IsOpen());
    EXPECT_FALSE(drop->List()->GetElement()->GetVisible());
  }
}

TEST_F(Lists, EnterOpensDownChoosesAndTheListCloses) {
  CDropDown *drop = MakeDropDown(page, Numbered(15), 0);
  EXPECT_TRUE(drop->OnKey(ACTION_SELECT));
  EXPECT_TRUE(drop->IsOpen());
  EXPECT_FALSE(gScreenSettled);
  CElement *list = drop->List()->GetElement();
  EXPECT_TRUE(list->GetVisible());
  EXPECT_EQ(list->GetY(), 32 + 2);  // two pixels under the box
  for (int i = 0; i < 11; ++i) drop->OnKey(ACTION_DOWN);
  drop->OnKey(ACTION_SELECT);
  EXPECT_EQ(Reports::Codes(), std::vector<UINT32>{widgets::kEventActivate});
  EXPECT_EQ(ReportedIndex(), 11u);
  EXPECT_FALSE(drop->IsOpen());
  EXPECT_FALSE(list->GetVisible());
  EXPECT_TRUE(gScreenSettled);
}

// The page refreshes its rows while a list is open (a clock row ticks every second): the same stored value
// leaves the row the keys moved to, a new one brings the focus to it.
TEST_F(Lists, ARefreshWhileTheListIsOpenKeepsTheRowTheUserIsOn) {
  CDropDown *drop = MakeDropDown(page, Numbered(4), 1);
  drop->OnKey(ACTION_SELECT);
  drop->OnKey(ACTION_UP);
  drop->SetValue(OptionIndex(1), sizeof(UINT64));
  drop->OnKey(ACTION_SELECT);
  EXPECT_EQ(ReportedIndex(), 0u) << "the refresh took the user back to the stored option";

  Reports::Clear();
  drop->SetValue(OptionIndex(1), sizeof(UINT64));  // closed: the box shows the stored value again
  EXPECT_EQ(Shown(drop), Numbered(4)[1]);
  drop->OnKey(ACTION_SELECT);
  drop->OnKey(ACTION_DOWN);
  drop->SetValue(OptionIndex(3), sizeof(UINT64));  // a driver changed it meanwhile
  drop->OnKey(ACTION_SELECT);
  EXPECT_EQ(ReportedIndex(), 3u);
}

TEST_F(Lists, EscLeftAndRightCloseTheListWithoutAChoice) {
  CDropDown *drop = MakeDropDown(page, Numbered(4), 1);
  for (UINT32 key : {ACTION_ABORT, ACTION_LEFT, ACTION_RIGHT}) {
    drop->OnKey(ACTION_SELECT);
    drop->OnKey(ACTION_DOWN);
    drop->OnKey(key);
    EXPECT_FALSE(drop->IsOpen()) << key;
  }
  EXPECT_TRUE(Reports::log.empty());
  // A click on the box opens the list and another closes it; so does the button.
  ClickAt(drop->GetElement(), 5, 5);
  EXPECT_TRUE(drop->IsOpen());
  ClickAt(drop->GetElement(), 5, 5);
  EXPECT_FALSE(drop->IsOpen());
  ClickAt(drop->Button()->GetElement(), 2, 2);
  EXPECT_TRUE(drop->IsOpen());
  drop->OnBlur();
  EXPECT_FALSE(drop->IsOpen());
}

TEST_F(Lists, AReleaseOutsideTheListClosesItButOneOnARowOrTheButtonDoesNot) {
  CDropDown *drop = MakeDropDown(page, Numbered(4), 0);
  drop->OnKey(ACTION_SELECT);
  drop->OnPointerUpOutside(0, 0, 0, drop->List()->Row(2)->GetElement());
  drop->OnPointerUpOutside(0, 0, 0, drop->Button()->GetElement());
  EXPECT_TRUE(drop->IsOpen());
  drop->OnPointerUpOutside(0, 0, 0, page);
  EXPECT_FALSE(drop->IsOpen());
  EXPECT_TRUE(Reports::log.empty());
}

// By the pointer alone, through the router: a click on the box opens it, a click on a row chooses.
TEST_F(Lists, ThePointerOpensTheListAndChoosesARow) {
  CDropDown *drop = MakeDropDown(page, Numbered(5), 0);
  auto click = [&](CElement *element) {
    const INT32 x = element->GetAbsoluteX() + element->GetWidth() / 2;
    const INT32 y = element->GetAbsoluteY() + element->GetHeight() / 2;
    session.router.OnMove(x, y, 0);
    session.router.OnLeftPress(x, y, 0);
    session.router.OnLeftRelease(x, y, 0);
  };
  click(drop->Label()->GetElement());
  ASSERT_TRUE(drop->IsOpen());
  click(drop->List()->Row(3)->GetElement());
  EXPECT_FALSE(drop->IsOpen());
  EXPECT_EQ(Reports::Codes(), std::vector<UINT32>{widgets::kEventActivate});
  EXPECT_EQ(ReportedIndex(), 3u);
}

TEST_F(Lists, AListWithoutRoomBelowOpensAbove) {
  // The drop-down stands at the foot of a panel inside the page.
  CElement *area = session.Add(page, 0, 0, 400, 200);
  session.Bind(area, "area");
  CElement *row = session.Add(area, 0, 150, 400, 50);
  session.Bind(row, "row");
  CDropDown *drop = MakeDropDown(row, Numbered(6), 0);
  drop->OnKey(ACTION_SELECT);
  CElement *list = drop->List()->GetElement();
  EXPECT_EQ(list->GetY(), -list->GetHeight() - 6);
  drop->OnKey(ACTION_ABORT);
}

// The open list is measured by its own rows, not by the box's label: ten rows of fifteen options, or as many
// as the area that holds the box and clips it has room for, below it or above it.
TEST_F(Lists, AnOpenListShowsAsManyOfItsRowsAsFitUpToTen) {
  auto rowsHeight = [](CListBox *list, UINT32 count) {
    INT32 total = 0;
    for (UINT32 i = 0; i < count; ++i) total += list->Row(i)->GetElement()->GetHeight();
    return total + CListBox::kBoxPadding;
  };
  CDropDown *drop = MakeDropDown(page, Numbered(15), 0);
  drop->OnKey(ACTION_SELECT);
  CListBox *list = drop->List();
  EXPECT_EQ(list->GetElement()->GetHeight(), rowsHeight(list, 10));
  drop->OnKey(ACTION_ABORT);
  CDropDown *shortDrop = MakeDropDown(page, Numbered(3), 0);
  shortDrop->OnKey(ACTION_SELECT);
  EXPECT_EQ(shortDrop->List()->GetElement()->GetHeight(), rowsHeight(shortDrop->List(), 3));
  shortDrop->OnKey(ACTION_ABORT);

  // In a panel of 300 pixels that clips what it holds, with the box 20 pixels from its top, the list fits below
  // only in part.
  CElement *area = session.Add(page, 0, 0, 400, 300);
  area->SetClipChildren(true);
  session.Bind(area, "area");
  CElement *row = session.Add(area, 0, 10, 400, 50);
  session.Bind(row, "row");
  CDropDown *low = MakeDropDown(row, Numbered(15), 0);
  low->OnKey(ACTION_SELECT);
  CElement *shown = low->List()->GetElement();
  const INT32 top = shown->GetAbsoluteY();
  const INT32 bottom = top + shown->GetHeight();
  EXPECT_GE(top, area->GetAbsoluteY());
  EXPECT_LE(bottom, area->GetAbsoluteY() + area->GetHeight());
  // Every row that fits is shown: one more would not.
  UINT32 fitting = 0;
  while (fitting < 10 && rowsHeight(low->List(), fitting + 1) <= shown->GetHeight()) ++fitting;
  EXPECT_GT(fitting, 1u);
  EXPECT_LT(fitting, 10u);
  EXPECT_GT(bottom + low->List()->Row(fitting)->GetElement()->GetHeight(), area->GetAbsoluteY() + area->GetHeight());
  low->OnKey(ACTION_ABORT);
}

TEST_F(Lists, AStatusTagTurnsTheBoxIntoAColouredText) {
  CDropDown *drop = MakeDropDown(page, {u"Normal", u"Fast", u"[:S_04_R____]Failure"}, 2);
  EXPECT_TRUE(drop->InStatusMode());
  EXPECT_EQ(Shown(drop), u"Fail");
  EXPECT_EQ(drop->Label()->GetElement()->GetForeColour(), CDropDown::kStatusRed);
  EXPECT_FALSE(drop->GetElement()->GetBorder());
  EXPECT_FALSE(drop->GetElement()->GetShadow());
  EXPECT_FALSE(drop->Button()->GetElement()->GetVisible());
  EXPECT_EQ(drop->List()->RowCount(), 2u);
  // Normal mode keeps the box.
  CDropDown *normal = MakeDropDown(page, {u"A", u"B", u"[:N_04_B____]Good"}, 0);
  EXPECT_FALSE(normal->InStatusMode());
  EXPECT_TRUE(normal->GetElement()->GetBorder());
  EXPECT_TRUE(normal->Button()->GetElement()->GetVisible());
}

TEST_F(Lists, AColourTagColoursTheBoxText) {
  CDropDown *drop = MakeDropDown(page, {u"One", u"[:C_05_FFFF0000_FF000000]Hello world", u"Three", u"Four"}, 1);
  EXPECT_EQ(Shown(drop), u"Hello");
  EXPECT_EQ(drop->Label()->GetElement()->GetForeColour(), 0xFFFF0000u);
  EXPECT_EQ(drop->fillColour, 0xFF000000u);
  // The label holds the drop-down's own copy, never a freed one.
  EXPECT_EQ(drop->Label()->Text(), drop->ShownText());
}

// The box's border (and the focus colour it carries) lies under the label, so a filled label would
// hide it: the label takes the fill colour only while no box is drawn. The open list's box shows the
// list's own fill instead of the black it is made with, which framed the rows with a dark strip.
TEST_F(Lists, TheBoxBorderAndTheListFillStayInSight) {
  auto *drop = new CDropDown(page);
  drop->Release();
  Attributes attributes;
  attributes.Number(ATTR_WIDTH, 260).Number(ATTR_HEIGHT, 26).Number(ATTR_FILL_COLOR, 0xFF1B2430);
  attributes.Number(ATTR_LIST_COLOUR_FIRST + 1, 0xFF1B2430);
  drop->ApplyAttributes(attributes.List());
  drop->SetEditStyle(EDIT_STYLE_OPTION_LIST);
  drop->SetData(MakeOptionList({u"A", u"B", u"[:S_04_R____]Failure"}));
  drop->SetDisplayStyle(DISPLAY_STYLE_OPTION);
  drop->SetValue(OptionIndex(0), sizeof(UINT64));
  CElement *label = drop->Label()->GetElement();
  ASSERT_TRUE(drop->InStatusMode());
  EXPECT_EQ(label->GetFillColour(), 0xFF1B2430u);
  drop->SetData(MakeOptionList({u"A", u"B", u"C"}));
  drop->SetValue(OptionIndex(0), sizeof(UINT64));
  ASSERT_TRUE(drop->GetElement()->GetBorder());
  EXPECT_EQ(label->GetFillColour(), 0u);
  EXPECT_EQ(drop->List()->fillColour, 0xFF1B2430u);
  // A list without a fill of its own keeps its black box.
  CListBox *plain = MakeList(page, Numbered(3));
  EXPECT_EQ(plain->fillColour, CListBox::kBoxFill);
}

TEST_F(Lists, HidingADropDownHidesItsListToo) {
  CDropDown *drop = MakeDropDown(page, Numbered(4), 0);
  drop->OnKey(ACTION_SELECT);
  drop->SetState(kControlHidden);
  EXPECT_FALSE(drop->IsOpen());
  EXPECT_FALSE(drop->List()->GetElement()->GetVisible());
  EXPECT_FALSE(drop->GetElement()->GetVisible());
  EXPECT_TRUE(gScreenSettled);
}

TEST_F(Lists, AChoiceWhoseHandlerTakesTheDropDownAwayIsSafe) {
  CDropDown *drop = MakeDropDown(page, Numbered(4), 0);
  CElement *element = drop->GetElement();
  Reports::then = [&](const Report &) { page->RemoveChild(element); };
  drop->OnKey(ACTION_SELECT);
  drop->OnKey(ACTION_DOWN);
  drop->OnKey(ACTION_SELECT);
  EXPECT_EQ(page->GetFirstChild(), nullptr);
  EXPECT_TRUE(gScreenSettled);
}

}  // namespace
}  // namespace widget_test
