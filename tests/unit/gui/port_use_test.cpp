// What the toolkit reads through the file and stream port: the built-in default typeface while no
// typeface table is set, and pictures by "file://" name with the placeholder for those that cannot
// be read. Each machine's leak check runs after the toolkit's release: what the toolkit keeps of
// the port must go with it.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "gfx/bitmap.h"
#include "gfx/typeface.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/file_port.h"
#include "gui/toolkit/file_stream_port.h"
#include "gui/toolkit/text_label.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/widgets_values/png_io.h"

namespace {

class PortUse : public testing::Test {
 protected:
  void TearDown() override {
    FreeBitmapCache();
    ReleaseTextResources();
    FreeVolumeLists();
  }
  fake_uefi::FakeUefi uefi;
};

int InkedPixels(const gfx::Bitmap &bitmap) {
  int count = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) count += gfx::AlphaOf(bitmap.Row(y)[x]) != 0 ? 1 : 0;
  }
  return count;
}

int DrawnInk(const std::u16string &text) {
  auto *label = new CTextLabel(nullptr);
  CElement *element = label->GetElement();
  element->SetWidth(200);
  element->SetHeight(40);
  element->SetForeColour(0xFFFFFFFF);
  label->SetText(text.data(), static_cast<INT32>(text.size()));
  gfx::Bitmap bitmap;
  if (!bitmap.Allocate(200, 40)) return -1;
  bitmap.Erase(gfx::kTransparent);
  gfx::Canvas canvas(&bitmap);
  label->Paint(canvas);
  label->Release();
  element->Release();
  return InkedPixels(bitmap);
}

TEST_F(PortUse, TextWithoutATypefaceTableIsDrawnInTheBuiltInFace) {
  ASSERT_EQ(gfx::DefaultTypeface(), nullptr);
  EXPECT_GT(DrawnInk(u"Setup"), 100);
  gfx::Typeface *builtIn = gfx::DefaultTypeface();
  ASSERT_NE(builtIn, nullptr);
  EXPECT_TRUE(builtIn->HasGlyph(u'S'));

  // The release drops the face; the next label reads it again.
  ReleaseTextResources();
  EXPECT_EQ(gfx::DefaultTypeface(), nullptr);
  EXPECT_GT(DrawnInk(u"Setup"), 100);
  ReleaseTextResources();

  // A default typeface that someone else set is not the toolkit's to drop.
  gfx::Ref<gfx::Typeface> own = gfx::Typeface::Make(OpenPortFileStream(u"DroidSans.ttf"));
  ASSERT_TRUE(own);
  gfx::SetDefaultTypeface(own);
  EXPECT_EQ(SelectTypeface(nullptr).Get(), own.Get());
  ReleaseTextResources();
  EXPECT_EQ(gfx::DefaultTypeface(), own.Get());
  gfx::SetDefaultTypeface(nullptr);
}

TEST_F(PortUse, PicturesByFileNameFallBackToThePlaceholder) {
  // Without "invalid.png" on any volume there is no placeholder: a failed load gives no picture.
  EXPECT_EQ(GetPlaceholderBitmap(), nullptr);
  EXPECT_EQ(GetBitmapByPath(GetPlaceholderBitmap(), u"file://logo.png"), nullptr);
  FreeBitmapCache();

  auto &usb = uefi.AddVolume({.Label = u"STICK", .UsbPort = 3});
  usb.MakeDirectory(u"\\pics");
  usb.WriteFile(u"\\invalid.png", widget_test::SolidPng(4, 3, 0xFF0000));
  usb.WriteFile(u"\\pics\\logo.png", widget_test::SolidPng(6, 5, 0x00FF00));
  usb.WriteFile(u"\\broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  const gfx::Bitmap *placeholder = GetPlaceholderBitmap();
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->Width(), 4);
  EXPECT_EQ(placeholder->Row(0)[0], 0xFFFF0000u);

  CElement *element = new CElement();
  element->SetImageByPath(u"file://pics\\logo.png");
  const gfx::Bitmap *logo = element->GetImage();
  ASSERT_NE(logo, nullptr);
  ASSERT_NE(logo, placeholder);
  EXPECT_EQ(element->GetImageWidth(), 6u);
  EXPECT_EQ(logo->Row(4)[5], 0xFF00FF00u);
  // Decoded once: the second load is the cached picture, even with the file gone.
  usb.WriteFile(u"\\pics\\logo.png", {});
  EXPECT_EQ(GetBitmapByPath(placeholder, u"file://pics\\logo.png"), logo);

  // Missing, undecodable, and a name without the scheme that is no built-in file.
  const char16_t *const failing[] = {u"file://missing.png", u"file://broken.png", u"logo.png"};
  for (size_t i = 0; i < std::size(failing); ++i) {
    SCOPED_TRACE(testing::Message() << "name #" << i);
    element->SetImageByPath(failing[i]);
    EXPECT_EQ(element->GetImage(), placeholder);
  }
  element->Release();
}

}  // namespace
