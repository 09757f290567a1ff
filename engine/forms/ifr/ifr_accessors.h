// The IFR opcode accessors that the forms layer's value code reads questions with. Declared for that code; the
// IFR accessor module defines them.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"

// Bytes a question occupies in its variable store: ONE_OF and NUMERIC 1 << (Flags & 3), CHECKBOX 1, PASSWORD
// and STRING MaxSize x 2, DATE 4, TIME 3; 0 for every other opcode and for NULL.
UINT16 GetIfrStorageWidth(const UINT8 *Opcode);
// PASSWORD and STRING MaxSize, NUMERIC MaxValue; 0 otherwise.
UINT64 GetIfrMaximum(const UINT8 *Opcode);
// The value type and width of an ORDERED_LIST's entries, from its first option that is not suppressed.
void GetOrderedListEntryWidth(CONTROL_INFO *Control, UINT8 *Type, UINT16 *Width);
// The value compared by the EQ_ID_VAL of the last SUPPRESS_IF met from ScopeStart to Opcode; 0xFFFF when none.
UINT16 GetSuppressIfValue(const UINT8 *ScopeStart, const UINT8 *Opcode);
