// The animated image, the progress bar and the gauge.
#include "gui/toolkit/widgets/progress_bar.h"

#include "gui/toolkit/edit_data.h"
#include "gui/toolkit/value_text.h"
#include "tests/unit/widgets_values/fixture.h"

namespace widget_test {
namespace {

using Display = WidgetTest;

TEST_F(Display, AnimatedImagePlaysItsSeriesDownwardAndAStillStopsIt) {
  auto *fan = new CAnimatedImage(page);
  fan->Release();
  fan->SetSpeed(1);
  EXPECT_EQ(fan->CycleMs(), 33u);
  fan->SetSpeed(7);
  EXPECT_EQ(fan->CycleMs(), 33u);
  fan->SetSpeed(4);
  EXPECT_EQ(fan->CycleMs(), 500u);
  fan->SetSpeed(1);
  fan->SetRunning(true);
  std::vector<UINT16> shown;
  // Each step of 40 ms is longer than the 33 ms cycle and so moves on by one picture. The id is
  // read before the clock advances, so the first entry is the starting picture; ten pictures run
  // down from 1854 to 1845, and the eleventh reading shows the wrap to 1854.
  for (int i = 0; i < 11; ++i) {
    shown.push_back(fan->CurrentImageId());
    session.clockMs += 40;
    session.Settle();
  }
  EXPECT_EQ(shown, (std::vector<UINT16>{1854, 1853, 1852, 1851, 1850, 1849, 1848, 1847, 1846, 1845, 1854}));
  // Set while the series is still running: the still picture takes over without a call to
  // SetRunning.
  fan->stillImageId = kImageFanStopped;
  session.clockMs += 40;
  session.Settle();
  EXPECT_EQ(fan->CurrentImageId(), kImageFanStopped);
  fan->SetRunning(false);
  EXPECT_FALSE(fan->Running());
}

TEST_F(Display, AnimatedImagePaintsItsPictureScaledAndNothingWithoutOne) {
  auto *fan = new CAnimatedImage(page);
  fan->Release();
  fan->GetElement()->SetWidth(16);
  fan->GetElement()->SetHeight(16);
  // Without this the element's own fill could colour the pixel that is checked.
  fan->GetElement()->SetFill(false);
  gfx::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(16, 16));
  gfx::Canvas canvas(&bitmap);
  fan->stillImageId = 2740;
  fan->Paint(canvas);
  // The test picture's colour holds its id, so this one pixel shows which picture was painted.
  EXPECT_EQ(bitmap.PixelAt(8, 8), 0xFF000000u | 2740u);
  // A picture the image set does not have, and no placeholder either: nothing is drawn.
  bitmap.Erase(gfx::kTransparent);
  fan->stillImageId = kMissingPicture;
  fan->Paint(canvas);
  EXPECT_EQ(bitmap.PixelAt(8, 8), 0u);
}

// A maximum of 0 is expected to work as a scale of 100: the value 50 then fills 100 of the 200
// pixels.
struct BarCase {
  UINT32 value, maximum;
  INT32 width;
};

TEST_F(Display, ProgressBarFillsItsShareOfTheTrackAndNeverMore) {
  auto *bar = new CProgressBar(page);
  bar->Release();
  // The track is 200 pixels wide, 202 less one at each side, so 3 of 4 gives 150.
  bar->GetElement()->SetWidth(202);
  bar->GetElement()->SetHeight(12);
  const BarCase cases[] = {
      {50, 0, 100},
      {0, 0, 0},
      {100, 0, 200},
      {3, 4, 150},
      // A product beyond 32 bits, and a value above its maximum, fill the bar and no more.
      {0x7FFFFFFF, 0, 200},
      {0xFFFFFFFF, 0x10, 200},
      {150, 100, 200},
  };
  for (const BarCase &c : cases) {
    void *value = VornPoolAllocate(sizeof(UINT32));
    std::memcpy(value, &c.value, sizeof(UINT32));
    bar->SetValue(value, sizeof(UINT32), c.maximum);
    EXPECT_EQ(bar->Bar()->GetWidth(), c.width) << c.value << " / " << c.maximum;
  }
  // The filled part wears the theme's accent.
  EXPECT_EQ(bar->Bar()->GetFillColour(), theme::Accent);
  EXPECT_EQ(bar->Bar()->GetX(), 1);
  EXPECT_EQ(bar->Bar()->GetY(), 1);
  // A value of one byte reads that byte only.
  GiveValue(*bar, static_cast<UINT8>(25));
  EXPECT_EQ(bar->Bar()->GetWidth(), 50);
}

TEST_F(Display, GaugeTurnsItsNeedlesAndShowsTheValueOfItsOwnBytes) {
  auto *gauge = new CGauge(page);
  gauge->Release();
  Attributes attributes;
  attributes.Number(ATTR_GAUGE_START_ANGLE, 0).Number(ATTR_GAUGE_END_ANGLE, 270);
  gauge->ApplyAttributes(attributes.List());
  gauge->SetDisplayStyle(DISPLAY_STYLE_UINT16);
  GiveValue(*gauge, static_cast<UINT16>(450));
  // The scale runs to 900: 450 is half of it, half of the 270 degree span is 135, and 90 is added
  // as the offset of angle 0.
  EXPECT_EQ(gauge->NeedleA()->GetRotation(), 90 + 135);
  EXPECT_EQ(gauge->NeedleB()->GetRotation(), 90 + 135);
  EXPECT_EQ(std::u16string(gauge->ValueLabel()->Text()), u"450");
  // One byte of value: the byte after it is never read, and a signed style shows it signed.
  gauge->SetDisplayStyle(DISPLAY_STYLE_INT8);
  GiveValue(*gauge, static_cast<UINT8>(0xFF));
  EXPECT_EQ(std::u16string(gauge->ValueLabel()->Text()), u"-1");
  // The needle takes the byte as 255 although the label shows -1: 270 * 255 / 900 rounds down to
  // 76, which makes 166 degrees.
  EXPECT_EQ(gauge->NeedleA()->GetRotation(), 90 + 270 * 255 / 900);
}

TEST_F(Display, ASignedGaugeTakesItsNumberFormatFromItsRecord) {
  auto *gauge = new CGauge(page);
  gauge->Release();
  gauge->SetDisplayStyle(DISPLAY_STYLE_INT16);
  gauge->SetEditStyle(EDIT_STYLE_INT16);
  // Passed to the gauge by SetData and not freed here. Its last field is the number format, which
  // makes the label show 0x1AB as 1AB, without a prefix.
  auto *record = static_cast<EDIT_NUMBER16_DATA *>(VornPoolAllocate(sizeof(EDIT_NUMBER16_DATA)));
  *record = {EDIT_STYLE_INT16, 0, 900, 1, kNumberFormatHex};
  gauge->SetData(record);
  EXPECT_EQ(gauge->NumberFormat(), kNumberFormatHex);
  GiveValue(*gauge, static_cast<UINT16>(0x1AB));
  EXPECT_EQ(std::u16string(gauge->ValueLabel()->Text()), u"1AB");
}

TEST_F(Display, GaugePaintsTicksAndNumbersWithoutASpanToo) {
  auto *gauge = new CGauge(page);
  gauge->Release();
  gauge->GetElement()->SetWidth(200);
  gauge->GetElement()->SetHeight(200);
  gfx::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(200, 200));
  gfx::Canvas canvas(&bitmap);
  Attributes attributes;
  attributes.Number(ATTR_GAUGE_START_ANGLE, 0).Number(ATTR_GAUGE_END_ANGLE, 270);
  gauge->ApplyAttributes(attributes.List());
  // With fill and border off, only the gauge's own drawing can leave alpha at the checked pixel.
  gauge->GetElement()->SetFill(false);
  gauge->GetElement()->SetBorder(false);
  gauge->Paint(canvas);
  // The first major tick points right (angle 0 lies 90 degrees clockwise from the top).
  EXPECT_NE(gfx::AlphaOf(bitmap.PixelAt(200 - 22, 100)), 0u);
  // Each save made while painting was matched by a restore, so the canvas can be used again below.
  EXPECT_EQ(canvas.SaveCount(), 0);
  Attributes flat;
  // Start and end are now both 0, a span of zero degrees. Nothing is compared after this paint;
  // the test passes if it returns.
  flat.Number(ATTR_GAUGE_END_ANGLE, 0);
  gauge->ApplyAttributes(flat.List());
  gauge->Paint(canvas);
}

}  // namespace
}  // namespace widget_test
