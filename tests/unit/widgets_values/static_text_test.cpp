// The static text, the list item and the image: the text a value gives, the looks by state, what a
// click reports, and pictures that follow the pointer.
#include "gui/toolkit/widgets/static_text.h"

#include "gui/toolkit/value_text.h"
#include "tests/unit/widgets_values/fixture.h"

namespace widget_test {
namespace {

using StaticText = WidgetTest;

// Release() gives up the creating reference at once, so callers get a borrowed pointer: they must
// not release it again or use it once the page has let the widget go.
CStaticText *MakeText(CElement *parent) {
  auto *text = new CStaticText(parent);
  text->Release();
  text->SetDisplayStyle(DISPLAY_STYLE_TEXT);
  return text;
}

// Builds the string from pointer and length, so the result is a copy that a later change of the
// label cannot alter.
std::u16string LabelText(CStaticText &text) {
  return std::u16string(text.Label()->Text(), static_cast<size_t>(text.Label()->TextLength()));
}

TEST_F(StaticText, ShowsTheValueAndKeepsItsTextWhenANewOneIsEmpty) {
  CStaticText *text = MakeText(page);
  GiveText(*text, u"Boot mode");
  EXPECT_EQ(LabelText(*text), u"Boot mode");
  const INT32 height = text->GetElement()->GetHeight();
  EXPECT_GT(height, 0);
  // The label keeps showing a text the widget still owns; the main element folds away.
  GiveText(*text, u"");
  EXPECT_EQ(LabelText(*text), u"Boot mode");
  // Compares addresses, not letters: the label must point at the very buffer the widget holds. If
  // the empty value had freed that buffer, the label would be left reading released memory.
  EXPECT_EQ(text->ValueText(), text->Label()->Text());
  EXPECT_EQ(text->GetElement()->GetHeight(), 0);
  // A number is shown by its display style.
  text->SetDisplayStyle(DISPLAY_STYLE_INT8);
  // The byte 0xFF is 255 unsigned; read as a signed 8-bit number it is 255 - 256 = -1, so the
  // expected text proves that the display style decides the reading.
  GiveValue(*text, static_cast<UINT8>(0xFF));
  EXPECT_EQ(LabelText(*text), u"-1");
  EXPECT_EQ(text->GetInnerElement(), text->Label()->GetElement());
}

// Automatic height fits the element to its text, and the minimum is a floor under that. One short
// line needs less than 60, so a height of exactly 60 can come only from the minimum.
TEST_F(StaticText, MinimumHeightHoldsAShortTextOpen) {
  CStaticText *text = MakeText(page);
  Attributes attributes;
  attributes.Number(ATTR_AUTO_HEIGHT, 1, 1).Number(ATTR_MINIMUM_HEIGHT, 60);
  text->ApplyAttributes(attributes.List());
  GiveText(*text, u"x");
  EXPECT_EQ(text->GetElement()->GetHeight(), 60);
}

// Looks by state, first match wins: disabled, hovered and focused, hovered, focused, normal.
TEST_F(StaticText, LooksFollowTheStateTable) {
  CStaticText *text = MakeText(page);
  Attributes attributes;
  // Every colour differs from the others, so a look taken from the wrong row shows up as a wrong
  // number.
  attributes.Number(ATTR_TEXT_COLOR, 0xFF000005)
      .Number(ATTR_FILL_COLOR, 0xFF000006)
      .Number(ATTR_TEXT_COLOR_FOCUSED, 0xFF000014)
      .Number(ATTR_TEXT_COLOR_DISABLED, 0xFF000015)
      .Number(ATTR_TEXT_COLOR_HOVERED, 0xFF000016)
      .Number(ATTR_TEXT_COLOR_HOVERED_FOCUSED, 0xFF000017)
      .Number(ATTR_FILL_COLOR_FOCUSED, 0xFF000036)
      .Number(ATTR_FILL_COLOR_HOVERED, 0xFF000037)
      .Number(ATTR_FILL_COLOR_HOVERED_FOCUSED, 0xFF000038)
      .Number(ATTR_FILL_COLOR_DISABLED, 0xFF000039);
  text->ApplyAttributes(attributes.List());
  GiveText(*text, u"Prompt");
  CElement *main = text->GetElement();
  CElement *label = text->Label()->GetElement();
  struct Case {
    bool hover, focus;
    UINT32 state, textColour, fill;
  };
  const Case cases[] = {
      {false, false, kControlNormal, 0xFF000005, 0xFF000006},   {false, true, kControlNormal, 0xFF000014, 0xFF000036},
      {true, false, kControlNormal, 0xFF000016, 0xFF000037},    {true, true, kControlNormal, 0xFF000017, 0xFF000038},
      {false, false, kControlDisabled, 0xFF000015, 0xFF000039},
  };
  for (const Case &c : cases) {
    // One widget serves all rows, so what the row before left behind is undone first. The fourth
    // row ends hovered and focused, and without the leave and the blur the fifth would start with
    // both flags still set.
    text->SetState(kControlNormal);
    if (text->IsHovered()) text->OnPointerLeave(0, 0, 0, main);
    if (text->IsFocused()) text->OnBlur();
    if (c.hover) text->OnPointerHover(0, 0, 0, main);
    if (c.focus) text->OnFocus();
    // The state comes last, so the colours are checked after hover, focus and state have all
    // reached the row's values.
    text->SetState(c.state);
    EXPECT_EQ(label->GetForeColour(), c.textColour) << c.hover << c.focus << c.state;
    EXPECT_EQ(main->GetFillColour(), c.fill) << c.hover << c.focus << c.state;
  }
}

TEST_F(StaticText, WithoutColoursItShowsTheDefaultTextAndClearsItsFill) {
  CStaticText *text = MakeText(page);
  // Starts from a visible fill; otherwise a final 0 could simply be the value the element began
  // with.
  text->GetElement()->SetFillColour(0xFF123456);
  text->UpdateStateVisuals();
  EXPECT_EQ(text->Label()->GetElement()->GetForeColour(), 0xFF404040u);
  EXPECT_EQ(text->GetElement()->GetFillColour(), 0u);
}

TEST_F(StaticText, AClickAsksForTheFocusUnlessDisabledOrHidden) {
  CStaticText *text = MakeText(page);
  Bind(*text, false);  // sent even when not focusable
  ClickAt(text->GetElement(), 1, 1);
  // Comparing the whole list also proves that the click sent one report and no activation beside
  // it.
  EXPECT_EQ(Reports::Codes(), std::vector<UINT32>{widgets::kEventAskFocus});
  Reports::Clear();
  for (UINT32 state : {kControlDisabled, kControlHidden}) {
    text->SetState(state);
    ClickAt(text->GetElement(), 1, 1);
  }
  EXPECT_TRUE(Reports::log.empty());
}

// A list item reports Enter and a click as event 9, but only for a bound, focusable item.
TEST_F(StaticText, ListItemReportsActivationOfABoundFocusableItem) {
  auto *item = new CListItem(page);
  item->Release();
  EXPECT_EQ(item->GetElement()->GetWidth(), page->GetWidth());
  EXPECT_EQ(item->GetInnerElement(), item->Label()->GetElement());
  Bind(*item);
  EXPECT_TRUE(item->OnKey(ACTION_SELECT));
  ClickAt(item->GetElement(), 2, 2);
  EXPECT_EQ(Reports::Codes(), (std::vector<UINT32>{widgets::kEventActivate, widgets::kEventActivate}));
  EXPECT_FALSE(item->OnKey(ACTION_NEXT));  // Tab belongs to the page
  Reports::Clear();
  // The two conditions are broken one at a time: first a bound item that is not focusable, then a
  // focusable item that is not bound.
  item->SetFocusable(false);
  item->OnKey(ACTION_SELECT);
  item->SetFocusable(true);
  // All bits set also counts as "no item bound", just as null does for the check box, so a plain
  // null test in the widget would not be enough.
  item->SetUserData(reinterpret_cast<void *>(~static_cast<UINTN>(0)));
  item->OnKey(ACTION_SELECT);
  EXPECT_TRUE(Reports::log.empty());
}

// The handler runs inside OnKey and takes the item's element off the page while that call is still
// on the stack. The item must therefore stay alive until OnKey has returned, and afterwards the
// test touches only the page.
TEST_F(StaticText, AHandlerMayTakeTheItemAwayWhileItReports) {
  auto *item = new CListItem(page);
  item->Release();
  Bind(*item);
  CElement *element = item->GetElement();
  // The lambda holds the local element by reference, so it must not be run after this test has
  // ended.
  Reports::then = [&](const Report &) { page->RemoveChild(element); };
  EXPECT_TRUE(item->OnKey(ACTION_SELECT));
  // The item was the page's only child, so an empty page proves that the handler really ran.
  EXPECT_EQ(page->GetFirstChild(), nullptr);
}

TEST_F(StaticText, ImageShowsItsHoverPictureOnlyWhileHovered) {
  auto *image = new CImage(page);
  image->Release();
  CElement *main = image->GetElement();
  main->SetWidth(40);
  main->SetHeight(40);
  Attributes attributes;
  attributes.Number(ATTR_IMAGE_ID_NORMAL, 2701, 2).Number(ATTR_IMAGE_ID_HOVERED, 2702, 2);
  image->ApplyAttributes(attributes.List());
  image->UpdateStateVisuals();
  EXPECT_EQ(ShownId(image->Picture()), 2701);
  EXPECT_EQ(ShownId(main), 0) << "the picture is drawn once, on the picture element";
  image->OnPointerHover(1, 1, 0, main);
  EXPECT_EQ(ShownId(image->HoverElement()), 2702);
  image->OnPointerLeave(1, 1, 0, main);
  EXPECT_FALSE(image->IsHovered());
  EXPECT_EQ(ShownId(image->HoverElement()), 0);
  // A second hover shows that leaving merely hid the picture and did not forget its number.
  image->OnPointerHover(1, 1, 0, main);
  EXPECT_EQ(ShownId(image->HoverElement()), 2702);
}

// With no hover picture given, the overlay must stay both fully transparent and empty when the
// pointer arrives, so nothing covers the normal picture.
TEST_F(StaticText, ImageWithoutHoverPictureDoesNotChangeOnHover) {
  auto *image = new CImage(page);
  image->Release();
  Attributes attributes;
  attributes.Number(ATTR_IMAGE_ID_NORMAL, 2701, 2);
  image->ApplyAttributes(attributes.List());
  EXPECT_FALSE(image->HasHoverPicture());
  image->OnPointerHover(1, 1, 0, image->GetElement());
  EXPECT_EQ(image->HoverElement()->GetAlpha(), 0);
  EXPECT_EQ(ShownId(image->HoverElement()), 0);
}

}  // namespace
}  // namespace widget_test
