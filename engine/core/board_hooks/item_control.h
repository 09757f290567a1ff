// Reading the board's item-control bytes ("SIBoardItemControl", board_item_control.h) for POST, the board hooks and
// setup. Another driver writes the variable, so its size is checked before any byte is used.
#pragma once

#include "board_item_control.h"

// Byte `Offset` of the variable; FALSE (and *Value untouched) when the variable is absent, of another size than the
// board's 29 bytes, or the offset lies outside it.
BOOLEAN ReadBoardItemControlByte(UINTN Offset, UINT8 *Value);

// Byte `Offset`, or `Fallback` when it cannot be read.
UINT8 BoardItemControlByteOr(UINTN Offset, UINT8 Fallback);
