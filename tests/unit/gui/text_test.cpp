// Text measuring, line breaking in several scripts, the layout's escapes and alignment, labels and
// the tooltip. The system's CJK font covers Latin, Cyrillic, Chinese, Japanese and Korean.
#include <gtest/gtest.h>

#include <string>

#include "gfx/bitmap.h"
#include "gfx/glyph_cache.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/text_label.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/gui_toolkit/font_support.h"

namespace {

// The system's CJK font, which covers Latin, Cyrillic and the CJK scripts.
gfx::Ref<gfx::Typeface> TestTypeface() {
  return gui_test::FileTypeface(VORN_TEST_FONT);
}

class Text : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestTypeface());
    gfx::SetDefaultTypeface(TestTypeface());
    paint.SetTypeface(TestTypeface());
    paint.SetTextSize(18);
  }
  void TearDown() override {
    SetTypefaceTable({});
    gfx::SetDefaultTypeface(nullptr);
    gfx::PurgeGlyphCaches();
  }
  INT32 Width(const std::u16string &text) const {
    return MeasureTextWidth(text.data(), text.data() + text.size(), paint);
  }
  INT32 Break(const std::u16string &text, INT32 width) const {
    return BreakTextLine(text.data(), text.data() + text.size(), paint, width);
  }
  gfx::Paint paint;
};

TEST_F(Text, SurrogatePairIsOneGlyph) {
  const std::u16string pair = u"\U00020000";  // a CJK extension B ideograph
  gfx::Ref<gfx::GlyphStrike> strike = gfx::FindStrike(paint);
  ASSERT_TRUE(strike);
  EXPECT_EQ(Width(pair), strike->Find(0x20000)->advanceX >> 16);
  EXPECT_EQ(FitTextCount(pair.data(), pair.data() + 2, paint, 1000), 2);
}

struct BreakCase {
  const char16_t *text;
  const char16_t *fitsFirst;  // the width is this text's plus one more character
  const char16_t *extra;
  INT32 expected;
};

TEST_F(Text, WordBreakingInSeveralScripts) {
  const BreakCase cases[] = {
      {u"ab cd", u"ab ", u"c", 3},                // the second word goes to the next line
      {u"Привет мир", u"Привет ", u"м", 7},       // Cyrillic
      {u"Grüße an alle", u"Grüße an ", u"a", 9},  // Latin with accents
      {u"设置菜单", u"设置", u"菜", 2},           // no spaces: the word is cut
      {u"한국어 설정", u"한국어 ", u"설", 4},     // Korean
      {u"ab\ncd", u"ab\ncd", u"", 3},             // a line feed ends a line
  };
  for (const BreakCase &c : cases) {
    const INT32 width = Width(c.fitsFirst) + Width(c.extra) / 2;
    EXPECT_EQ(Break(c.text, width), c.expected) << std::string(c.text, c.text + 3).size();
  }
  // Overflowing at spaces: the line takes them all.
  EXPECT_EQ(Break(u"ab   cd", Width(u"ab ")), 5);
  // A box narrower than a character still takes one per line.
  EXPECT_EQ(Break(u"wide", 1), 1);
  EXPECT_EQ(FitTextCount(u"wide", u"wide" + 4, paint, 1), 1);
  EXPECT_EQ(Break(u"", 100), 0);
}

TEST_F(Text, LayoutCountsAndRecordsLines) {
  TEXT_LAYOUT layout;
  const std::u16string text = u"one two three four five six seven eight nine ten";
  LayoutSetText(layout, text.data(), static_cast<INT32>(text.size()), paint);
  layout.box = {0, 0, static_cast<float>(Width(u"three four ")), 400};
  const UINT16 lines = LayoutLineCount(layout);
  EXPECT_GT(lines, 3);
  EXPECT_EQ(LayoutTextHeight(layout), static_cast<INT32>(lines * 22.0f));
  gfx::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(300, 400));
  gfx::Canvas canvas(&bitmap);
  LayoutDraw(layout, canvas);
  ASSERT_EQ(layout.lineCount, lines);
  // Lines follow each other, the trailing space is not part of a line, and baselines step by 22.
  for (UINT16 i = 1; i < layout.lineCount; ++i) {
    EXPECT_GE(layout.lines[i].start, layout.lines[i - 1].end);
    EXPECT_NE(text[layout.lines[i - 1].end - 1], u' ');
    EXPECT_FLOAT_EQ(layout.lines[i].baseline - layout.lines[i - 1].baseline, 22.0f);
  }
  EXPECT_EQ(layout.lines[layout.lineCount - 1].end, text.size());
  // The nearest boundary to a point in the first line.
  const INT32 oneWidth = Width(u"one");
  EXPECT_EQ(CharIndexAtX(layout, 0, oneWidth), 3);
  EXPECT_EQ(CharIndexAtX(layout, 0, 0), 0);
  EXPECT_EQ(CharIndexAtX(layout, 0, 100000), layout.lines[0].end);
}

TEST_F(Text, IndexAtXByKindAndTheCaret) {
  TEXT_LAYOUT layout;
  const std::u16string text = u"ab\ncd";
  LayoutSetText(layout, text.data(), static_cast<INT32>(text.size()), paint);
  layout.box = {0, 0, 300, 200};
  layout.caretShown = true;
  layout.caretIndex = 3;  // after the line feed: the start of the second line
  gfx::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(300, 200));
  bitmap.Erase(gfx::kTransparent);
  gfx::Canvas canvas(&bitmap);
  LayoutDraw(layout, canvas);
  ASSERT_EQ(layout.lineCount, 2);
  EXPECT_EQ(layout.lines[0].end, 2);
  EXPECT_EQ(layout.lines[1].start, 3);
  // The caret stands at x 0 of the second line, from its baseline up.
  const INT32 caretY = static_cast<INT32>(layout.lines[1].baseline) - 2;
  EXPECT_GT(gfx::AlphaOf(bitmap.Row(caretY)[0]), 0u);
  const INT32 a = Width(u"a");
  EXPECT_EQ(CharIndexAtXForKind(layout, 0, 0, a), 1);       // exactly on a boundary
  EXPECT_EQ(CharIndexAtXForKind(layout, 3, 0, a + 1), 2);   // kind 3 takes the index reached
  EXPECT_EQ(CharIndexAtXForKind(layout, 4, 0, 1), 0);       // kind 4 one before it
  EXPECT_EQ(CharIndexAtXForKind(layout, 0, 0, 100000), 2);  // the line feed ends the line
}

TEST_F(Text, EscapesColourTheTextAndAreNotShown) {
  struct Case {
    const char16_t *text;
    size_t colourChanges;
  } cases[] = {{u"\x1b[0;31;40mred", 1}, {u"\x1b[31mred", 0}, {u"\\x1b[0;32;40mred", 1}, {u"\x1b[0;31;40red", 0}};
  TEXT_LAYOUT layout;
  LayoutSetText(layout, cases[0].text, 13, paint);
  EXPECT_EQ(layout.display, u"red");
  ASSERT_EQ(layout.colours.size(), 1u);
  EXPECT_EQ(layout.colours[0].colour, 0xFFFF0037u);
  for (const Case &c : cases) {
    const std::u16string text = c.text;
    LayoutSetText(layout, text.data(), static_cast<INT32>(text.size()), paint);
    EXPECT_EQ(layout.colours.size(), c.colourChanges);
  }
  // Without its closing 'm' the sequence stays as text.
  EXPECT_EQ(layout.display, u"\x1b[0;31;40red");
  EXPECT_EQ(EscapeColour(45), 0xFFFFFFFFu);
  EXPECT_EQ(EscapeColour(46), 0xFF000000u);
}

// A label draws in its element's fore colour, an escape switching it; pixels show which.
TEST_F(Text, LabelPaintsInItsColours) {
  fake_uefi::FakeUefi uefi;
  auto *label = new CTextLabel(nullptr);
  CElement *element = label->GetElement();
  element->SetWidth(200);
  element->SetHeight(40);
  element->SetForeColour(0xFF10FF10);
  const std::u16string text = u"\x1b[0;31;40mWWW";
  label->SetText(text.data(), static_cast<INT32>(text.size()));
  gfx::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(200, 40));
  bitmap.Erase(gfx::kTransparent);
  gfx::Canvas canvas(&bitmap);
  label->Paint(canvas);
  // One line of height 22 centred in 40: its top is 9 below the box's top.
  EXPECT_FLOAT_EQ(label->Layout().box.top, 9.0f);
  gfx::Pixel strongest = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (gfx::AlphaOf(bitmap.Row(y)[x]) > gfx::AlphaOf(strongest)) strongest = bitmap.Row(y)[x];
    }
  }
  ASSERT_EQ(gfx::AlphaOf(strongest), 255u);
  EXPECT_EQ(gfx::Unpremultiply(strongest), 0xFFFF0037u);
  label->Release();
  element->Release();
}

TEST_F(Text, AutoSizedLabelAndTooltip) {
  fake_uefi::FakeUefi uefi;
  CElement *parent = new CElement();
  parent->SetWidth(400);
  auto *label = new CTextLabel(parent);
  label->Release();
  CElement *element = label->GetElement();
  element->SetAutoSize(true);
  const std::u16string text = u"Boot";
  label->SetText(text.data(), 4);
  EXPECT_EQ(element->GetWidth(), Width(u"Boot"));
  EXPECT_EQ(element->GetHeight(), 22 + CTextLabel::kSizeSlack);
  element->SetShadow(true);
  label->SetText(text.data(), 3);
  EXPECT_EQ(element->GetHeight(), 22 + CTextLabel::kSizeSlack + 2 * CTextLabel::kDefaultShadowMargin);

  auto *tooltip = new CToolTip(parent, 768);
  tooltip->Release();
  tooltip->SetText(u"A hint that explains a setting");
  CElement *bubble = tooltip->GetElement();
  CElement *tipLabel = tooltip->Label()->GetElement();
  EXPECT_EQ(bubble->GetWidth(), CToolTip::kLabelWidth + 6);
  EXPECT_EQ(bubble->GetHeight(), tipLabel->GetHeight() + 6);
  EXPECT_EQ(tipLabel->GetX(), 3);
  EXPECT_EQ(tipLabel->GetY(), 3);
  EXPECT_EQ(tooltip->Label()->fontSize, 12);
  parent->Release();
}

// A tab moves the text after it to the tab stop, so that two parts line up as columns whatever the first
// part's width; a first part that passes the stop is followed by a space. An auto-sized label is as wide as
// the columns need; without a stop a text measures as it did.
TEST_F(Text, ATabStartsTheTextAfterItAtTheTabStop) {
  TEXT_LAYOUT layout;
  auto width = [&](const std::u16string &text, float stop) {
    layout.tabStop = stop;
    LayoutSetText(layout, text.data(), static_cast<INT32>(text.size()), paint);
    return LayoutTextWidth(layout);
  };
  EXPECT_EQ(width(u"Disk\tHealthy", 200), 200 + Width(u"Healthy"));
  EXPECT_EQ(width(u"Storage Controller\tFailed", 200), 200 + Width(u"Failed"));
  EXPECT_EQ(width(u"Disk\tHealthy", 0), Width(u"Disk\tHealthy")) << "without a stop the width is as it was";
  EXPECT_EQ(width(u"Disk Healthy", 200), Width(u"Disk Healthy"));
  const INT32 wide = Width(u"A name wider than the stop");
  EXPECT_EQ(width(u"A name wider than the stop\tFailed", 40), wide + Width(u" ") + Width(u"Failed"));

  // Drawn: the first ink of the second column stands at the stop, for a short and for a long first part.
  fake_uefi::FakeUefi uefi;
  CElement *parent = new CElement();
  parent->SetWidth(400);
  auto *label = new CTextLabel(parent);
  label->Release();
  CElement *element = label->GetElement();
  element->SetAutoSize(true);
  element->SetForeColour(0xFFFFFFFF);
  label->tabStop = 200;
  gfx::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(400, 40));
  gfx::Canvas canvas(&bitmap);
  for (const std::u16string text : {u"Disk\tI", u"Storage Controller\tI"}) {
    label->SetText(text.data(), static_cast<INT32>(text.size()));
    EXPECT_EQ(element->GetWidth(), 200 + Width(u"I")) << "the label does not hold its second column";
    bitmap.Erase(gfx::kTransparent);
    label->Paint(canvas);
    INT32 lastInk = -1;
    for (int x = 0; x < 400; ++x) {
      for (int y = 0; y < 40; ++y) {
        if (gfx::AlphaOf(bitmap.Row(y)[x]) > 128) lastInk = x;
      }
    }
    EXPECT_GE(lastInk, 200) << "the column after the tab starts before the stop";
    EXPECT_LT(lastInk, 200 + Width(u"I")) << "the column after the tab starts after the stop";
  }
  parent->Release();
}

TEST_F(Text, TypefaceTableFallsBackToTheFirstRowThenTheDefault) {
  EXPECT_EQ(SelectTypeface(nullptr).Get(), TestTypeface().Get());  // empty table: the default
  static constexpr EFI_GUID kWide = EfiGuid("11111111-2222-3333-4444-555555555555");
  static constexpr EFI_GUID kOther = EfiGuid("66666666-2222-3333-4444-555555555555");
  gfx::Ref<gfx::Typeface> second = TestTypeface();
  const TYPEFACE_ROW rows[] = {{kWide, TestTypeface()}, {kOther, second}};
  SetTypefaceTable(rows);
  EXPECT_EQ(SelectTypeface(&kOther).Get(), second.Get());
  static constexpr EFI_GUID kUnknown = EfiGuid("77777777-2222-3333-4444-555555555555");
  EXPECT_EQ(SelectTypeface(&kUnknown).Get(), rows[0].Typeface.Get());
}

}  // namespace
