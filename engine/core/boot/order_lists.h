// The order lists of the setup pages: the boot, driver and legacy-device priorities and the
// language are ordinary ONE_OF questions whose options are unknown when the firmware is built.
// Each position's question gets its option list written here at run time (one option per boot
// option, driver option, legacy device or language, then "Disabled"); the module also answers
// whether a boot menu item counts as disabled, steps a legacy device up or down, applies a new
// value to a legacy group, and builds the engine's language list.
#pragma once

#include "engine/core/boot/language_list.h"
#include "setup_data.h"
#include "uefi/base.h"
#include "uefi/hii.h"

// Engine strings the lists use.
inline constexpr UINT16 kStrLanguageName = 1;  // each language's own name
inline constexpr UINT16 kStrDisabled = 6;

// Flags of a written option: the option of the question's own position is its default.
inline constexpr UINT8 kOrderOptionFlags = 0x01;
inline constexpr UINT8 kOrderOptionOwnPosition = 0x11;

// The list from "PlatformLangCodes" (else "PlatformLang", else "en-US" alone); a rebuild replaces it. Each entry's
// name token is the one of the list before when code and name are unchanged, else 0xFFFF until
// EnsureLanguageNameTokens gives it one.
void BuildLanguageList();
UINTN GetLanguageCount();
const CHAR8 *GetLanguageCode(UINTN index);
// Frees the list and the token caches (driver teardown, tests).
void FreeOrderLists();

// The EQ_ID_VAL or EQ_ID_VAL_LIST of the control's special condition; *varIndex gets the variable
// of the question its first condition tests. NULL when the control has none.
const UINT8 *GetSpecialConditionOpcode(const CONTROL_INFO *control, UINT32 *varIndex);

// Rewrite the control's option list (into a copy of its opcodes); unchanged when the copy or the
// template option cannot be had.
void BuildLanguageOptions(CONTROL_INFO *control);
void BuildBootOrderOptions(CONTROL_INFO *control, UINT16 position);
void BuildDriverOrderOptions(CONTROL_INFO *control, UINT16 position);
// The one-of that deletes a boot or driver option: its own template option ("none", entry 0), then
// one option per option that can be deleted, valued by option number.
void BuildDeleteBootOptionList(CONTROL_INFO *control);
void BuildDeleteDriverOptionList(CONTROL_INFO *control);
// Without a current legacy option no list is built.
void BuildLegacyDevOrderOptions(CONTROL_INFO *control, UINT16 position);

// The token of an option's name in a package; 0xFFFF when it cannot be added.
UINT16 GetBootOptionToken(EFI_HII_HANDLE handle, UINTN optionIndex);
UINT16 GetDriverOptionToken(EFI_HII_HANDLE handle, UINTN optionIndex);

BOOLEAN IsBootMenuItemDisabled(UINT16 index, UINT8 ignored, BOOLEAN inBootOrder, BOOLEAN checkOrder);
// The value one place up or down in the current legacy group from the question's position; FALSE,
// with *value untouched, when the question lies in no current group.
BOOLEAN GetAdjacentLegacyOrderValue(const CONTROL_INFO *control, BOOLEAN up, UINT16 *value);
// A write of NewValue at *Offset of the cached legacy order: *Buffer receives a new copy of the
// whole order, *Size its size, and *Offset becomes 0.
EFI_STATUS UpdateLegacyGroupOrder(UINT16 NewValue, UINT32 *Offset, UINTN *Size, VOID **Buffer);
