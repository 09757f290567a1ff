// Colour escapes in texts, lines rendered with the HII font, and the engine's string lookups and writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/global_variable.h"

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

// A package in two languages, registered as the engine's own.
class EngineStrings : public ::testing::Test {
 protected:
  EngineStrings() {
    ForgetPlatformLanguage();
    const EFI_GUID guid = EfiGuid("3C1F0B6E-5D27-4A9E-8B41-6F2D0C9A7E13");
    handle_ = uefi_.Hii().Add(fake_uefi::PackageListBytes(
        guid,
        {fake_uefi::StringPackageBytes(
             "en-US", {{3, u"Setup Utility %04x"}, {4, u"Version %x.%02x.%04x. Copyright (C) %04x"}, {5, u"Main"}}),
         fake_uefi::StringPackageBytes(
             "fr-FR", {{3, u"Utilitaire %04x"}, {4, u"Version %x.%02x.%04x. (C) %04x"}, {5, u"Principal"}})}));
    gEngineHiiHandle = handle_;
  }
  ~EngineStrings() override {
    gEngineHiiHandle = nullptr;
    ForgetPlatformLanguage();
    // The engine keeps the HII protocols it located once; each test's fake has its own.
    gHiiFont = nullptr;
    gHiiDatabase = nullptr;
    gHiiString = nullptr;
    gHiiConfigRouting = nullptr;
  }

  // The string as HiiGetString gives it, empty for NULL.
  std::u16string Get(EFI_HII_HANDLE handle, UINT16 id, const CHAR16 *language) {
    CHAR16 *text = HiiGetString(handle, id, language);
    if (text == nullptr) return u"<null>";
    std::u16string copy(text);
    FreePoolAndNull(&text);
    return copy;
  }

  fake_uefi::FakeUefi uefi_;
  EFI_HII_HANDLE handle_ = nullptr;
};

// The language asked for, else the platform language, else English; handle -1 is the engine's package.
TEST_F(EngineStrings, GetStringFallsBackToEnglish) {
  EXPECT_EQ(Get(handle_, 5, u"fr-FR"), u"Principal");
  EXPECT_EQ(Get(kEngineHiiHandleValue, 5, u"fr-FR"), u"Principal");
  EXPECT_EQ(Get(handle_, 5, u"ja-JP"), u"Main");
  EXPECT_EQ(Get(handle_, 99, u"en-US"), u"<null>");
  EXPECT_EQ(Get(handle_, 5, nullptr), u"Main");  // no platform language at all

  ForgetPlatformLanguage();
  const char french[] = "fr-FR";
  uefi_.SetVariable(u"PlatformLang", gEfiGlobalVariableGuid,
                    std::span<const UINT8>(reinterpret_cast<const UINT8 *>(french), sizeof(french)));
  EXPECT_EQ(Get(handle_, 5, nullptr), u"Principal");
}

TEST_F(EngineStrings, SetStringWritesTheBestMatchingLanguage) {
  EXPECT_EQ(HiiSetStringForLanguage(handle_, 5, u"fr", u"Accueil"), 5);
  EXPECT_EQ(uefi_.Hii().String(handle_, "fr-FR", 5), std::optional<std::u16string>(u"Accueil"));
  EXPECT_EQ(uefi_.Hii().String(handle_, "en-US", 5), std::optional<std::u16string>(u"Main"));

  const UINT16 added = HiiSetStringForLanguage(kEngineHiiHandleValue, 0, u"en-US", u"Boot");
  ASSERT_NE(added, kHiiStringFailed);
  ASSERT_NE(added, 0);
  EXPECT_EQ(uefi_.Hii().String(handle_, "en-US", added), std::optional<std::u16string>(u"Boot"));

  EXPECT_EQ(HiiSetStringForLanguage(handle_, 5, u"ja-JP", u"x"), kHiiStringFailed);  // no such language
  EXPECT_EQ(HiiSetStringForLanguage(handle_, 5, u"en-US", nullptr), kHiiStringFailed);
}

// Each language's version and title lines get the version numbers and the build year.
TEST_F(EngineStrings, VersionStringsAreFilledInEveryLanguage) {
  UpdateVersionStrings();
  EXPECT_EQ(uefi_.Hii().String(handle_, "en-US", 4),
            std::optional<std::u16string>(u"Version 2.17.1246. Copyright (C) 2018"));
  EXPECT_EQ(uefi_.Hii().String(handle_, "en-US", 3), std::optional<std::u16string>(u"Setup Utility 2018"));
  EXPECT_EQ(uefi_.Hii().String(handle_, "fr-FR", 4), std::optional<std::u16string>(u"Version 2.17.1246. (C) 2018"));
  EXPECT_EQ(uefi_.Hii().String(handle_, "fr-FR", 3), std::optional<std::u16string>(u"Utilitaire 2018"));
}

// Narrow glyphs are 8 pixels: the width comes back as cells times the cell height.
TEST_F(EngineStrings, DisplayWidthIsCellsTimesTheCellHeight) {
  EXPECT_EQ(GetStringDisplayWidth(nullptr), 0u);
  EXPECT_EQ(GetStringDisplayWidth(u""), 0u);
  EXPECT_EQ(GetStringDisplayWidth(u"Main"), 4u * 19);
  EXPECT_EQ(GetStringDisplayWidth(u"Main"), 4u * 19);  // the second time from the measured table
  FreeGlyphWidthTable();
}

}  // namespace
