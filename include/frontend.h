// The one narrow header through which the engine and the forms layer reach the graphical
// front-end: the way into the graphical setup, the graphics services the engine borrows, the
// front-end's page and popup operations that the forms layer calls back, and the tables the
// engine and the front-end share (hot keys, special actions). The engine includes nothing else
// of the front-end.
#pragma once

#include "protocols/post_manager.h"
#include "uefi/base.h"
#include "uefi/graphics_output.h"
#include "uefi/hii.h"
#include "uefi/system_table.h"

// Records of the front-end's screen model; the engine only passes pointers to them.
struct ITEM_NODE;
struct ITEM_DESCRIPTOR;
struct PAGE_INFO;
struct OFFSET_LIST;

// ---------------------------------------------------------------------------------------------
// Entering and leaving the graphical setup.

// The engine's way into the graphical setup (POST flow, SendForm). EFI_NOT_FOUND when the build
// or the machine has no graphical setup; a reset chosen in setup does not return.
EFI_STATUS EnterGraphicalSetup();
// Locates graphics output, chooses the 1024-wide mode and runs the GUI session; carries out a
// pending reset at its end.
EFI_STATUS RunGraphicalSetup(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE *systemTable);
// Once per boot: the setup-entry events, HOOK_CHECK_SETUP_PASSWORD, the 1024-wide mode at
// status 4 or 5, and the setup-entry progress code.
void PrepareSetupEntry();
// The front-end's preparation each time the graphical setup is entered.
void PrepareGraphicalSetup();

// Scale factors of the screen against the 1024 x 768 design size.
extern float gScaleX;
extern float gScaleY;

// ---------------------------------------------------------------------------------------------
// Graphics services the engine borrows.

// Chooses the graphics-output mode for the monitor; without EDID the 1024 x 768 mode.
void SelectNativeDisplayMode();
// Bilinear resize of a 32-bit image (8.8 fixed-point steps, edges repeated) into a caller buffer
// of destination width x height pixels; the reserved byte of each destination pixel is kept.
void ScaleBitmapBilinear(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *source, UINTN sourceWidth, UINTN sourceHeight,
                         EFI_GRAPHICS_OUTPUT_BLT_PIXEL *destination, UINTN destinationWidth, UINTN destinationHeight);

// ---------------------------------------------------------------------------------------------
// Screens, item trees and pop-ups.
// Makes root the screen; the widget of focusItem (when given) takes the focus.
void ShowItemTree(ITEM_NODE *root, ITEM_DESCRIPTOR *focusItem);
extern ITEM_NODE *gActiveItemTree;
void DetachItemWidgets(ITEM_NODE *node);
void FreeItemTree(ITEM_NODE *node);

// The front-end's message box: the buttons of the type (1 = Ok); *answer gets the chosen button.
EFI_STATUS GuiShowMessageBox(CHAR16 *title, CHAR16 *text, UINT8 type, UINT8 *answer);
// Modal message box built from an engine template.
EFI_STATUS GuiRunMessageBox(const MSGBOX_TEMPLATE *msgTemplate, UINT8 type);
// Modal one-line edit pop-up on the caller's buffer.
VOID *GuiShowEditBox(EFI_HII_HANDLE handle, UINT16 titleId, UINT16 promptId, CHAR16 *buffer, UINTN bufferSize);
void FillConfirmPopup(const MSGBOX_TEMPLATE *msgTemplate, UINT32 action);
void RunGraphicalBootMenu();

// ---------------------------------------------------------------------------------------------
// Advanced-mode pages, called back by the forms layer.

// After FORM_SUBMIT_EXIT and FORM_DISCARD_EXIT; EFI_UNSUPPORTED when no page node matches.
EFI_STATUS CloseCurrentForm();
// The page node of a page id, NULL when none.
ITEM_NODE *FindAdvancedPageNode(UINT16 pageId);
void RebindPageItems(OFFSET_LIST *pageList);
// After formsets came or went: each open pop-up's question follows its record, and a pop-up whose
// question went with its formset closes.
void RebindPopupQuestions();
void BuildAdvancedPageItems(UINT32 firstPage, UINT32 endPage);
void GoToAdvancedPage(UINT16 pageId);
extern UINT32 gCurrentPageIndex;
extern UINT16 gDefaultParentPage;

// ---------------------------------------------------------------------------------------------
// File systems and user profiles.

// Rebuilds the volume list; EFI_UNSUPPORTED when no volume exists.
EFI_STATUS ScanFileSystems();
// The USB volumes of the last scan.
UINTN GetUsbVolumeCount();
EFI_STATUS FreeFileSystemList();
void OpenUserProfilePage();

// ---------------------------------------------------------------------------------------------
// Tables shared by the engine and the front-end.

// One row of the hot-key table; the engine's text-mode application makes one hot-key object per
// row and calls Handler(application object, hot-key object, NULL).
typedef EFI_STATUS (*HOT_KEY_HANDLER)(VOID *application, VOID *hotKey, VOID *reserved);

struct HOT_KEY_ENTRY {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  HOT_KEY_HANDLER Handler;  // NULL: the key is listed but nothing handles it in this build
  UINT64 Flag;              // copied by the engine, not used
};
static_assert(sizeof(HOT_KEY_ENTRY) == 24 && offsetof(HOT_KEY_ENTRY, Handler) == 8);

inline constexpr UINTN kHotKeyTableRows = 13;
extern HOT_KEY_ENTRY gHotKeyTable[kHotKeyTableRows];

// One row of the special-action table; the table ends with kSpecialActionTableEnd.
typedef void (*SPECIAL_ACTION_HANDLER)();

struct SPECIAL_ACTION_ENTRY {
  UINT8 ActionId;
  SPECIAL_ACTION_HANDLER Handler;
};
static_assert(sizeof(SPECIAL_ACTION_ENTRY) == 16);

inline constexpr UINT8 kSpecialActionTableEnd = 0xFF;
// The longest scan of the table: an action id is one byte, so a longer table has no end row.
inline constexpr UINTN kMaxSpecialActions = 255;
extern const SPECIAL_ACTION_ENTRY gSpecialActionTable[];

// Calls the handler of the table's first row with that id; an id the table lacks does nothing.
inline void RunSpecialActionHandler(UINT16 id) {
  for (UINTN i = 0; i < kMaxSpecialActions && gSpecialActionTable[i].ActionId != kSpecialActionTableEnd; ++i) {
    if (gSpecialActionTable[i].ActionId != id) continue;
    if (gSpecialActionTable[i].Handler != nullptr) gSpecialActionTable[i].Handler();
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// Hook overrides of the front-end (listed in the hook table).

// HOOK_SETUP_DATA_READY: replaces slots of the text-mode date, time and numeric classes.
void InstallDateTimeEditing();
