// The update tool's own state, strings and item keys, shared by its page and its flow and by nothing else.
#pragma once

#include "gui/frontend/files/folder_list.h"
#include "gui/frontend/item_tree.h"
#include "protocols/flash_update.h"
#include "uefi/base.h"

// Strings of the engine package (fixed ids).
enum QV_FLASH_STRING : UINT16 {
  kStrQvUpdateDone = 555,
  kStrQvReallyUpdate = 556,
  kStrQvNotUefiBios = 557,
  kStrQvReadFailed = 558,
  kStrQvReadFileAsk = 559,
  kStrQvLeaveAsk = 563,
  kStrQvProcessing = 564,
  kStrQvStatus = 565,
  kStrQvExit = 568,
  kStrQvTitle = 569,
  kStrQvFlashCaption = 570,
  kStrQvFilePath = 571,
  kStrQvPathLine = 572,
  kStrQvDrive = 573,
  kStrQvFolder = 574,
  kStrQvFileCaption = 575,
  kStrQvModel = 576,
  kStrQvModelLine = 577,
  kStrQvVersion = 578,
  kStrQvVersionLine = 579,
  kStrQvDate = 580,
  kStrQvDateLine = 581,
  kStrQvFileModel = 583,
  kStrQvFileVersion = 585,
  kStrQvFileDate = 586,
  kStrQvHelpCaption = 587,
  kStrQvHelpText = 589,
  kStrQvMessageTitle = 591,
  kStrQvEmpty = 592,
  kStrQvMethodTitle = 593,
  kStrQvMethodText = 594,
  kStrQvMethodStorage = 595,
  kStrQvMethodInternet = 596,
  kStrQvInternetButton = 597,
  kStrQvInternetOffline = 599,
  kStrQvMethodNext = 631,
  kStrQvStorageTab = 635,
  kStrQvNoticeTitle = 640,
  kStrQvNoticeText = 641,
};

// Item keys of the page's and the pop-up's attribute tables (the tool's own).
enum QV_FLASH_KEY : UINT32 {
  kQvKeyRoot = 0x5300,
  kQvKeyBackground,
  kQvKeyLogo,
  kQvKeyFrame,
  kQvKeyTitle,
  kQvKeyRule,
  kQvKeyFlashCaption,
  kQvKeyModel,
  kQvKeyVersion,
  kQvKeyDate,
  kQvKeyPath,
  kQvKeyDriveCaption,
  kQvKeyFolderCaption,
  kQvKeyInternetBox,
  kQvKeyInternet,
  kQvKeyInternetSeparator,
  kQvKeyStorageBox,
  kQvKeyStorageImage,
  kQvKeyStorageCaption,
  kQvKeyDriveBox,
  kQvKeyFolderBox,
  kQvKeyDriveList,
  kQvKeyFolderList,
  kQvKeyFileBox,
  kQvKeyFileImage,
  kQvKeyFileCaption,
  kQvKeyFileModel,
  kQvKeyFileVersion,
  kQvKeyFileDate,
  kQvKeyHelpBox,
  kQvKeyHelpImage,
  kQvKeyHelpCaption,
  kQvKeyHelpText,
  kQvKeyStatus,
  kQvKeyProgress,
  kQvKeyExitBox,
  kQvKeyExit,
  kQvMethodKeyRoot = 0x5340,
  kQvMethodKeyImage,
  kQvMethodKeyBox,
  kQvMethodKeyTitle,
  kQvMethodKeyText,
  kQvMethodKeySeparator,
  kQvMethodKeyButtonBox,
  kQvMethodKeyStorage,
  kQvMethodKeyInternetImage,
  kQvMethodKeyInternet,
  kQvMethodKeyNext,
};

// The current path holds 350 characters, and a line of the lists or the info box at most this many.
inline constexpr UINTN kQvPathChars = 350;
inline constexpr UINTN kQvLineChars = 160;

enum QV_METHOD : UINT8 { kQvMethodNone = 0, kQvMethodStorage = 1, kQvMethodInternet = 2 };

struct QV_FLASH_STATE {
  CHAR16 *Path;  // kQvPathChars characters, always ending in '\' while it names a folder
  BOOLEAN HaveVolumes;
  BOOLEAN LogoHidden;       // byte 9 of "SIBoardItemControl"
  BOOLEAN InternetOffered;  // byte 24
  ITEM_NODE *PageRoot;
  ITEM_NODE *MethodRoot;
  ITEM_NODE *RememberedRoot;
  ITEM_DESCRIPTOR *RememberedFocus;
  BOOLEAN Entered;  // the page is the page root
  UINT8 MethodChoice;
  FOLDER_LINES Folder;  // the folder list's rows
  UINT32 FlashTotal;    // the work counter before Flash
  UINT32 FlashPercent;  // the share the bar shows
};
extern QV_FLASH_STATE gQv;

// Sets a string of the engine package (the platform language's).
void SetEngineText(UINT16 token, const CHAR16 *text);
// HII 572: "File Path: " and the current path.
void SetPathLine();
// Shows a row's rewritten text at once.
void RefreshRow(UINT32 rowId);
// The file box's lines with their captions only (no image checked yet).
void ClearImageFirmwareInfo();
void ReleasePageTree();
// The folder list as the shared list steps see it, made from the tool's state as it is now.
FOLDER_BROWSER QvFlashBrowser();

// The flash-update interface installed now (the driver of the last started image, or the resident one).
FLASH_UPDATE_PROTOCOL *CurrentFlashProtocol();

// The Internet update and its network check belong to their own module; without it the button does nothing.
__attribute__((weak)) void StartInternetUpdate(ITEM_DESCRIPTOR *item, void *event);
__attribute__((weak)) BOOLEAN EnsureNetworkStackEnabled();
