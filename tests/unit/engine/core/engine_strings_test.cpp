// Colour escapes in texts, and lines rendered with the HII font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/hii/engine_strings.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

TEST(ColorEscape, ReadsUpToThreeNumbersAndStopsAtTheTerminator) {
  struct Case {
    std::u16string Text;
    UINTN Result;
    UINT8 First, Second, Last;
  };
  const std::u16string esc = u"\x1b[";
  const Case cases[] = {
      {esc + u"1;37;40m", 9, 1, 37, 40}, {esc + u"37m", 4, 0xAA, 0xAA, 37},
      {esc + u"m", 2, 0xAA, 0xAA, 255},  {esc + u"1234567890", 0, 0xAA, 0xAA, 0xAA},  // no 'm' within reach
      {esc + u"1;3", 0, 1, 0xAA, 0xAA},                                               // cut short by the terminator
      {u"[1m", 0, 0xAA, 0xAA, 0xAA},
  };
  for (const Case &c : cases) {
    UINT8 first = 0xAA;
    UINT8 second = 0xAA;
    UINT8 last = 0xAA;
    EXPECT_EQ(ParseColorEscape(c.Text.c_str(), &first, &second, &last), c.Result);
    EXPECT_EQ(first, c.First);
    EXPECT_EQ(second, c.Second);
    EXPECT_EQ(last, c.Last);
  }
}

// A one-line text is drawn once at its measured size; a text the font lays out on two rows takes the font's own
// measure. Either way the picture is the font's picture of the first row.
TEST(RenderStringImage, GivesTheFontsPictureOfTheFirstRow) {
  fake_uefi::FakeUefi uefi;
  struct Case {
    std::u16string Text;
    UINTN Width;
  };
  const Case cases[] = {{u"Press DEL", 72}, {u"A\nBC", 8}};
  const UINT32 foreground = 0x00989898;
  const UINT32 background = 0;
  for (const Case &c : cases) {
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL *bitmap = nullptr;
    UINTN width = 0, stride = 0, height = 0;
    ASSERT_EQ(RenderStringImage(c.Text.c_str(), foreground, background, &width, &bitmap, &stride, &height),
              EFI_SUCCESS);
    EXPECT_EQ(width, c.Width);
    EXPECT_EQ(stride, c.Width);
    ASSERT_EQ(height, 19u);
    // The reference: the font's own image of the whole text, whose first 19 rows hold the first line.
    EFI_FONT_DISPLAY_INFO info = {};
    __builtin_memcpy(&info.ForegroundColor, &foreground, sizeof(foreground));
    EFI_IMAGE_OUTPUT *reference = nullptr;
    ASSERT_EQ(gHiiFont->StringToImage(gHiiFont, EFI_HII_OUT_FLAG_WRAP, c.Text.c_str(), &info, &reference, 0, 0, nullptr,
                                      nullptr, nullptr),
              EFI_SUCCESS);
    UINTN ink = 0;
    for (UINTN y = 0; y < height; ++y) {
      for (UINTN x = 0; x < width; ++x) {
        const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &got = bitmap[y * stride + x];
        const EFI_GRAPHICS_OUTPUT_BLT_PIXEL &want = reference->Image.Bitmap[y * reference->Width + x];
        ASSERT_EQ(std::memcmp(&got, &want, sizeof(got)), 0) << "at " << x << ", " << y;
        ink += got.Green == 0x98 ? 1 : 0;
      }
    }
    EXPECT_GT(ink, 0u);
    FreePoolAndNull(&reference->Image.Bitmap);
    FreePoolAndNull(&reference);
    FreePoolAndNull(&bitmap);
  }
  FreeGlyphWidthTable();
}

}  // namespace
