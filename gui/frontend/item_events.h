// The one item event handler of every widget. It decides by the event code, then by the item's
// origin and kind: front-end items call the handlers of their data records or store the value in
// the front-end's buffers; engine questions get their new value written into the working cache,
// their driver's callback run, their page refreshed and a reset asked for when the question needs
// one. The engine's special questions (boot override, front-end actions, driver health, drive
// security, applications to launch) go through HandleSpecialQuestion.
#pragma once

#include "gui/frontend/item_tree.h"
#include "setup_data.h"
#include "uefi/base.h"

// Event codes of the item event record's first word.
inline constexpr UINT32 kItemEventRowFocus = 3;
inline constexpr UINT32 kItemEventActivate = 9;
inline constexpr UINT32 kItemEventEscape = 13;
inline constexpr UINT32 kItemEventTick = 23;
inline constexpr UINT32 kItemEventFocusGained = 26;
inline constexpr UINT32 kItemEventFocusLost = 27;
inline constexpr UINT32 kItemEventPointerEntered = 28;
inline constexpr UINT32 kItemEventPointerLeft = 29;
inline constexpr UINT32 kItemEventPageShown = 30;
inline constexpr UINT32 kItemEventTextChanged = 31;
inline constexpr UINT32 kItemEventFocusInRow = 32;

// Values of the tick event from the date and time editors.
inline constexpr UINT32 kEditorPanelOpened = 3001;
inline constexpr UINT32 kEditorPanelClosed = 3002;

// Confirmation actions the handler asks for.
inline constexpr UINT32 kConfirmExitWithoutSaving = 2;
inline constexpr UINT32 kConfirmSaveAndReset = 9;
inline constexpr UINT32 kConfirmSaveAndExit = 15;
inline constexpr UINT32 kConfirmLaunchWarning = 20;
inline constexpr UINT32 kConfirmSaveAndExitFromBoot = 24;

// 1 at start; 0 while a date or time editor has its edit panel open (the timed refresh waits).
extern BOOLEAN gTimedRefreshAllowed;
// The working copy of "BootOrder" that the boot order list edits, and its entry count.
extern UINT16 *gWorkingBootOrder;
extern UINTN gWorkingBootOrderCount;

// (descriptor, event record whose first 32-bit word is the code, value or null).
void HandleItemEvent(void *userData, void *eventRecord, void *value);
// Shows root with the focus on focusItem once the event that asks for it has returned: a pass of the
// GUI's main loop serves the request after its input and tick clients (gui/toolkit/page_switch.h),
// so a pop-up's widget is not hidden while its own event still runs. Inside a nested loop, which
// serves no page switch, and outside the loops the tree is shown at once.
void RequestPageSwitch(ITEM_NODE *root, ITEM_DESCRIPTOR *focusItem);
// 1 when the special handling took the event, else 0.
UINTN HandleSpecialQuestion(CONTROL_INFO *question, ITEM_DESCRIPTOR *descriptor);

// A key press reaches the hot-key table once, however many items pass it on: the GUI loop counts
// its passes here (one key per pass), and the pass of the last dispatch is kept beside it.
void NoteGuiPass();
extern UINT64 gGuiPass;
extern UINT64 gHotKeyPass;

// Puts the handler's state back (tests; the end of a run).
void ResetItemEventState();
