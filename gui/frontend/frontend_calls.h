// Screens and pop-ups of the front-end that the run and the item event handler call but that are
// built in other modules of this folder, some not yet. Each is declared weak, by the name its
// module gives it, and every caller tests its address and says what it does without it. When a
// module arrives, its own header takes the declarations over and this file loses them.
#pragma once

#include "gui/frontend/item_binding.h"
#include "protocols/post_manager.h"
#include "uefi/base.h"
#include "uefi/hii.h"

#define VORN_FRONTEND_CALL __attribute__((weak))

// --- Pop-ups (message, list and progress boxes) -------------------------------------------------
// The front-end's option list (the replacement of the post manager's ShowOptionsList).
VORN_FRONTEND_CALL EFI_STATUS GuiShowOptionsList(EFI_HII_HANDLE handle, UINT16 titleToken, UINT16 legendToken,
                                                 POPUP_MENU_ITEM *items, UINT16 count, UINT16 *selection);
// The front-end's progress box (the replacement of the post manager's ShowProgressBox).
VORN_FRONTEND_CALL EFI_STATUS GuiShowProgressBox(UINT8 action, CHAR16 *title, CHAR16 *message, CHAR16 *legend,
                                                 UINTN percent, VOID **handle, POPUP_KEY *keyOut);
// The pop-ups built once per run; each returns its tree's root (NULL when it could not be built).
VORN_FRONTEND_CALL ITEM_NODE *BuildConfirmationPopup();
VORN_FRONTEND_CALL ITEM_NODE *BuildPasswordPopup();
VORN_FRONTEND_CALL ITEM_NODE *BuildListPopup();
VORN_FRONTEND_CALL ITEM_NODE *BuildMessageBox();

// --- The Advanced-mode frame and its pages ----------------------------------------------------------
// Builds the frame, its tab bar, panels and the first pages (once per run).
VORN_FRONTEND_CALL void InitAdvancedMode();
// The frame's root node; NULL before InitAdvancedMode built it.
VORN_FRONTEND_CALL ITEM_NODE *AdvancedFrameRoot();
// The page node of a FormId (withdrawn nodes included), NULL when none.
VORN_FRONTEND_CALL ITEM_NODE *FindAdvancedPageNodeByFormId(UINT16 formId);
// The page node the first tab shows, NULL without tabs.
VORN_FRONTEND_CALL ITEM_NODE *FirstAdvancedTabPage();
VORN_FRONTEND_CALL void HideAllAdvancedPages();
VORN_FRONTEND_CALL void SelectAdvancedTab(UINT16 formId);
// Board information and sensor readouts (built before the QV Mode page and the frame).
VORN_FRONTEND_CALL void InitBoardInformation();

// --- Screens of later modules ---------------------------------------------------------------------
// QV Mode page.
VORN_FRONTEND_CALL void InitQvModePage();
VORN_FRONTEND_CALL void EnterQvMode();
// The item the QV Mode switch gives the focus back to.
VORN_FRONTEND_CALL void SaveQvSwitchFocus(ITEM_DESCRIPTOR *focusItem);
// My Favorite: the default favourites (recover 0: first start) and the stored ones.
VORN_FRONTEND_CALL void ApplyDefaultFavorites(UINTN recover);
VORN_FRONTEND_CALL void LoadMyFavorites();
// Firmware update from a file; the status of clearing "EnterQvUpdate".
VORN_FRONTEND_CALL EFI_STATUS EnterQvFlash();
// Start, Boot and BBS menu pages; each returns its tree's root.
VORN_FRONTEND_CALL ITEM_NODE *BuildStartPage();
VORN_FRONTEND_CALL ITEM_NODE *BuildBootPage();
VORN_FRONTEND_CALL ITEM_NODE *BuildBbsMenuPage();
// The pointer integration's input overlay: TRUE when the position lies on it.
VORN_FRONTEND_CALL BOOLEAN PointerOverOverlay(UINT32 x, UINT32 y);
// Hides and stops the pointer integration's overlay driver when it was located.
VORN_FRONTEND_CALL void ReleasePointerOverlay();

// --- Hot-key handlers of the pages and pop-ups they open ------------------------------------------------
VORN_FRONTEND_CALL void ShowMyFavoritePage();       // F3
VORN_FRONTEND_CALL void LedHotKey();                // F4
VORN_FRONTEND_CALL void ToggleQvMode();             // F7
VORN_FRONTEND_CALL void OnF8BootMenu();             // F8
VORN_FRONTEND_CALL void OpenSearchPopup();          // F9
VORN_FRONTEND_CALL void TakeScreenshot();           // F12
VORN_FRONTEND_CALL void DFanHotKey();               // F6
VORN_FRONTEND_CALL void SaveHotKey();               // F10
VORN_FRONTEND_CALL void PreviousValuesHotKey();     // F2
VORN_FRONTEND_CALL void OptimizedDefaultsHotKey();  // F5
VORN_FRONTEND_CALL void GeneralHelpHotKey();        // F1
VORN_FRONTEND_CALL void ConfirmExitOnEsc();         // ESC

// --- Item trees ---------------------------------------------------------------------------------
// The binding of trees to widgets (item_binding.h), referred to weakly until its code is linked.
extern ITEM_NODE *gPageRootNode VORN_FRONTEND_CALL;
extern ITEM_NODE *gCurrentPageNode VORN_FRONTEND_CALL;
extern ITEM_DESCRIPTOR *gFocusItem VORN_FRONTEND_CALL;
VORN_FRONTEND_CALL void CreateNodeWidgets(ITEM_NODE *node);
VORN_FRONTEND_CALL void RunNodePass(ITEM_NODE *node, UINT32 pass);
VORN_FRONTEND_CALL void ResetItemBinding();

// --- User-profile page ----------------------------------------------------------------------------
// The tree OpenUserProfilePage built, NULL before; forgetting it frees the node storage.
VORN_FRONTEND_CALL ITEM_NODE *UserProfilePageRoot();
VORN_FRONTEND_CALL void ForgetUserProfilePage();
