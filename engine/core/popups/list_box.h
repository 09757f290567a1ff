// The list box: the engine's text-mode selection popup, a framed list over the screen with an
// optional title, a scroll bar when the entries do not fit and an optional message. It lists a
// question's options, or the caller's items of an options-list request (separators, entries that
// cannot be chosen, entries with hot keys of their own).
#pragma once

#include "engine/core/popups/popup.h"
#include "protocols/post_manager.h"

struct LIST_BOX_OBJECT : POPUP_OBJECT {
  UINT8 Separators;  // separator entries are drawn as lines while set
  UINT8 Borders;
  UINT16 Mode;      // kListModeRequest or kListModeQuestion
  CHAR16 *Message;  // shown under the list, or NULL
  SCREEN_BUFFER *SavedScreen;
  EFI_HII_HANDLE Handle;
  UINT16 Selected;
  UINT16 FirstShown;
  UINT16 LastShown;
  UINT16 ItemCount;
  UINT16 *OptionTokens;    // question mode
  POPUP_MENU_ITEM *Items;  // request mode
  UINT8 ScrollBarShown;
  UINT16 HiddenCount;  // entries at the end that are never shown
  UINT8 PointerScrolling;
};

inline constexpr UINT16 kListModeQuestion = 0;
inline constexpr UINT16 kListModeRequest = 1;

extern CONTROL_METHODS gListBoxMethods;

// Slot 11: sets the list up from an options-list request.
EFI_STATUS ListBoxInitFromRequest(CONTROL_OBJECT *List, UINTN Request);
// Gives the list a new title (pool text the list now owns, or NULL for none); the box widens to fit it.
void ListBoxSetTitle(LIST_BOX_OBJECT *List, CHAR16 *Title);
// The entries a user can see: ItemCount - HiddenCount.
UINT16 ListBoxShownCount(const LIST_BOX_OBJECT *List);
// TRUE for an entry that Up and Down may land on.
BOOLEAN ListBoxEntrySelectable(const LIST_BOX_OBJECT *List, UINT16 Index);
