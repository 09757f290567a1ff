// Text measuring and line breaking over UCS-2 (surrogate pairs joined), and the layout that draws a
// text into a box line by line with its colour escapes (ESC "[a;b;cm"). Labels and edit boxes share
// these routines. Glyph metrics come from the 2D layer's glyph cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/geometry.h"
#include "gfx/paint.h"
#include "uefi/base.h"

// Breaking modes of a layout.
inline constexpr UINT8 kLayoutOneLineWords = 0;
inline constexpr UINT8 kLayoutLinesWords = 1;
inline constexpr UINT8 kLayoutOneLineChars = 2;
inline constexpr UINT8 kLayoutLinesChars = 3;
// Vertical modes.
inline constexpr UINT8 kLayoutTop = 0;
inline constexpr UINT8 kLayoutCentre = 1;
inline constexpr UINT8 kLayoutBottom = 2;

inline constexpr int kMaxLayoutLines = 50;
// The caret is a line this many pixels tall, up from the baseline; rows are sized for it.
inline constexpr float kCaretHeight = 16;

// Characters of a text before its terminator; 0 for no text.
inline UINTN TextChars(const CHAR16 *text) {
  UINTN length = 0;
  while (text != nullptr && text[length] != 0) ++length;
  return length;
}
// The same for the widgets that keep a text's length in 16 bits: a longer text counts as the most
// that holds.
inline constexpr UINT16 kMaxShortTextChars = 0xFFFF;
inline UINT16 ShortTextChars(const CHAR16 *text) {
  UINT16 length = 0;
  while (text != nullptr && text[length] != 0 && length < kMaxShortTextChars) ++length;
  return length;
}

// Width of the run in whole pixels (advances with the hinting correction between neighbours).
INT32 MeasureTextWidth(const CHAR16 *begin, const CHAR16 *end, const gfx::Paint &paint);
// Units from `begin` that fit in the width (a line feed ends the run, and is counted); at least one
// character, so that a box narrower than one character still takes a character per line.
INT32 FitTextCount(const CHAR16 *begin, const CHAR16 *end, const gfx::Paint &paint, INT32 width);
// Units in the first line broken at words within the width: a line ends after a line feed, takes
// the spaces at which it overflows, ends before a word that does not fit, and cuts a word wider
// than the line before the character that overflows; always at least one character.
INT32 BreakTextLine(const CHAR16 *begin, const CHAR16 *end, const gfx::Paint &paint, INT32 width);
// The colour of an escape code 30-45; black for other codes.
UINT32 EscapeColour(UINT32 code);

struct TEXT_LINE {
  UINT16 end;
  UINT16 start;
  float baseline;
};

struct TEXT_LAYOUT {
  gfx::Rect box;
  float lineMultiplier = 1.0f;
  float lineExtra = 4.0f;
  UINT8 mode = kLayoutLinesWords;
  UINT8 verticalMode = kLayoutTop;
  // A tab moves the pen to this distance from the box's left, or a space on when it is there already,
  // so that texts after a tab line up as a column. 0: a tab is as wide as a space.
  float tabStop = 0;
  // The text without its colour escapes, and where in it each escape changes the colour.
  std::u16string display;
  struct ColourChange {
    UINT32 index;
    UINT32 colour;
  };
  std::vector<ColourChange> colours;
  const CHAR16 *source = nullptr;
  INT32 sourceLength = 0;
  gfx::Paint paint;
  bool caretShown = false;
  UINT16 caretIndex = 0;  // in the display text
  UINT16 lineCount = 0;   // of the latest draw
  TEXT_LINE lines[kMaxLayoutLines] = {};
};

// Takes the text (not copied: the display copy is the layout's) and the paint.
void LayoutSetText(TEXT_LAYOUT &layout, const CHAR16 *text, INT32 length, const gfx::Paint &paint);
// Lines of the display text in the layout's mode within the box's width.
UINT16 LayoutLineCount(const TEXT_LAYOUT &layout);
float LayoutLineHeight(const TEXT_LAYOUT &layout);
// Line count times line height, truncated.
INT32 LayoutTextHeight(const TEXT_LAYOUT &layout);
// Width of the whole display text on one line, tabs going to the tab stop.
INT32 LayoutTextWidth(const TEXT_LAYOUT &layout);
void LayoutDraw(TEXT_LAYOUT &layout, gfx::Canvas &canvas);
// A caret line at x from the baseline up, in the paint's colour.
void LayoutDrawCaret(gfx::Canvas &canvas, const gfx::Paint &paint, float x, float baseline);
// The index of the character boundary of a drawn line nearest to x.
INT32 CharIndexAtX(const TEXT_LAYOUT &layout, INT32 line, INT32 x);
INT32 CharIndexAtXForKind(const TEXT_LAYOUT &layout, INT32 kind, INT32 line, INT32 x);
