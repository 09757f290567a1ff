// Text measuring, line breaking and the text layout.
#include "gui/toolkit/text_layout.h"

#include "gfx/glyph_cache.h"

namespace {

constexpr CHAR16 kLineFeed = 10;
constexpr CHAR16 kCarriageReturn = 13;
constexpr CHAR16 kTab = 9;
constexpr CHAR16 kEscape = 0x1B;
constexpr UINT32 kMaxEscapeBody = 8;  // characters from the first parameter to the closing 'm'

bool IsSpace(uint32_t c) {
  return c >= 1 && c <= 32;
}

// Advances of successive code points, with the same hinting correction as gfx::MeasureText.
class AdvanceWalker {
 public:
  explicit AdvanceWalker(const gfx::Paint &paint) : strike_(gfx::FindStrike(paint)) {}
  // 16.16 advance of the next code point; moves `at` past it.
  int64_t Next(const CHAR16 *&at, const CHAR16 *end) {
    const uint32_t code = gfx::NextCodePoint(at, end);
    if (!strike_) return 0;
    const gfx::Glyph *g = strike_->Find(code);
    if (g == nullptr) return 0;
    const int32_t correction = (g->lsbDelta - previousRsb_ + 32) >> 6;
    previousRsb_ = g->rsbDelta;
    return g->advanceX + static_cast<int64_t>(correction) * gfx::kFixedOne;
  }

 private:
  gfx::Ref<gfx::GlyphStrike> strike_;
  int32_t previousRsb_ = 0;
};

// The escape at `at`, if a complete one starts there: its length, and whether it sets a colour.
bool ParseEscape(const CHAR16 *at, const CHAR16 *end, UINT32 *length, bool *setsColour, UINT32 *colour) {
  UINT32 prefix = 0;
  if (end - at >= 2 && at[0] == kEscape && at[1] == u'[') {
    prefix = 2;
  } else if (end - at >= 5 && at[0] == u'\\' && at[1] == u'x' && at[2] == u'1' && at[3] == u'b' && at[4] == u'[') {
    prefix = 5;
  } else {
    return false;
  }
  UINT32 parameters[3] = {};
  UINT32 separators = 0;
  for (UINT32 i = 0; i < kMaxEscapeBody && at + prefix + i < end; ++i) {
    const CHAR16 c = at[prefix + i];
    if (c == u'm') {
      *length = prefix + i + 1;
      *setsColour = separators >= 2;
      *colour = EscapeColour(parameters[1]);
      return true;
    }
    if (c == u';') {
      ++separators;
    } else if (c >= u'0' && c <= u'9') {
      if (separators < 3) parameters[separators] = parameters[separators] * 10 + (c - u'0');
    } else {
      return false;
    }
  }
  return false;
}

// The end of the line that starts at `start`, by the layout's mode.
INT32 LineLength(const TEXT_LAYOUT &layout, const CHAR16 *start, const CHAR16 *end) {
  const INT32 width = static_cast<INT32>(layout.box.Width());
  if (layout.mode == kLayoutOneLineChars || layout.mode == kLayoutLinesChars) {
    return FitTextCount(start, end, layout.paint, width);
  }
  return BreakTextLine(start, end, layout.paint, width);
}

bool IsMultiLine(UINT8 mode) {
  return mode == kLayoutLinesWords || mode == kLayoutLinesChars;
}

INT32 CharWidth(CHAR16 c, const gfx::Paint &paint) {
  const CHAR16 shown = (c == kTab || c == kCarriageReturn || c == kLineFeed) ? u' ' : c;
  return MeasureTextWidth(&shown, &shown + 1, paint);
}

// Where the pen goes from x (relative to the box's left) at a tab.
float AfterTab(const TEXT_LAYOUT &layout, float x) {
  const float space = static_cast<float>(CharWidth(kTab, layout.paint));
  if (layout.tabStop <= 0) return x + space;
  return x + space > layout.tabStop ? x + space : layout.tabStop;
}

}  // namespace

INT32 MeasureTextWidth(const CHAR16 *begin, const CHAR16 *end, const gfx::Paint &paint) {
  if (begin == nullptr || end <= begin) return 0;
  return gfx::MeasureText(paint, begin, static_cast<size_t>(end - begin)) >> 16;
}

INT32 FitTextCount(const CHAR16 *begin, const CHAR16 *end, const gfx::Paint &paint, INT32 width) {
  AdvanceWalker walker(paint);
  const int64_t limit = static_cast<int64_t>(width) * gfx::kFixedOne;
  int64_t sum = 0;
  const CHAR16 *at = begin;
  while (at < end && *at != 0) {
    const CHAR16 *before = at;
    if (*at == kLineFeed) return static_cast<INT32>(at + 1 - begin);
    sum += walker.Next(at, end);
    if (sum > limit && before != begin) return static_cast<INT32>(before - begin);
  }
  return static_cast<INT32>(at - begin);
}

INT32 BreakTextLine(const CHAR16 *begin, const CHAR16 *end, const gfx::Paint &paint, INT32 width) {
  // n: up to and including the first line feed or terminator.
  INT32 n = 0;
  while (begin + n < end && begin[n] != 0 && begin[n] != kLineFeed) ++n;
  if (begin + n < end && begin[n] == kLineFeed) ++n;
  AdvanceWalker walker(paint);
  const int64_t limit = static_cast<int64_t>(width) * gfx::kFixedOne;
  int64_t sum = 0;
  const CHAR16 *wordStart = begin;
  bool previousSpace = false;
  const CHAR16 *at = begin;
  const CHAR16 *lineEnd = begin + n;
  while (at < lineEnd) {
    const CHAR16 *before = at;
    const bool space = IsSpace(*at);
    if (!space && previousSpace) wordStart = at;
    sum += walker.Next(at, lineEnd);
    if (sum > limit) {
      INT32 length;
      if (space) {
        // The line takes this space and every one after it.
        const CHAR16 *p = at;
        while (p < lineEnd && IsSpace(*p) && *p != kLineFeed) ++p;
        if (p < lineEnd && *p == kLineFeed) ++p;
        length = static_cast<INT32>(p - begin);
      } else if (wordStart != begin) {
        length = static_cast<INT32>(wordStart - begin);
      } else {
        length = before != begin ? static_cast<INT32>(before - begin) : static_cast<INT32>(at - begin);
      }
      return length < n ? length : n;
    }
    previousSpace = space;
  }
  return n;
}

UINT32 EscapeColour(UINT32 code) {
  static constexpr UINT32 kColours[] = {0xFF000000, 0xFFFF0037, 0xFF178918, 0xFFFFF100, 0xFF5BEBE5, 0xFFF421CC,
                                        0xFF08E0E0, 0xFF9E9E9E, 0xFF101010, 0xFF1010FF, 0xFF10FF10, 0xFF10FFFF,
                                        0xFFFF1010, 0xFFFF10F0, 0xFFFFFF10, 0xFFFFFFFF};
  if (code < 30 || code > 45) return 0xFF000000;
  return kColours[code - 30];
}

void LayoutSetText(TEXT_LAYOUT &layout, const CHAR16 *text, INT32 length, const gfx::Paint &paint) {
  layout.source = text;
  layout.sourceLength = length > 0 && text != nullptr ? length : 0;
  layout.paint = paint;
  layout.display.clear();
  layout.colours.clear();
  const CHAR16 *at = text;
  const CHAR16 *end = text + layout.sourceLength;
  while (at < end) {
    UINT32 escapeLength = 0;
    bool setsColour = false;
    UINT32 colour = 0;
    if (ParseEscape(at, end, &escapeLength, &setsColour, &colour)) {
      if (setsColour) layout.colours.push_back({static_cast<UINT32>(layout.display.size()), colour});
      at += escapeLength;
      continue;
    }
    layout.display.push_back(*at++);
  }
}

UINT16 LayoutLineCount(const TEXT_LAYOUT &layout) {
  if (layout.display.empty()) return 0;
  if (!IsMultiLine(layout.mode)) return 1;
  const CHAR16 *at = layout.display.data();
  const CHAR16 *end = at + layout.display.size();
  UINT32 count = 0;
  while (at < end && count < 0xFFFF) {
    at += LineLength(layout, at, end);
    ++count;
  }
  return static_cast<UINT16>(count);
}

float LayoutLineHeight(const TEXT_LAYOUT &layout) {
  return layout.paint.TextSize() * layout.lineMultiplier + layout.lineExtra;
}

INT32 LayoutTextHeight(const TEXT_LAYOUT &layout) {
  return static_cast<INT32>(LayoutLineCount(layout) * LayoutLineHeight(layout));
}

INT32 LayoutTextWidth(const TEXT_LAYOUT &layout) {
  const std::u16string &text = layout.display;
  if (text.empty()) return 0;
  if (layout.tabStop <= 0) return MeasureTextWidth(text.data(), text.data() + text.size(), layout.paint);
  float x = 0;
  size_t run = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != kTab) continue;
    x += static_cast<float>(MeasureTextWidth(text.data() + run, text.data() + i, layout.paint));
    if (i < text.size()) x = AfterTab(layout, x);
    run = i + 1;
  }
  return static_cast<INT32>(x);
}

void LayoutDrawCaret(gfx::Canvas &canvas, const gfx::Paint &paint, float x, float baseline) {
  gfx::Paint caret = paint;
  caret.SetStyle(gfx::Paint::Style::kStroke);
  caret.SetStrokeWidth(0);
  caret.SetMaskFilter(nullptr);
  canvas.DrawLine(x, baseline, x, baseline - kCaretHeight, caret);
}

void LayoutDraw(TEXT_LAYOUT &layout, gfx::Canvas &canvas) {
  layout.lineCount = 0;
  const float boxWidth = layout.box.Width();
  if (boxWidth <= 0 || layout.display.empty()) return;
  gfx::Ref<gfx::GlyphStrike> strike = gfx::FindStrike(layout.paint);
  const float ascent = strike ? strike->Metrics().ascent : -layout.paint.TextSize();
  const float descent = strike ? strike->Metrics().descent : 0;
  const float lineHeight = LayoutLineHeight(layout);
  const float boxHeight = layout.box.Height();
  const bool countLines = layout.mode == kLayoutLinesWords && layout.verticalMode != kLayoutTop;
  const float textHeight = (countLines ? LayoutLineCount(layout) : 1) * lineHeight;
  float y = layout.box.top - ascent;
  if (layout.verticalMode == kLayoutBottom) y += boxHeight - textHeight;
  if (layout.verticalMode == kLayoutCentre) y += (boxHeight - textHeight) / 2;

  gfx::Paint paint = layout.paint;
  const CHAR16 *text = layout.display.data();
  const INT32 total = static_cast<INT32>(layout.display.size());
  size_t nextColour = 0;
  INT32 start = 0;
  bool caretDrawn = false;
  while (start < total && layout.lineCount < kMaxLayoutLines) {
    const INT32 length = LineLength(layout, text + start, text + total);
    INT32 end = start + length;
    // A trailing line feed, or a trailing space followed by more text, is not part of the line.
    INT32 shownEnd = end;
    const bool endsInLineFeed = shownEnd > start && text[shownEnd - 1] == kLineFeed;
    const bool endsInInnerSpace = shownEnd > start && shownEnd < total && IsSpace(text[shownEnd - 1]);
    if (endsInLineFeed || endsInInnerSpace) --shownEnd;
    layout.lines[layout.lineCount] = {static_cast<UINT16>(shownEnd), static_cast<UINT16>(start), y};
    ++layout.lineCount;
    float x = layout.box.left;
    const bool visible = y + descent >= 0;  // lines wholly above the canvas are passed over
    for (INT32 i = start; i < end; ++i) {
      while (nextColour < layout.colours.size() && layout.colours[nextColour].index <= static_cast<UINT32>(i)) {
        paint.SetColor(layout.colours[nextColour++].colour);
      }
      if (layout.caretShown && !caretDrawn && i == layout.caretIndex) {
        LayoutDrawCaret(canvas, paint, x, y);
        caretDrawn = true;
      }
      const CHAR16 c = text[i];
      if (visible && c != kTab && c != kCarriageReturn && c != kLineFeed && c != u' ') {
        const CHAR16 *at = text + i;
        canvas.DrawGlyph(gfx::NextCodePoint(at, text + end), x, y, paint);
      }
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < end) {
        x += static_cast<float>(MeasureTextWidth(text + i, text + i + 2, paint));
        ++i;
      } else if (c == kTab) {
        x = layout.box.left + AfterTab(layout, x - layout.box.left);
      } else {
        x += static_cast<float>(CharWidth(c, paint));
      }
    }
    // A caret after the last character of the text stands at its end.
    if (layout.caretShown && !caretDrawn && end == total && layout.caretIndex >= total) {
      LayoutDrawCaret(canvas, paint, x, y);
      caretDrawn = true;
    }
    start = end;
    if (!IsMultiLine(layout.mode)) break;
    y += lineHeight;
    if (y > layout.box.bottom) break;
  }
}

INT32 CharIndexAtX(const TEXT_LAYOUT &layout, INT32 line, INT32 x) {
  if (line < 0 || line >= layout.lineCount) return 0;
  const TEXT_LINE &record = layout.lines[line];
  const CHAR16 *text = layout.display.data();
  INT32 length = 0;
  INT32 width = 0;
  INT32 previousWidth = 0;
  while (record.start + length < record.end) {
    previousWidth = width;
    ++length;
    width = MeasureTextWidth(text + record.start, text + record.start + length, layout.paint);
    if (width >= x) break;
  }
  INT32 index = record.start + length;
  if (length > 0 && width >= x && (x - previousWidth) < (width - x)) --index;
  return index;
}

INT32 CharIndexAtXForKind(const TEXT_LAYOUT &layout, INT32 kind, INT32 line, INT32 x) {
  if (line < 0 || line >= layout.lineCount) return 0;
  const TEXT_LINE &record = layout.lines[line];
  const CHAR16 *text = layout.display.data();
  const INT32 total = static_cast<INT32>(layout.display.size());
  INT32 length = 0;
  INT32 width = 0;
  while (record.start + length < record.end && width < x) {
    ++length;
    width = MeasureTextWidth(text + record.start, text + record.start + length, layout.paint);
  }
  const INT32 index = record.start + length;
  if (width == x) return index;
  if (index >= total || text[index] == kLineFeed || text[index] == 0 || kind == 3) return index;
  if (kind == 4) return index - 1;
  return 0;
}
