// The Start page, the Boot page and the BBS menu page: three small screens built once per run of the
// graphical setup (the Start page when it is first shown, the others at the start) and kept for the
// whole run. The Start page is a row of five image buttons
// (enter setup, leave, the EFI shell, the Boot page, the BBS menu page) whose order the user drags
// and "FPLayoutOrder" keeps; the Boot page is one button per "BootOrder" entry in a drag list, so
// dragging changes the boot order; the BBS menu page boots a boot menu item at once.
#pragma once

#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// Roots of the three trees; NULL before they are built.
extern ITEM_NODE *gStartPageRoot;
extern ITEM_NODE *gBootPageRoot;
extern ITEM_NODE *gBbsPageRoot;

// The Start page's button order: row ids of the drag list's children, in the order shown.
extern UINT16 *gStartOrderList;
extern UINT16 gStartOrderCount;
// The Boot page's dragged order: the stored "BootOrder" numbers in their new order, and its bytes.
// NULL until the user drags; the confirmation's Ok writes it and frees it.
extern UINT16 *gBootPageOrder;
extern UINTN gBootPageOrderSize;

// "FPLayoutOrder" and its GUID.
inline constexpr EFI_GUID kStartLayoutOrderGuid = EfiGuid("4DB88A62-6721-47A0-9082-280B00323594");
inline constexpr const CHAR16 *kStartLayoutOrderName = u"FPLayoutOrder";
// The Start page's drag list holds these button rows, in table order.
inline constexpr UINT16 kStartFirstButtonRow = 5;
inline constexpr UINT16 kStartButtonCount = 5;

// Device classes of a boot option and the item keys (device icons) they select.
inline constexpr UINT32 kBootClassFloppy = 1;
inline constexpr UINT32 kBootClassHardDisk = 2;
inline constexpr UINT32 kBootClassCdrom = 3;
inline constexpr UINT32 kBootClassUsb = 5;
inline constexpr UINT32 kBootKeyFloppy = 0x1000B;
inline constexpr UINT32 kBootKeyHardDisk = 0x10007;
inline constexpr UINT32 kBootKeyCdrom = 0x1000A;
inline constexpr UINT32 kBootKeyUsb = 0x10008;
// The item key of a BBS menu page row.
inline constexpr UINT32 kBbsItemKey = 23;

// Builds the three trees (once per run; each frees an older tree of its own first).
void BuildStartPage();
void BuildBootPage();
void BuildBbsMenuPage();
// Releases what the trees hold at the end of a run.
void ReleaseBootPages();

// A stored Start page order is used only when it is exactly the five button rows, each once;
// true and the order in `order` then, false (order untouched) for anything else.
bool ParseStartPageOrder(const void *bytes, UINTN size, UINT16 order[kStartButtonCount]);
// Reads the Start page order to show and save: the stored one when it holds together, else the
// table's. The run's start reads it, so that a save writes it even when the page was never shown.
void ReadStartPageOrder();
// Writes the Start page order to "FPLayoutOrder" (non-volatile, boot-service and runtime access),
// then frees it.
void SaveStartPageOrder();
// Rebuilds the Boot page's option rows from "BootOrder": EFI_NOT_FOUND without it,
// EFI_OUT_OF_RESOURCES when a row cannot be made (the rows made so far stay).
EFI_STATUS FillBootPageOrder();
// The device class of boot option `number`: the BBS device type of a legacy option (floppy, CD/DVD,
// USB, anything else a hard disk), CD/DVD for a CD-ROM media path, else a hard disk. A number
// without an option record is a hard disk.
UINT32 BootOptionDeviceClass(UINT16 number);
// The item key (device icon) of a class.
UINT32 BootClassItemKey(UINT32 deviceClass);

// Button handlers of the three pages.
void EnterSetupFromStart(ITEM_DESCRIPTOR *descriptor, void *value);
void LeaveFromStart(ITEM_DESCRIPTOR *descriptor, void *value);
void RunEfiShellFromStart(ITEM_DESCRIPTOR *descriptor, void *value);
void ShowBootPage(ITEM_DESCRIPTOR *descriptor, void *value);
void ShowBbsMenuPage(ITEM_DESCRIPTOR *descriptor, void *value);
void OnBootPageBack(ITEM_DESCRIPTOR *descriptor, void *value);
void OnBbsPageBack(ITEM_DESCRIPTOR *descriptor, void *value);

// F8: opens the boot menu pop-up on the QV Mode page when "SIBoardItemControl" byte 17 allows it.
void OnF8BootMenu();
inline constexpr UINTN kBootMenuKeyOffset = 17;
