// Drawing routines over the active screen buffer. Every write goes through the screen's bounds:
// callers pass positions computed from outside sizes (a box larger than the screen, a cursor past
// the last column), and a cell outside the screen is never touched.
#include "engine/core/screen/screen_draw.h"

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/engine_globals.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/text_utils.h"

namespace {

// Colour codes of the escapes, by EFI colour 0-7.
constexpr UINT8 kForegroundCodes[8] = {30, 34, 32, 36, 31, 35, 33, 37};
constexpr UINT8 kBackgroundCodes[8] = {40, 44, 42, 46, 41, 45, 43, 47};
// An escape is ESC '[', at most this many characters of numbers and ';', then 'm'.
constexpr UINTN kMaxEscapeBody = 8;
constexpr UINT8 kBrightBit = 0x08;
constexpr UINT8 kForegroundMask = 0x0F;

UINT64 ScreenCellCount() {
  return TextRows() * TextColumns();
}

UINT8 ColourIndex(const UINT8 (&codes)[8], UINT32 code) {
  for (UINT8 i = 0; i < 8; ++i) {
    if (codes[i] == code) return i;
  }
  return 0;
}

// A colour escape at `text`: what it sets, and how many characters it spans.
struct ColourEscape {
  UINTN Length = 0;  // 0: no escape here
  bool HasIntensity = false, HasForeground = false, HasBackground = false;
  UINT32 Intensity = 0, Foreground = 0, Background = 0;
};

ColourEscape ParseEscape(const CHAR16 *text) {
  ColourEscape escape;
  if (text[0] != kEscape || text[1] != u'[') return escape;
  UINT32 number = 0;
  bool haveNumber = false;
  UINTN separators = 0;
  for (UINTN i = 2; i < 2 + kMaxEscapeBody + 1; ++i) {
    const CHAR16 c = text[i];
    if (c >= u'0' && c <= u'9') {
      number = number * 10 + (c - u'0');
      haveNumber = true;
    } else if (c == u';' && i < 2 + kMaxEscapeBody) {
      if (separators == 0) {
        escape.HasIntensity = haveNumber;
        escape.Intensity = number;
      } else if (separators == 1) {
        escape.HasForeground = haveNumber;
        escape.Foreground = number;
      }
      ++separators;
      number = 0;
      haveNumber = false;
    } else if (c == u'm') {
      escape.HasBackground = haveNumber;
      escape.Background = number;
      escape.Length = i + 1;
      return escape;
    } else {
      break;  // the terminator or any other character: ordinary text
    }
  }
  return ColourEscape{};
}

// The attribute an escape sets, always computed from the caller's attribute.
UINT8 ApplyEscape(const ColourEscape &escape, UINT8 given) {
  UINT8 attribute = given;
  if (escape.HasBackground) {
    attribute = static_cast<UINT8>(ColourIndex(kBackgroundCodes, escape.Background) * 16 + (given & kForegroundMask));
  }
  if (escape.HasForeground) {
    attribute = static_cast<UINT8>((attribute & ~kForegroundMask) | ColourIndex(kForegroundCodes, escape.Foreground));
  }
  if (escape.HasIntensity) {
    attribute = static_cast<UINT8>((attribute & ~kBrightBit) | ((escape.Intensity * 8) & kBrightBit));
  }
  return attribute;
}

// Writes one cell when it lies on the screen; attribute 0 keeps the cell's.
void PutCell(UINT64 column, UINT64 row, CHAR16 character, UINT8 attribute) {
  SCREEN_BUFFER *screen = ActiveScreen();
  if (screen == nullptr || column >= TextColumns() || row >= TextRows()) return;
  const UINT64 cell = row * TextColumns() + column;
  screen->Characters[cell] = character;
  if (attribute != kAttributeKeep) screen->Attributes[cell] = attribute;
}

}  // namespace

void DrawString(UINT64 Column, UINT64 Row, const CHAR16 *String, UINT8 Attribute) {
  SCREEN_BUFFER *screen = ActiveScreen();
  if (screen == nullptr || String == nullptr || String[0] == 0 || Row >= TextRows()) return;
  const UINT64 cells = StringCells(String);
  if (cells == 0) return;
  const UINT64 end = ScreenCellCount();
  UINT64 cell = Row * TextColumns() + Column;
  if (Attribute != kAttributeKeep) {
    for (UINT64 i = cell; i < cell + cells && i < end; ++i) screen->Attributes[i] = Attribute;
  }
  UINT8 current = Attribute;
  for (const CHAR16 *p = String; *p != 0 && cell < end;) {
    if (*p == kHiiNarrowMarker || *p == kHiiWideMarker) {
      ++p;
      continue;
    }
    const ColourEscape escape = ParseEscape(p);
    if (escape.Length != 0) {
      current = ApplyEscape(escape, Attribute);
      p += escape.Length;
      continue;
    }
    screen->Characters[cell] = *p;
    if (current != kAttributeKeep) screen->Attributes[cell] = current;
    cell += IsWideChar(*p) ? 2 : 1;
    ++p;
  }
}

void DrawAlignedString(UINT64 Left, UINT64 Right, UINT64 Row, UINT8 Alignment, const CHAR16 *String, UINT8 Attribute) {
  CHAR16 *copy = StrDuplicate(String);
  if (copy == nullptr) return;
  const UINT64 width = StringCells(copy);
  UINT64 start = Left;
  if (Alignment == kAlignRight) {
    if (width < Right && Right - width >= Left) start = Right - width;
  } else if (Alignment == kAlignCentre && Right >= Left) {
    if (width < Right - Left) {
      const UINT64 centred = Left + (Right - width - Left) / 2;
      if (centred > Left) start = centred;
    } else if (Right - Left < StrLen(copy)) {
      copy[Right - Left] = 0;
    }
  }
  DrawString(start, Row, copy, Attribute);
  FreePoolAndNull(&copy);
}

void DrawWrappedString(UINT64 Column, UINT64 Row, UINT64 Width, UINT64 MaxLines, const CHAR16 *String,
                       UINT8 Attribute) {
  UINT16 lines = 0;
  CHAR16 *wrapped = WordWrapString(String, Width, &lines);
  if (wrapped == nullptr) return;
  CHAR16 *p = wrapped;
  for (UINT64 i = 0; i < lines && i < MaxLines && *p != 0; ++i) {
    CHAR16 *lineEnd = p;
    while (*lineEnd != 0 && *lineEnd != u'\n' && *lineEnd != u'\r') ++lineEnd;
    const CHAR16 ended = *lineEnd;
    *lineEnd = 0;
    DrawString(Column, Row + i, p, Attribute);
    if (ended == 0) break;
    p = lineEnd + 1;
    // An empty line between two lines takes no row.
    if (*p == u'\n' || *p == u'\r') ++p;
  }
  FreePoolAndNull(&wrapped);
}

void PutCharAt(CHAR16 Character, UINT64 CellIndex) {
  SCREEN_BUFFER *screen = ActiveScreen();
  if (screen == nullptr || CellIndex >= ScreenCellCount()) return;
  screen->Characters[CellIndex] = Character;
  screen->Attributes[CellIndex] = kAttributeBrightChar;
}

void DrawBoxFrame(UINT64 Column, UINT64 Row, UINT64 Width, UINT64 Height) {
  if (Height == 0 || Width < 2) return;
  const UINT64 right = Column + Width - 1;
  const UINT64 bottom = Row + Height - 1;
  for (UINT64 column = Column + 1; column < right && column < TextColumns(); ++column) {
    PutCell(column, Row, kBoxHorizontal, kAttributeKeep);
    PutCell(column, bottom, kBoxHorizontal, kAttributeKeep);
  }
  PutCell(Column, Row, kBoxTopLeft, kAttributeKeep);
  PutCell(right, Row, kBoxTopRight, kAttributeKeep);
  PutCell(Column, bottom, kBoxBottomLeft, kAttributeKeep);
  PutCell(right, bottom, kBoxBottomRight, kAttributeKeep);
  for (UINT64 row = Row + 1; row < bottom && row < TextRows(); ++row) {
    PutCell(Column, row, kBoxVertical, kAttributeKeep);
    PutCell(right, row, kBoxVertical, kAttributeKeep);
  }
}

void DrawTextWindow(UINT64 Column, UINT64 Row, UINT64 Width, UINT64 Height, UINT8 Attribute, BOOLEAN Border,
                    BOOLEAN Shadow) {
  if (Shadow) ClearTextArea(Column + 2, Row + 1, Width, Height, 0);
  ClearTextArea(Column, Row, Width, Height, Attribute);
  if (Border && Width != 0) DrawBoxFrame(Column, Row, Width, Height);
}

void ClearTextArea(UINT64 Column, UINT64 Row, UINT64 Width, UINT64 Height, UINT8 Attribute) {
  SCREEN_BUFFER *screen = ActiveScreen();
  const UINT64 rows = TextRows();
  const UINT64 columns = TextColumns();
  if (screen == nullptr || Column >= columns - 1 || Row >= rows - 1) return;
  const UINT64 endRow = Height < rows - 1 - Row ? Row + Height : rows - 1;
  if (Width >= columns - Column) Width = columns - Column - 1;
  const SCREEN_BUFFER *flushed = FlushedScreen();
  for (UINT64 row = Row; row < endRow; ++row) {
    const UINT64 start = row * columns + Column;
    // A wide glyph just left of the area would lose its right half: blank it whole.
    if (Column > 0 && flushed != nullptr && IsWideChar(flushed->Characters[start - 1])) {
      screen->Characters[start - 1] = u' ';
    }
    for (UINT64 cell = start; cell < start + Width; ++cell) {
      screen->Characters[cell] = u' ';
      screen->Attributes[cell] = Attribute;
    }
  }
}
