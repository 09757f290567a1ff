// Text: typefaces from streams, glyph masks for every script the setup shows, measuring, the glyph
// cache budget, rotated glyphs, and fonts that are broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/glyph_cache.h"
#include "support.h"

namespace gfx {
namespace {

// The name labels failure messages; the text is zero-terminated UTF-16.
struct Script {
  const char *name;
  const char16_t *text;
};
const Script kScripts[] = {
    {"latin", u"Boot Priority Größe"},     {"cyrillic", u"Загрузка системы"}, {"chinese", u"启动设置与风扇"},
    {"japanese", u"設定をセーブして終了"}, {"korean", u"부팅 설정 저장"},
};

// Counts UTF-16 units, so a surrogate pair counts as two.
size_t Length(const char16_t *text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Draws a run one character at a time, as the toolkit's labels do; returns the pen's end.
float DrawRun(Canvas &canvas, const char16_t *text, float x, float y, const Paint &paint) {
  // The strike is looked up from the paint alone, so the pen moves in the canvas's own coordinates
  // and a rotation of the canvas does not alter the advances.
  Ref<GlyphStrike> strike = FindStrike(paint);
  const char16_t *end = text + Length(text);
  while (text < end) {
    // NextCodePoint moves text forward itself, by two units for a surrogate pair; that is what
    // ends the loop.
    uint32_t cp = NextCodePoint(text, end);
    canvas.DrawGlyph(cp, x, y, paint);
    // Advances are fixed point; dividing by kFixedOne turns them into the float units of the pen.
    x += static_cast<float>(strike->Find(cp)->advanceX) / kFixedOne;
  }
  return x;
}

// A stream that is not in memory, like the toolkit's files: FreeType must seek and read it.
class SlowStream final : public Stream {
 public:
  // failAfterReads counts calls to Read, not bytes: 0 refuses the very first one, and the default
  // is never reached in practice.
  explicit SlowStream(std::vector<uint8_t> bytes, size_t failAfterReads = SIZE_MAX)
      : bytes_(std::move(bytes)), failAfter_(failAfterReads) {}
  bool Rewind() override {
    position_ = 0;
    return true;
  }
  size_t Read(void *buffer, size_t count) override {
    // A request that passes the end gets nothing rather than a short count: with 10 bytes left,
    // asking for 16 returns 0 and leaves the position alone. Comparing with the remainder avoids
    // an overflowing sum, and holds because position_ never exceeds the size. Refused calls are
    // counted in reads_ too.
    if (reads_++ >= failAfter_ || count == 0 || count > bytes_.size() - position_) return 0;
    std::copy_n(bytes_.data() + position_, count, static_cast<uint8_t *>(buffer));
    position_ += count;
    return count;
  }
  bool Skip(size_t count) override {
    if (count > bytes_.size() - position_) return false;
    position_ += count;
    return true;
  }
  size_t Length() const override { return bytes_.size(); }
  // Public so that a test can see that the typeface really read from the stream.
  size_t reads_ = 0;

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
  size_t failAfter_;
};

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    face_ = gfx_test::TestTypeface();
    // A missing font file ends here: the empty stream yields no typeface, and the fatal failure
    // keeps the test body from running.
    ASSERT_TRUE(face_);
    paint_.SetTypeface(face_);
    paint_.SetAntiAlias(true);
    paint_.SetColor(kWhite);
    paint_.SetTextSize(20);
  }
  void TearDown() override {
    // The default typeface, the glyph caches and the budget are shared by the whole process, so
    // each test puts them back for the next one.
    SetDefaultTypeface(nullptr);
    PurgeGlyphCaches();
    SetGlyphCacheBudget(kBudget);
  }
  // 2 MiB, restored after the test that shrinks the budget.
  static constexpr size_t kBudget = 2 << 20;
  Ref<Typeface> face_;
  Paint paint_;
};

TEST_F(TextTest, EveryScriptIsDrawnAntiAliased) {
  for (const Script &s : kScripts) {
    for (const char16_t *p = s.text; *p; ++p) {
      if (*p == u' ') continue;
      // One UTF-16 unit can stand for the character here because no text in kScripts needs a
      // surrogate pair.
      EXPECT_TRUE(face_->HasGlyph(*p)) << s.name << " U+" << std::hex << static_cast<int>(*p);
    }
    Bitmap line;
    ASSERT_TRUE(line.Allocate(400, 40));
    Canvas canvas(&line);
    DrawRun(canvas, s.text, 4, 28, paint_);
    int32_t full = 0, partial = 0;
    // These start values make a blank line pass both position checks below, so it is the count of
    // full pixels that catches missing ink.
    int32_t top = 40, bottom = 0;
    for (int32_t y = 0; y < 40; ++y) {
      for (int32_t x = 0; x < 400; ++x) {
        uint32_t a = AlphaOf(line.PixelAt(x, y));
        full += a == 255;
        partial += a > 0 && a < 255;
        if (a) top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    EXPECT_GT(full, 20) << s.name;
    // With 400 fully covered pixels, more than 100 partly covered ones are needed.
    EXPECT_GT(partial, full / 4) << s.name << ": edges are anti-aliased";
    // The baseline is at row 28, so ink may reach from row 4 down to row 35.
    EXPECT_LT(bottom, 36) << s.name << ": ink stays near the baseline";
    EXPECT_GE(top, 4) << s.name;
  }
}

TEST_F(TextTest, MeasureSumsAdvancesAndJoinsSurrogates) {
  Ref<GlyphStrike> strike = FindStrike(paint_);
  ASSERT_TRUE(strike);
  const Glyph *a = strike->Find('A');
  const Glyph *space = strike->Find(' ');
  ASSERT_TRUE(a && space);
  EXPECT_GT(a->advanceX, 8 * kFixedOne);
  EXPECT_GT(space->advanceX, 0);
  EXPECT_FALSE(space->mask) << "a space has no ink";
  Fixed width = MeasureText(paint_, u"AAA", 3);
  EXPECT_NEAR(width, 3 * a->advanceX, 2 * kFixedOne) << "three advances, corrected by whole pixels at most";
  // A surrogate pair is one code point and one glyph, not two.
  const char16_t pair[] = u"\U00020000";
  const char16_t *it = pair;
  EXPECT_EQ(NextCodePoint(it, pair + 2), 0x20000u);
  EXPECT_EQ(it, pair + 2);
  // A single glyph has no neighbour to be adjusted against, so the width must equal its advance
  // exactly.
  EXPECT_EQ(MeasureText(paint_, pair, 2), strike->Find(0x20000)->advanceX);
  const char16_t lone[] = {0xD800, u'A'};
  it = lone;
  // The high half is followed by a letter, not a low half, so only one unit is consumed and the
  // next call still returns the letter.
  EXPECT_EQ(NextCodePoint(it, lone + 2), 0xD800u) << "a lone surrogate is its own value";
  EXPECT_EQ(NextCodePoint(it, lone + 2), u'A');
  // Wider text scale, wider text.
  Paint wide = paint_;
  wide.SetTextScaleX(2);
  // The tolerance allows one pixel for each of the three glyphs.
  EXPECT_NEAR(MeasureText(wide, u"AAA", 3), 2 * width, 3 * kFixedOne);
}

TEST_F(TextTest, AscentIsNegative) {
  Ref<GlyphStrike> strike = FindStrike(paint_);
  ASSERT_TRUE(strike);
  // The y axis points down, so distances above the baseline are negative.
  EXPECT_LT(strike->Metrics().ascent, -10);
  EXPECT_GT(strike->Metrics().descent, 2);
}

TEST_F(TextTest, DefaultTypefaceServesPaintsWithoutOne) {
  Bitmap b;
  ASSERT_TRUE(b.Allocate(30, 30));
  Canvas canvas(&b);
  // SetUp gives a typeface to paint_ only, and no default is set yet, so this paint has nothing to
  // draw with until SetDefaultTypeface is called.
  Paint plain;
  EXPECT_FALSE(canvas.DrawGlyph('x', 5, 20, plain)) << "no typeface anywhere";
  EXPECT_EQ(MeasureText(plain, u"x", 1), 0);
  SetDefaultTypeface(face_);
  EXPECT_TRUE(canvas.DrawGlyph('x', 5, 20, plain));
  EXPECT_GT(MeasureText(plain, u"x", 1), 0);
}

TEST_F(TextTest, RotatedDigitsTurnWithTheCanvas) {
  auto inkBox = [&](float degrees) {
    Bitmap b;
    EXPECT_TRUE(b.Allocate(60, 60));
    Canvas canvas(&b);
    // The turn is about the centre of the bitmap, which keeps the short run inside it at both
    // angles.
    canvas.Rotate(degrees, 30, 30);
    Paint p = paint_;
    p.SetTextSize(10);
    DrawRun(canvas, u"1800", 14, 34, p);
    // The box starts inside out, so the first inked pixel sets all four edges and a blank bitmap
    // leaves it empty.
    IRect box{60, 60, 0, 0};
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 60; ++x)
        if (AlphaOf(b.PixelAt(x, y)) > 64) {
          // The right and bottom edges are exclusive: one pixel at (5,7) gives the box 5, 7, 6, 8,
          // which is 1 wide.
          box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
          box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
  };
  IRect level = inkBox(0);
  IRect turned = inkBox(90);
  ASSERT_FALSE(level.IsEmpty());
  ASSERT_FALSE(turned.IsEmpty());
  EXPECT_GT(level.Width(), level.Height());
  EXPECT_GT(turned.Height(), turned.Width()) << "a quarter turn stands the number up";
  EXPECT_NEAR(turned.Height(), level.Width(), 2);
}

TEST_F(TextTest, CacheKeepsToItsBudgetAndPurges) {
  // Starting from an empty cache keeps glyphs of earlier work out of the byte counts.
  PurgeGlyphCaches();
  constexpr size_t kSmall = 64 << 10;
  SetGlyphCacheBudget(kSmall);
  Paint p = paint_;
  // Every size needs a strike of its own, so thirty of them compete for 64 KiB. The check after
  // each one allows 112 KiB in all.
  for (int size = 10; size < 40; ++size) {
    p.SetTextSize(static_cast<float>(size));
    MeasureText(p, u"启动设置与风扇 Setup", 13);
    // One strike may pass the budget while it is being filled; older ones are dropped for it.
    EXPECT_LE(GlyphCacheBytes(), kSmall + (48 << 10)) << size;
  }
  EXPECT_GT(GlyphCacheBytes(), 0u);
  // A strike held outside the cache outlives a purge.
  Ref<GlyphStrike> held = FindStrike(p);
  PurgeGlyphCaches();
  EXPECT_EQ(GlyphCacheBytes(), 0u);
  // The reference keeps the strike alive, and it must still be able to look up glyphs once the
  // cache has let go of it.
  EXPECT_TRUE(held->Find('S'));
}

TEST_F(TextTest, StreamsNotInMemoryWork) {
  // The test keeps its own reference so that it can read the counter after Make has used the
  // stream.
  auto slow = Ref<SlowStream>::Adopt(new SlowStream(gfx_test::TestFontBytes()));
  Ref<Typeface> face = Typeface::Make(slow);
  ASSERT_TRUE(face);
  EXPECT_GT(slow->reads_, 0u);
  Paint p = paint_;
  p.SetTypeface(face);
  // The same font must measure the same whichever kind of stream it came from.
  EXPECT_EQ(MeasureText(p, u"設定 Setup", 8), MeasureText(paint_, u"設定 Setup", 8));
}

TEST_F(TextTest, BrokenFontsFailCleanly) {
  const std::vector<uint8_t> &font = gfx_test::TestFontBytes();
  std::vector<uint8_t> noise(4096);
  // A fixed formula (7, 138, 13, ...) makes the noise the same on every run.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 131 + 7);
  EXPECT_FALSE(Typeface::Make(MemoryStream::Make({noise.data(), noise.size()})));
  // The first 64 bytes of a real font: the start is genuine, but the data behind it is gone.
  EXPECT_FALSE(Typeface::Make(MemoryStream::Make({font.data(), 64})));
  EXPECT_FALSE(Typeface::Make(MemoryStream::Make({})));
  EXPECT_FALSE(Typeface::Make(nullptr));
  EXPECT_FALSE(Typeface::Make(MemoryStream::Make({font.data(), font.size()}), 99)) << "no such face";
  EXPECT_FALSE(Typeface::Make(Ref<SlowStream>::Adopt(new SlowStream(font, 0)))) << "a stream that cannot be read";
  // A font cut short: either no typeface, or glyphs that draw nothing; never a crash or a read out
  // of bounds.
  std::vector<uint8_t> half(font.begin(), font.begin() + static_cast<ptrdiff_t>(font.size() / 2));
  // Either result of Make is accepted; the drawing below runs only when a typeface came back.
  if (Ref<Typeface> face = Typeface::Make(MemoryStream::Make({half.data(), half.size()}))) {
    Bitmap b;
    ASSERT_TRUE(b.Allocate(400, 40));
    Canvas canvas(&b);
    Paint p = paint_;
    p.SetTypeface(face);
    // DrawRun reads the advance of whatever Find returns, so this also needs a glyph record for
    // characters whose data was cut off.
    for (const Script &s : kScripts) DrawRun(canvas, s.text, 4, 28, p);
  }
}

TEST_F(TextTest, ReferencePicture) {
  Bitmap sheet;
  // Five rows of 34 pixels, one for each entry of kScripts, plus 8 spare; the baselines fall at
  // 30, 64, 98, 132 and 166.
  ASSERT_TRUE(sheet.Allocate(420, 5 * 34 + 8));
  sheet.Erase(0xFF101820);
  Canvas canvas(&sheet);
  Paint p = paint_;
  float y = 30;
  for (const Script &s : kScripts) {
    p.SetTextSize(20);
    p.SetColor(0xFFE8F0F8);
    // The pen's end places the smaller sample 12 pixels further along the same baseline.
    float x = DrawRun(canvas, s.text, 8, y, p);
    p.SetTextSize(15);
    p.SetColor(0xFF1CECFE);
    DrawRun(canvas, s.text, x + 12, y, p);
    y += 34;
  }
  // Nothing is compared here; the sheet is for a person to look at.
  gfx_test::WritePicture(sheet, "text_scripts");
}

}  // namespace
}  // namespace gfx
