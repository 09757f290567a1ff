// Drawing into the active screen buffer: strings with colour escapes, aligned and wrapped text,
// frames, windows and blank areas. Cell coordinates are columns and rows of the current text size;
// nothing is ever written outside the screen. These routines mark no rows and do not flush: the
// caller marks what it drew and flushes once (screen_buffer.h).
#pragma once

#include "uefi/base.h"

// Box-drawing characters of frames.
inline constexpr CHAR16 kBoxTopLeft = 0x250C;
inline constexpr CHAR16 kBoxTopRight = 0x2510;
inline constexpr CHAR16 kBoxBottomLeft = 0x2514;
inline constexpr CHAR16 kBoxBottomRight = 0x2518;
inline constexpr CHAR16 kBoxHorizontal = 0x2500;
inline constexpr CHAR16 kBoxVertical = 0x2502;

// Alignment of DrawAlignedString; any other value aligns left.
inline constexpr UINT8 kAlignCentre = 0;
inline constexpr UINT8 kAlignRight = 2;

// Writes String from cell (Column, Row) on. Attribute 0 keeps the cells' attributes. Colour escapes
// (ESC '[' intensity ';' foreground ';' background 'm') change the attribute of what follows and
// are not drawn; the HII narrow and wide markers are skipped. Text past a row's end goes on at the
// start of the next row and stops at the screen's last cell.
void DrawString(UINT64 Column, UINT64 Row, const CHAR16 *String, UINT8 Attribute);
// Centres (kAlignCentre) between Left and Right, right-aligns to Right (kAlignRight), or starts at
// Left; centred text that does not fit is cut to Right - Left characters.
void DrawAlignedString(UINT64 Left, UINT64 Right, UINT64 Row, UINT8 Alignment, const CHAR16 *String, UINT8 Attribute);
// Word-wraps String to Width cells and draws at most MaxLines of it on successive rows.
void DrawWrappedString(UINT64 Column, UINT64 Row, UINT64 Width, UINT64 MaxLines, const CHAR16 *String, UINT8 Attribute);
// Character into the cell of that index, attribute 0x0F.
void PutCharAt(CHAR16 Character, UINT64 CellIndex);
// A single-line frame; nothing for a height of 0 or a width below 2.
void DrawBoxFrame(UINT64 Column, UINT64 Row, UINT64 Width, UINT64 Height);
// A window: optional shadow two cells right and one down, the blank area, optional frame.
void DrawTextWindow(UINT64 Column, UINT64 Row, UINT64 Width, UINT64 Height, UINT8 Attribute, BOOLEAN Border,
                    BOOLEAN Shadow);
// Blanks in Attribute over the rectangle. The screen's last row and last column are never cleared:
// the console would scroll, or wrap, when their cells are written.
void ClearTextArea(UINT64 Column, UINT64 Row, UINT64 Width, UINT64 Height, UINT8 Attribute);
