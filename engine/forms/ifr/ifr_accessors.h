// The facts every page, control and item reads out of a question's IFR opcode: prompt, help and
// title ids, minimum, maximum and step, storage width and offset, the entry width of an ordered
// list and the options of a one-of. The one place that knows where they sit in each opcode; a
// field the opcode is too short to hold reads as absent (0).
#pragma once

#include "setup_data.h"

UINT16 GetIfrHelpToken(const UINT8 *Opcode);
UINT16 GetIfrPromptToken(const UINT8 *Opcode);
// FORM: FormTitle; SUBTITLE: its prompt; FORM_SET: FormSetTitle; 0 otherwise.
UINT16 GetIfrTitleToken(const UINT8 *Opcode);
// NUMERIC: in the width of its size flag; PASSWORD and STRING: MinSize / MaxSize.
UINT64 GetIfrMinimum(const UINT8 *Opcode);
UINT64 GetIfrMaximum(const UINT8 *Opcode);
UINT64 GetIfrStep(const UINT8 *Opcode);
// Bytes the question occupies in its store; 0 for ORDERED_LIST (see GetOrderedListEntryWidth),
// REF, ACTION and statements.
UINT16 GetIfrStorageWidth(const UINT8 *Opcode);

// The value width of a ONE_OF_OPTION's type: 1, 2, 4 or 8 bytes.
UINT16 IfrOptionValueWidth(UINT8 Type);

// The entry type and width of an ORDERED_LIST: those of the first option in its scope that is not
// suppressed. Type 1 gives 2 bytes, 2 gives 4, 3 gives 8, any other (type 0) 1 byte.
EFI_STATUS GetOrderedListEntryWidth(CONTROL_INFO *Control, UINT8 *Type, UINT16 *Width);

// ScopeStart must open a SUPPRESS_IF scope that holds Opcode. The Value of the first EQ_ID_VAL
// behind the last SUPPRESS_IF met on the way from ScopeStart to Opcode; 0xFFFF when there is none.
UINT16 GetSuppressIfValue(const UINT8 *ScopeStart, const UINT8 *Opcode);
inline constexpr UINT16 kNoSuppressIfValue = 0xFFFF;

// The options of a ONE_OF or ORDERED_LIST: string ids and values (read by type, widened), leaving
// out options under a suppressing SUPPRESS_IF. *Tokens and *Values (Values may be null) are new
// pool arrays the caller frees; EFI_OUT_OF_RESOURCES when they cannot be made.
EFI_STATUS CollectIfrOptions(CONTROL_INFO *Control, UINT16 **Tokens, UINT64 **Values, UINT16 *Count);

// A question's offset in its variable: its VarStoreInfo, or 0 when the control's own variable is
// a name/value store (VarStoreInfo then names the value). 0 for opcodes that are no questions.
UINT16 GetControlStorageOffset(const CONTROL_INFO *Control);
// The question's bytes in its variable: GetIfrStorageWidth, and for an ORDERED_LIST its entry
// width times MaxContainers.
UINT16 GetControlStorageWidth(CONTROL_INFO *Control);
