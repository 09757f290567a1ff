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

// --- Pop-ups (message, list, password and progress boxes) ------------------------------------------
// The front-end's option list.
VORN_FRONTEND_CALL EFI_STATUS GuiShowOptionsList(EFI_HII_HANDLE handle, UINT16 titleToken, UINT16 legendToken,
                                                 POPUP_MENU_ITEM *items, UINT16 count, UINT16 *selection);
// The front-end's functions in the post manager's slots while setup runs, and the engine's put back.
VORN_FRONTEND_CALL void InstallGraphicalDialogs(POST_MANAGER_PROTOCOL *postManager);
VORN_FRONTEND_CALL void RestoreEngineDialogs(POST_MANAGER_PROTOCOL *postManager);
// The pop-ups built once per run (each frees an older tree first) and their roots.
VORN_FRONTEND_CALL void BuildConfirmationPopup();
VORN_FRONTEND_CALL void BuildPasswordPopup();
VORN_FRONTEND_CALL void BuildListPopup();
VORN_FRONTEND_CALL void BuildMessageBox();
extern ITEM_NODE *gConfirmationPopupRoot VORN_FRONTEND_CALL;
extern ITEM_NODE *gPasswordPopupRoot VORN_FRONTEND_CALL;
extern ITEM_NODE *gListPopupRoot VORN_FRONTEND_CALL;
extern ITEM_NODE *gMessageBoxRoot VORN_FRONTEND_CALL;
// Fills the Confirmation pop-up from the template with the action and shows it.
VORN_FRONTEND_CALL void ShowConfirmPopup(const MSGBOX_TEMPLATE *msgTemplate, UINT32 action);
// The List pop-up bound to a question (row 21 takes a copy of its descriptor).
VORN_FRONTEND_CALL void BindListPopupQuestion(ITEM_NODE *root, ITEM_DESCRIPTOR *question);
// The Password pop-up for a question, and a typed key of the box whose descriptor is field.
VORN_FRONTEND_CALL void OpenPasswordPopup(ITEM_DESCRIPTOR *question);
VORN_FRONTEND_CALL void PasswordPopupKeyInput(ITEM_NODE *root, ITEM_DESCRIPTOR *field, CHAR16 key, UINT32 action);
// After the engine re-parsed the setup data: a pop-up's question follows its record, or the pop-up
// closes when the question is gone.
VORN_FRONTEND_CALL void RebindListPopupQuestion();
VORN_FRONTEND_CALL void RebindPasswordPopupQuestion();
// What the pop-ups hold for one run.
VORN_FRONTEND_CALL void ReleaseMessagePopups();
VORN_FRONTEND_CALL void ReleaseListPopup();
VORN_FRONTEND_CALL void ReleasePasswordPopup();

// --- The Advanced-mode frame and its pages ----------------------------------------------------------
// Builds the frame, its tab bar, panels and the first pages (once per run).
VORN_FRONTEND_CALL void InitAdvancedMode();
// The frame's root node; NULL before InitAdvancedMode built it.
extern ITEM_NODE *gAdvancedFrameRoot VORN_FRONTEND_CALL;
// The page node of a FormId (withdrawn nodes included), NULL when none.
VORN_FRONTEND_CALL ITEM_NODE *FindAdvancedPageNodeByFormId(UINT16 formId);
// The page node the first tab shows, NULL without tabs.
VORN_FRONTEND_CALL ITEM_NODE *FirstAdvancedTabPage();
VORN_FRONTEND_CALL void HideAllAdvancedPages();
VORN_FRONTEND_CALL void SelectAdvancedTab(UINT16 formId);
// What the frame and its pages hold for one run, and the navigation state.
VORN_FRONTEND_CALL void ReleaseAdvancedPages();
VORN_FRONTEND_CALL void ReleaseAdvancedMode();
VORN_FRONTEND_CALL void ResetAdvancedNavigation();
// Board information and sensor readouts (built before the QV Mode page and the frame).
VORN_FRONTEND_CALL void InitBoardInformation();

// --- Screens of later modules ---------------------------------------------------------------------
// QV Mode page.
VORN_FRONTEND_CALL void InitQvModePage();
VORN_FRONTEND_CALL void EnterQvMode();
// What the page and its panels hold for one run.
VORN_FRONTEND_CALL void ReleaseQvModePage();
// The item the QV Mode switch gives the focus back to.
VORN_FRONTEND_CALL void SaveQvSwitchFocus(ITEM_DESCRIPTOR *focusItem);
// My Favorite: the default favourites (recover 0: first start) and the stored ones.
VORN_FRONTEND_CALL void ApplyDefaultFavorites(UINTN recover);
VORN_FRONTEND_CALL void LoadMyFavorites();
VORN_FRONTEND_CALL void ResetFavorites();
// Search: the pop-up, its query and its result rows, which point into the run's setup data.
VORN_FRONTEND_CALL void ResetSearch();
// Firmware update from a file; the status of clearing "EnterQvUpdate".
VORN_FRONTEND_CALL EFI_STATUS EnterQvFlash();
// The setup item of the update tool (special action 0x27).
VORN_FRONTEND_CALL void OpenQvFlashFromSetup();
// Start, Boot and BBS menu pages and their roots.
VORN_FRONTEND_CALL void BuildStartPage();
VORN_FRONTEND_CALL void BuildBootPage();
VORN_FRONTEND_CALL void BuildBbsMenuPage();
// The Start page's button order, read at the run's start (the page itself waits for its first show).
VORN_FRONTEND_CALL void ReadStartPageOrder();
extern ITEM_NODE *gStartPageRoot VORN_FRONTEND_CALL;
extern ITEM_NODE *gBootPageRoot VORN_FRONTEND_CALL;
extern ITEM_NODE *gBbsPageRoot VORN_FRONTEND_CALL;
// What the three pages and the boot menu pop-up hold for one run.
VORN_FRONTEND_CALL void ReleaseBootPages();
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
// The exit handlers behind the rows that ask before they act.
VORN_FRONTEND_CALL EFI_STATUS ConfirmSaveAndExit();
VORN_FRONTEND_CALL EFI_STATUS ConfirmPreviousValues();
VORN_FRONTEND_CALL EFI_STATUS ConfirmOptimizedDefaults();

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

// Refreshes and item buffers of the binding (item_binding.h, item_questions.h).
VORN_FRONTEND_CALL void RefreshNodeStrings(ITEM_NODE *node);
VORN_FRONTEND_CALL void ProcessNodeStates(ITEM_NODE *node);
VORN_FRONTEND_CALL void RefreshCurrentPage();
VORN_FRONTEND_CALL void RefreshPrebuiltPages();
VORN_FRONTEND_CALL void MarkEditedRow(ITEM_NODE *node);
VORN_FRONTEND_CALL void TickQuestionRefresh(ITEM_NODE *node, bool *refreshed);
VORN_FRONTEND_CALL ITEM_TEXT_BUFFER ItemTextBuffer(UINT32 kind);
extern BOOLEAN gLanguageChanged VORN_FRONTEND_CALL;
extern EFI_TIME *gDateTimePopupTime VORN_FRONTEND_CALL;
extern UINT16 *gStartOrderList VORN_FRONTEND_CALL;
extern UINT16 gStartOrderCount VORN_FRONTEND_CALL;
extern UINT8 gNetworkAddressOctets[16] VORN_FRONTEND_CALL;
extern BOOLEAN gFavoritesNavigation VORN_FRONTEND_CALL;
extern UINT32 gFavoritesDepth VORN_FRONTEND_CALL;

// --- Pop-ups' state ---------------------------------------------------------------------------------
// Set while a pop-up runs its own modal loop.
extern BOOLEAN gModalPopupActive VORN_FRONTEND_CALL;
// The List pop-up's answer (1 a row chosen, 0 left); its pending entries are cleared and freed.
extern UINT8 gListPopupAnswer VORN_FRONTEND_CALL;
VORN_FRONTEND_CALL void ClearListPopupPending();

// --- Frame, QV Mode and date-and-time screens the tick reaches ----------------------------------------
VORN_FRONTEND_CALL void RefreshHardwareMonitor();
VORN_FRONTEND_CALL void RefreshQvSensors(ITEM_DESCRIPTOR *descriptor);
extern ITEM_NODE *gQvModePageRoot VORN_FRONTEND_CALL;
extern ITEM_NODE *gDateTimePopupRoot VORN_FRONTEND_CALL;
// The last navigation kind of the Advanced pages (1 back).
extern UINT32 gLastNavigationKind VORN_FRONTEND_CALL;

// --- Engine modules of other parts -----------------------------------------------------------------
// Each is declared exactly as its module defines it: a weak declaration of another signature names another
// function, which never links, and the caller then silently does without it.
VORN_FRONTEND_CALL EFI_STATUS DeleteBootOption(UINT16 number);
VORN_FRONTEND_CALL void DeleteDriverOption(UINT16 number);
VORN_FRONTEND_CALL void RefreshHddSecurityRecord(UINT8 *record, UINT32 drive);
VORN_FRONTEND_CALL EFI_STATUS RefreshDriverHealthList(UINT16 index);
VORN_FRONTEND_CALL void ProcessDriverHealthNode(CONTROL_INFO *question, UINT16 index);
