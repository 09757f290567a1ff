// Three more dialogs of the post manager: the progress box that the caller opens, updates and
// closes; the multi-field text entry with a character filter per field; and the options list,
// a list box of the caller's items with hot keys and callbacks of their own.
#pragma once

#include "engine/core/controls/control.h"
#include "protocols/post_manager.h"
#include "uefi/base.h"

// Action PROGRESS_BOX_OPEN makes the box into *Handle, UPDATE redraws it at Percent (with a new
// message when one is given) and hands back a key pressed meanwhile, CLOSE removes it.
EFI_STATUS TextProgressBox(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Percent, VOID **Handle,
                           POPUP_KEY *KeyOut);
// The engine strings that hold the progress box's title and message.
inline constexpr UINT16 kStrProgressTitle = 118;
inline constexpr UINT16 kStrProgressMessage = 119;

// The fields' texts are copied back only when the user accepts; EFI_ABORTED when cancelled.
EFI_STATUS TextFilteredEntryBox(EFI_HII_HANDLE Handle, UINT16 TitleToken, TEXT_INPUT_ITEM *Items, UINT16 Count,
                                TEXT_ENTRY_FILTER Filter);
// The entry loop; *Result 0 accepted, 1 cancelled. An error means the loop could not run.
inline constexpr UINT8 kEntryAccepted = 0;
inline constexpr UINT8 kEntryCancelled = 1;
EFI_STATUS RunTextEntryFields(CONTROL_OBJECT *Popup, CONTROL_OBJECT **Fields, TEXT_INPUT_ITEM *Items, UINT16 Count,
                              TEXT_ENTRY_FILTER Filter, UINT8 *Result);
// The field's Draw for the duration of the entry: prompt, brackets and text.
EFI_STATUS DrawTextEntryField(CONTROL_OBJECT *Field);

// *Selection in: the caller's index to start on; out: the chosen item's index. EFI_ABORTED on ESC
// or a hidden hot-key item.
EFI_STATUS TextOptionsList(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 LegendToken, POPUP_MENU_ITEM *Items,
                           UINT16 Count, UINT16 *Selection);
// Options lists open now (a callback may open another).
extern UINTN gOptionsListNesting;
