// The memo control: a word-wrapped, aligned block of text (a page title, the item and key help,
// a subtitle line, the text of a message box). In the item-help frame it scrolls with k and m.
#pragma once

#include "engine/core/controls/control.h"

struct MEMO_OBJECT : CONTROL_OBJECT {
  UINT8 Alignment;  // kAlignCentre, 1 left, kAlignRight
  UINT16 LinesDrawn;
  CHAR16 *BlankLine;    // Width blanks
  UINT16 ScrollOffset;  // first wrapped line shown in the item-help frame
  UINT8 RefreshCountdown;
  UINT8 *OwnedOpcode;  // the opcode of a fixed frame memo, freed with it
};

inline constexpr UINT8 kMemoAlignLeft = 1;
inline constexpr UINT8 kMemoMaxAlignment = 2;
// The kind of the item-help frame, the only one in which the memo scrolls.
inline constexpr UINT32 kFrameKindItemHelp = 2;

extern CONTROL_METHODS gMemoMethods;

// The title token of a statement opcode (the prompt of its statement header); 0 for a NULL or
// too short opcode.
UINT16 StatementTitleToken(const UINT8 *Opcode);
