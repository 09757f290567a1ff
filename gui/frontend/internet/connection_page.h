// The network connection page of the Internet update: a pop-up with five panels, one shown at a time (the
// connection type, the PPPoE login, the fixed addresses, the note that offers a newer release, and the
// result message), and the texts the update writes into it.
#pragma once

#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// Texts of the engine's package.
enum INTERNET_STRING : UINT16 {
  kStrInternetOnline = 598,
  kStrInternetOffline = 599,
  kStrNetworkConnection = 600,
  kStrConnectionFailed = 601,
  kStrCheckConnection = 602,
  kStrFileNotFound = 603,
  kStrServerConnectionFailed = 604,
  kStrSmile = 605,
  kStrUpToDate = 606,
  kStrSelectConnectionType = 607,
  kStrDhcp = 608,
  kStrPppoe = 609,
  kStrFixedIp = 610,
  kStrPppoeTitle = 611,
  kStrPppoePrompt = 612,
  kStrAccount = 613,
  kStrPassword = 614,
  kStrFixedIpTitle = 615,
  kStrFixedIpPrompt = 616,
  kStrIpAddress = 617,
  kStrSubnetMask = 618,
  kStrDefaultGateway = 619,
  kStrPrimaryDns = 620,
  kStrOctetDot = 622,
  kStrNote = 623,
  kStrLatestFile = 624,
  kStrLatestFileName = 625,  // set to the release's file name
  kStrDownloadQuestion = 626,
  kStrDownloading = 627,
  kStrResultTitle = 628,  // set to the result texts
  kStrResultText = 629,
  kStrBack = 630,
  kStrNext = 631,
  kStrOk = 632,
  kStrCancel = 633,
  kStrNoteOk = 634,
  kStrUpdateTitle = 636,
  kStrEnableNetworkStack = 637,
};

// The panels, by the item key of their container.
enum CONNECTION_PANEL : UINT32 {
  kPanelConnectionType = 0x7100,
  kPanelPppoe,
  kPanelFixedIp,
  kPanelNote,
  kPanelMessage,
};

// Item keys of the rows that get the focus or new texts.
enum CONNECTION_ITEM : UINT32 {
  kItemDhcp = 0x7110,
  kItemPppoe,
  kItemFixedIp,
  kItemNext,
  kItemTypeCancel,
  kItemAccount,
  kItemPassword,
  kItemPppoeBack,
  kItemPppoeOk,
  kItemFirstOctet,  // 16 octet boxes follow in order
  kItemFixedBack = kItemFirstOctet + 16,
  kItemFixedOk,
  kItemFileName,
  kItemDownloading,
  kItemNoteOk,
  kItemNoteCancel,
  kItemResultTitle,
  kItemResultText,
  kItemMessageOk,
};

extern ITEM_NODE *gNetworkConnectionPageRoot;

// Builds the page (an older one is released first); null when the pool is exhausted.
ITEM_NODE *BuildNetworkConnectionPage();
void ReleaseNetworkConnectionPage();
// Shows the panel with its item focused and hides the panel shown before.
void ShowConnPanel(UINT32 panelKey, UINT32 focusKey);
void HideConnPanel(UINT32 panelKey);
// Shows the current page root, then the page with only `panelKey` shown and `focusKey` focused; nothing
// without a page.
void ShowConnectionPage(UINT32 panelKey, UINT32 focusKey);
// Shows the page root (the update utility) with no focus item.
void ShowUpdatePageRoot();
// Writes a string in every language and repaints the item that shows it.
void SetStringAndRefresh(UINT16 stringId, const CHAR16 *text, ITEM_NODE *tree, UINT32 itemKey);
void SetStringFromHiiAndRefresh(UINT16 targetId, ITEM_NODE *tree, UINT32 itemKey, UINT16 sourceId);
// Hands the typed texts of the panel's edit boxes to their buffers (Enter to each box).
void TakeOverPanelEdits(UINT32 panelKey);
void ShowDownloadingText(BOOLEAN shown);
