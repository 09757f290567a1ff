// FreeType as the driver builds it: TrueType faces opened from memory, glyphs rasterised anti-aliased, the
// outline rasteriser and stroker on shapes of our own, and bad font data refused.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include FT_SYNTHESIS_H

#include "fixtures.h"

namespace {

// From fonts-wqy-microhei and fonts-roboto-unhinted, which tools/deps.sh installs.
constexpr const char *kCjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char *kNarrowFont = "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf";

struct Coverage {
  int width = 0, rows = 0;
  int full = 0, partial = 0;  // pixels fully and partly covered
  long sum = 0;
};

Coverage Measure(const FT_Bitmap &bitmap) {
  Coverage c{static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows)};
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    for (unsigned x = 0; x < bitmap.width; ++x) {
      const unsigned char value = bitmap.buffer[y * bitmap.pitch + x];
      c.full += value == 255;
      c.partial += value > 0 && value < 255;
      c.sum += value;
    }
  }
  return c;
}

class FreeType : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&library_), 0); }
  void TearDown() override {
    if (face_ != nullptr) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }

  // The font stays in memory for as long as its face lives, as in the driver.
  void Open(const char *path) {
    font_ = ReadFile(path);
    ASSERT_FALSE(font_.empty()) << path;
    ASSERT_EQ(FT_New_Memory_Face(library_, font_.data(), static_cast<FT_Long>(font_.size()), 0, &face_), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face_, 0, 32), 0);
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::vector<unsigned char> font_;
};

TEST_F(FreeType, RendersAntiAliasedGlyphsOfEveryScriptTheSetupShows) {
  Open(kCjkFont);
  // Latin, Cyrillic, Hangul, and CJK of the Chinese and Japanese texts.
  for (FT_ULong code : {U'A', U'g', U'Ж', U'한', U'中', U'語'}) {
    SCOPED_TRACE(static_cast<unsigned>(code));
    ASSERT_NE(FT_Get_Char_Index(face_, code), 0u);
    ASSERT_EQ(FT_Load_Char(face_, code, FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
    const FT_GlyphSlot slot = face_->glyph;
    EXPECT_EQ(slot->bitmap.pixel_mode, FT_PIXEL_MODE_GRAY);
    const Coverage c = Measure(slot->bitmap);
    EXPECT_GT(c.rows, 10);
    EXPECT_LE(c.rows, 40);
    EXPECT_GT(c.width, 5);
    EXPECT_GT(c.full, 0);
    EXPECT_GT(c.partial, 0);  // anti-aliased edges
    EXPECT_GT(slot->advance.x, 0);
  }
  EXPECT_NE(face_->family_name, nullptr);
}

TEST_F(FreeType, CondensedFaceIsNarrowerAndEmboldeningAddsInk) {
  Open(kCjkFont);
  ASSERT_EQ(FT_Load_Char(face_, U'M', FT_LOAD_NO_HINTING), 0);
  const FT_Pos regular_advance = face_->glyph->advance.x;
  FT_Done_Face(face_);
  face_ = nullptr;
  Open(kNarrowFont);
  ASSERT_EQ(FT_Load_Char(face_, U'M', FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
  EXPECT_LT(face_->glyph->advance.x, regular_advance);
  const long plain = Measure(face_->glyph->bitmap).sum;
  ASSERT_EQ(FT_Load_Char(face_, U'M', FT_LOAD_NO_HINTING), 0);
  FT_GlyphSlot_Embolden(face_->glyph);
  ASSERT_EQ(FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL), 0);
  EXPECT_GT(Measure(face_->glyph->bitmap).sum, plain * 11 / 10);
}

// A square from (2, 2) to (6.5, 6) pixels, drawn by the outline rasteriser into a 10 x 8 grey bitmap.
TEST_F(FreeType, OutlineRasteriserCoversShapesExactlyWithAntiAliasedEdges) {
  FT_Outline outline;
  ASSERT_EQ(FT_Outline_New(library_, 4, 1, &outline), 0);
  const FT_Vector points[] = {{2 * 64, 2 * 64}, {6 * 64 + 32, 2 * 64}, {6 * 64 + 32, 6 * 64}, {2 * 64, 6 * 64}};
  for (int i = 0; i < 4; ++i) {
    outline.points[i] = points[i];
    outline.tags[i] = FT_CURVE_TAG_ON;
  }
  outline.contours[0] = 3;
  std::vector<unsigned char> pixels(10 * 8, 0);
  FT_Bitmap bitmap{};
  bitmap.rows = 8;
  bitmap.width = 10;
  bitmap.pitch = 10;
  bitmap.buffer = pixels.data();
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  bitmap.num_grays = 256;
  ASSERT_EQ(FT_Outline_Get_Bitmap(library_, &outline, &bitmap), 0);
  // Rows run top-down from y = 8: rows 2..5 hold the square, columns 2..5 fully, column 6 half.
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 10; ++column) {
      const bool inside_rows = row >= 2 && row < 6;
      int expected = 0;
      if (inside_rows && column >= 2 && column < 6) expected = 255;
      if (inside_rows && column == 6) expected = 128;
      EXPECT_NEAR(pixels[row * 10 + column], expected, 1) << "row " << row << " column " << column;
    }
  }

  // Stroking the same square by one pixel widens it on every side.
  FT_Stroker stroker;
  ASSERT_EQ(FT_Stroker_New(library_, &stroker), 0);
  FT_Stroker_Set(stroker, 64, FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_MITER, 4 << 16);
  ASSERT_EQ(FT_Stroker_ParseOutline(stroker, &outline, /*opened=*/0), 0);
  FT_UInt point_count, contour_count;
  ASSERT_EQ(FT_Stroker_GetCounts(stroker, &point_count, &contour_count), 0);
  FT_Outline stroked;
  ASSERT_EQ(FT_Outline_New(library_, point_count, contour_count, &stroked), 0);
  stroked.n_points = 0;
  stroked.n_contours = 0;
  FT_Stroker_Export(stroker, &stroked);
  FT_BBox box;
  FT_Outline_Get_CBox(&stroked, &box);
  EXPECT_EQ(box.xMin, 1 * 64);
  EXPECT_EQ(box.yMin, 1 * 64);
  EXPECT_EQ(box.xMax, 7 * 64 + 32);
  EXPECT_EQ(box.yMax, 7 * 64);
  FT_Outline_Done(library_, &stroked);
  FT_Stroker_Done(stroker);
  FT_Outline_Done(library_, &outline);
}

TEST_F(FreeType, BadFontDataAndFilePathsAreRefused) {
  const std::vector<unsigned char> font = ReadFile(kNarrowFont);
  ASSERT_GT(font.size(), 2000u);
  const std::vector<unsigned char> garbage(4096, 0x5A);
  const std::vector<unsigned char> truncated(font.begin(), font.begin() + 1000);
  for (const auto *data : {&garbage, &truncated}) {
    FT_Face face = nullptr;
    EXPECT_NE(FT_New_Memory_Face(library_, data->data(), static_cast<FT_Long>(data->size()), 0, &face), 0);
    EXPECT_EQ(face, nullptr);
  }
  // The firmware has no files: faces come from memory only, on Linux as well.
  FT_Face face = nullptr;
  EXPECT_NE(FT_New_Face(library_, kNarrowFont, 0, &face), 0);
}

}  // namespace
