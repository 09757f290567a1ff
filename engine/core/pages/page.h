// The text-mode setup application: one object that owns a page object per setup page, the input
// action object and the hot-key and hot-click objects. A page owns its six frames, draws them,
// routes actions to them, handles Esc, and records the pages the user walked through so that Esc
// returns the same way. Nothing in the driver creates the application; a text-mode setup built
// from these classes supplies its own loop (ask the action object, offer the action to the
// current page and then to the application, draw, react to Redraw, PageChange and Exit).
#pragma once

#include <cstddef>

#include "engine/core/controls/action.h"
#include "engine/core/frames/frame.h"
#include "setup_data.h"
#include "uefi/base.h"

struct PAGE_OBJECT;

struct APPLICATION_OBJECT : ROOT_OBJECT {
  ACTION_OBJECT *Action;
  UINT32 CurrentPage;  // index into Pages; page ids are indices
  UINT32 PageCount;
  PAGE_OBJECT **Pages;  // NULL for free page records
  UINT32 HotKeyCount;
  CONTROL_OBJECT **HotKeys;
  UINT32 HotClickCount;
  CONTROL_OBJECT **HotClicks;
  UINT8 Redraw;   // the page to show changed
  UINT8 Leaving;  // a special action is about to boot
  UINT8 Exit;     // the exit actions' result
  UINT32 PageChange;
};

inline constexpr UINT32 kPageChangeNone = 0;
inline constexpr UINT32 kPageChangeTab = 1;
inline constexpr UINT32 kPageChangeStep = 2;

// Room for the fixed fields of a PAGE_INFO; the copy takes only what lies before the control
// offsets, which would read past a record of few controls at the end of the list.
inline constexpr UINTN kPageInfoCopyBytes = 40;
inline constexpr UINTN kPageInfoFixedBytes = offsetof(PAGE_INFO, ControlOffset);
static_assert(kPageInfoFixedBytes <= kPageInfoCopyBytes);

struct PAGE_OBJECT : ROOT_OBJECT {
  UINT8 PageInfo[kPageInfoCopyBytes];
  UINT32 FrameCount;
  FRAME_OBJECT **Frames;  // in the order of the active layout table
  UINT32 HotKeyCount;
  CONTROL_OBJECT **HotKeys;
};

extern CONTROL_METHODS gApplicationMethods;
extern CONTROL_METHODS gPageMethods;

// The one text-mode application, when a text-mode setup made one.
extern APPLICATION_OBJECT *gApplication;

// A page list for Initialize: Count PAGE_INFO pointers (NULL or handle 0 for free records).
struct PAGE_LIST {
  UINT32 Count;
  PAGE_INFO **Pages;
};

// Slot 6 of the application class.
EFI_STATUS ApplicationAddPage(APPLICATION_OBJECT *Application, PAGE_INFO *Record);

// The page's copied record fields.
const PAGE_INFO *PageRecord(const PAGE_OBJECT *Page);
// The page's frame of a kind, or NULL.
FRAME_OBJECT *PageFrameOfKind(const PAGE_OBJECT *Page, UINT32 Kind);
// The application's current page, or NULL.
PAGE_OBJECT *CurrentPageObject();

CONTROL_OBJECT *FindControlInCurrentPage(CONTROL_OBJECT *Caller, UINT16 ControlType, EFI_HII_HANDLE HiiHandle,
                                         UINT16 QuestionId);
BOOLEAN IsPageEditing(const PAGE_OBJECT *Page);
// The memo of the page's frame of Kind shows Token of Handle.
void SetFrameMemoText(PAGE_OBJECT *Page, UINT32 Kind, EFI_HII_HANDLE Handle, UINT16 Token);

// Page history.
EFI_STATUS HistoryFindPrevious(UINT32 PageIndex, UINT32 *PreviousPage, UINT32 *EntryIndex);
EFI_STATUS HistoryRecord(UINT32 FromPageId, UINT32 ToPage);
void HistoryReset();
UINT32 HistoryCount();

// The Esc line of the key-help frame.
void PageGoBack();

// What the rest of the engine asks of the application (also declared weak for the driver, which
// does not link it).
void ReleaseTextSetupApplication(BOOLEAN keepObject);
BOOLEAN IsTextPageRunning();
void RequestPageRedraw();
void EndPageEditing();
BOOLEAN GetCurrentTextPage(UINT32 *PageIndex);
void SetApplicationExit(BOOLEAN Exit);
// Set before a special action boots or launches something from setup.
void SetApplicationLeaving(BOOLEAN Leaving);
// TRUE while the application object exists (a driver's SendForm is refused then).
BOOLEAN IsTextSetupApplicationActive();

// Engine strings of the pages.
inline constexpr UINT16 kStrEmptyHelp = 75;
inline constexpr UINT16 kStrKeyHelp = 151;
