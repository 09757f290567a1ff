// The List pop-up: a titled list of choices with Ok and Cancel. It is the graphical form of the
// engine's option list (the post manager's ShowOptionsList while setup runs, and the graphical boot
// menu), and the front-end's file-system chooser.
#pragma once

#include "gui/toolkit/widgets/modal_state.h"
#include "protocols/post_manager.h"
#include "uefi/base.h"
#include "uefi/hii.h"

struct ITEM_NODE;
struct ITEM_DESCRIPTOR;

extern ITEM_NODE *gListPopupRoot;
// gListPopupAnswer (modal_state.h) is 1 when the last list ended with a row chosen, else 0, and
// gListPopupChosenRow the row.

// The row id that marks the pop-up's list box.
inline constexpr UINT32 kListPopupListRow = 21;

// Builds the pop-up (the old tree goes first) and binds its attributes.
void BuildListPopup();
void SetListPopupTexts(UINT16 titleToken, UINT16 legendToken);
// Row 21 takes a copy of the question's descriptor (kind 0x10002); the copy is kept for later lists.
void BindListPopupQuestion(ITEM_NODE *root, ITEM_DESCRIPTOR *question);

// The engine's option list: the position of the chosen item in the caller's array.
// EFI_SUCCESS with a row chosen; EFI_ABORTED on Cancel or Esc; EFI_UNSUPPORTED for Ok without a row
// or when no item can be shown; EFI_INVALID_PARAMETER, EFI_OUT_OF_RESOURCES.
EFI_STATUS GuiShowOptionsList(EFI_HII_HANDLE handle, UINT16 titleToken, UINT16 legendToken, POPUP_MENU_ITEM *items,
                              UINT16 count, UINT16 *selection);
EFI_STATUS EFIAPI GuiShowOptionsListSlot(EFI_HII_HANDLE handle, UINT16 titleToken, UINT16 legendToken,
                                         POPUP_MENU_ITEM *items, UINT16 count, UINT16 *selection);
// Runs the modal list over a request; the chosen row among the shown rows.
UINT16 RunOptionsListPopup(EFI_HII_HANDLE handle, POPUP_LIST_DATA *list);

// The rows the list shows now: their string ids in the package of *handle (for the list box's
// entries). NULL while no list runs.
const UINT16 *ListPopupTokens(UINTN *count, EFI_HII_HANDLE *handle);
// A row was chosen (Enter or a click on it): taken while the list runs, unless the row may not be
// chosen.
void ListPopupChoose(UINT32 row);

// Forgets the rows of a list that runs or ran (ESC on the frame while a list is pending).
void ClearListPopupPending();

// The list box's value handler, and Ok and Cancel.
void ListPopupValue(ITEM_DESCRIPTOR *descriptor, void *value);
EFI_STATUS ListPopupOk(ITEM_DESCRIPTOR *descriptor);
EFI_STATUS ListPopupCancel(ITEM_DESCRIPTOR *descriptor);

// After the engine re-parsed the setup data the kept question follows its record; when the question
// is gone it is forgotten, and a running list over it ends as by Cancel.
void RebindListPopupQuestion();
void ReleaseListPopup();
