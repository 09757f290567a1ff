// Small text helpers of the popups: cutting to a cell count, lines of a multi-line text, joining.
// Every result is a new pool string (NULL when out of memory) that the caller frees.
#pragma once

#include "uefi/base.h"

// Text itself when it has at most LimitCells cells; else its first characters that fit in
// KeepCells, followed by "...".
CHAR16 *CutWithEllipsis(const CHAR16 *Text, UINTN LimitCells, UINTN KeepCells);
// The first characters of Text that fit in Cells.
CHAR16 *CutToCells(const CHAR16 *Text, UINTN Cells);
// A + B + C.
CHAR16 *JoinText(const CHAR16 *A, const CHAR16 *B, const CHAR16 *C);
// Ends the line at its CR, LF or CR LF; the next line, or NULL after the last one.
CHAR16 *SplitLine(CHAR16 *Line);
// The cells of the widest line (lines end at CR, LF or CR LF); 0 for NULL.
UINTN WidestLineCells(const CHAR16 *Text);
// Zeroes Size bytes in a way the compiler keeps, for texts that held a password.
void SetMemZero(VOID *Buffer, UINTN Size);
