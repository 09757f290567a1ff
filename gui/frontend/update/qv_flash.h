// The firmware update tool of setup: a page that shows the running firmware, walks the folders of the
// mounted volumes, lists folders and capsule files, and for a chosen file reads it, starts the image's own
// flash driver (after the resident driver accepted it), shows what the image is, asks, writes it with a
// moving bar and resets. It also carries out, without asking, the update of a capsule the platform left in
// memory when it booted in flash-update mode.
#pragma once

#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// Row ids of the page that tests and the screenshots refer to. They start above the ids the binding treats
// specially (row 21 is the List pop-up's shared list).
enum QV_FLASH_ROW : UINT32 {
  kQvRowRoot = 100,
  kQvRowBackground,
  kQvRowLogo,
  kQvRowFrame,
  kQvRowTitle,
  kQvRowRule,
  kQvRowFlashCaption,
  kQvRowModel,
  kQvRowVersion,
  kQvRowDate,
  kQvRowPath,
  kQvRowDriveCaption,
  kQvRowFolderCaption,
  kQvRowInternetBox,
  kQvRowInternet,
  kQvRowInternetSeparator,
  kQvRowStorageBox,
  kQvRowStorageImage,
  kQvRowStorageCaption,
  kQvRowDriveBox,
  kQvRowFolderBox,
  kQvRowDriveList,
  kQvRowFolderList,
  kQvRowFileBox,
  kQvRowFileImage,
  kQvRowFileCaption,
  kQvRowFileModel,
  kQvRowFileVersion,
  kQvRowFileDate,
  kQvRowHelpBox,
  kQvRowHelpImage,
  kQvRowHelpCaption,
  kQvRowHelpText,
  kQvRowStatus,
  kQvRowProgress,
  kQvRowExitBox,
  kQvRowExit,
};

// Modes of ShowFlashProgressBar.
inline constexpr UINT32 kFlashBarHidden = 2;
inline constexpr UINT32 kFlashBarShown = 1;

// Entry from the setup start (boot modes 18 and 32, "EnterQvUpdate") and from the setup item; the status of
// clearing "EnterQvUpdate".
EFI_STATUS EnterQvFlash();
// The setup item's special action.
void OpenQvFlashFromSetup();

ITEM_NODE *BuildQvFlashPage();
ITEM_NODE *BuildQvFlashMethodPopup();
void ShowCurrentFirmwareInfo();
void ShowImageFirmwareInfo();
void FillQvFlashLists();

// List handlers: event -1 asks for the options, -2 is ESC in the list, n >= 0 the chosen entry.
void OnQvFlashDriveChosen(ITEM_DESCRIPTOR *item, void *event);
void OnQvFlashFileChosen(ITEM_DESCRIPTOR *item, void *event);
// The file handling behind OnQvFlashFileChosen for entry n; EFI_LOAD_ERROR when the file cannot be opened.
EFI_STATUS ChooseQvFlashEntry(UINT64 entry);

// Writes a checked image through the flash protocol; the error text buffer takes kFlashErrorChars
// characters.
inline constexpr UINTN kFlashErrorChars = 256;
EFI_STATUS FlashFirmwareImage(VOID *image, CHAR16 *errorText);
VOID EFIAPI OnFlashProgress();
void ShowFlashProgressBar(UINT32 mode);
void ShowFlashProcessing();
void RunCapsuleBootUpdate();
VOID EFIAPI ColdResetNotify(EFI_EVENT event, VOID *context);

void LeaveQvFlash();
void OnQvFlashPageKey(ITEM_DESCRIPTOR *item, void *event);
void OnQvFlashExit(ITEM_DESCRIPTOR *item, void *event);
void OnMethodStorage(ITEM_DESCRIPTOR *item, void *event);
void OnMethodInternet(ITEM_DESCRIPTOR *item, void *event);
void OnMethodNext(ITEM_DESCRIPTOR *item, void *event);

// What tests and the screenshots read: the page tree and the current path.
ITEM_NODE *QvFlashPageRoot();
const CHAR16 *QvFlashCurrentPath();
// Releases the page, the pop-up, the path and the shared volume list (end of a setup run, tests).
void ReleaseQvFlash();
