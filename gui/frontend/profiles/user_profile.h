// The user profile page: the board's settings saved to and loaded from profile files (".CMO") on a USB drive
// through the serializer the bridge's caller hands over, and a readable list of the current settings written as
// a text file. The page moves files and calls the serializer; the profile format is the caller's.
#pragma once

#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// Row ids of the page (above the ids the binding treats specially).
enum USER_PROFILE_ROW : UINT32 {
  kProfileRowRoot = 300,
  kProfileRowBackground,
  kProfileRowLogo,
  kProfileRowFrame,
  kProfileRowIntro,
  kProfileRowRule,
  kProfileRowFlashCaption,
  kProfileRowModel,
  kProfileRowVersion,
  kProfileRowDate,
  kProfileRowPath,
  kProfileRowDriveCaption,
  kProfileRowFolderCaption,
  kProfileRowDriveBox,
  kProfileRowFolderBox,
  kProfileRowDriveList,
  kProfileRowFolderList,
  kProfileRowHelpBox,
  kProfileRowHelpImage,
  kProfileRowHelpCaption,
  kProfileRowHelpText,
  kProfileRowExitBox,
  kProfileRowExit,
};

// Called by the bridge's launcher once it found a USB volume: texts, path, page and folder list.
void OpenUserProfilePage();
ITEM_NODE *BuildUserProfilePage();
void FillProfileFolderList();
void OnProfileDriveChosen(ITEM_DESCRIPTOR *item, void *event);
void OnProfileFileChosen(ITEM_DESCRIPTOR *item, void *event);
void OnUserProfileKey(ITEM_DESCRIPTOR *item, void *event);
void LeaveUserProfile(ITEM_DESCRIPTOR *item = nullptr, void *event = nullptr);

// The key handlers' work, for the keys F2 (save a profile) and Ctrl+F2 (save the settings list).
void SaveProfileAs(const CHAR16 *name);
void SaveSettingsListAs(const CHAR16 *name);
// Loads entry n of the current folder after the question; EFI_LOAD_ERROR when the file cannot be opened.
EFI_STATUS LoadProfileEntry(UINT64 entry);

// The settings list: one "prompt [value]" line per visible or grayed question of the main formset's pages
// (a few board forms left out), in page order; as a UTF-16LE file image with a byte-order mark and a time
// line. Count 0 when there is no such question.
struct SETTINGS_LIST {
  CHAR16 **Lines;
  UINTN Count;
  UINT8 *File;
  UINTN FileSize;
};
void BuildSettingsList(SETTINGS_LIST *list);
void FreeSettingsList(SETTINGS_LIST *list);

// The page's tree (NULL before) and the current path; forgetting the tree leaves its release to the caller.
ITEM_NODE *UserProfilePageRoot();
void ForgetUserProfilePage();
const CHAR16 *UserProfileCurrentPath();
// Everything the page holds (end of a setup run, tests).
void ReleaseUserProfilePage();
