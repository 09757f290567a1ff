// The run-time formset merge: before setup opens the setup data is rebuilt from the static records
// of the blob (for every formset the build covered and that is still present unchanged) and a
// parse of every other formset of the HII database. While setup runs, package notifications of
// the HII database are queued and worked off by the main loops, adding, removing and updating
// formsets in place; "DynamicPageCount" counts the formsets added at run time.
#pragma once

#include "engine/forms/ifr/formset_parser.h"
#include "setup_data.h"

struct ITEM_NODE;

// The item array of the merge: one per package list with forms, then the root formset's, then
// those added at run time.
extern FORMSET_ITEM *gFormSetItems;
extern UINTN gFormSetItemCount;
// The copy of "DynamicPageCount".
extern UINT64 gDynamicPageCount;

// --- The merge ------------------------------------------------------------------------------------
EFI_STATUS MergeHiiFormSets();
// Drops everything the merge built and points the current lists back at the static ones.
EFI_STATUS FreeDynamicSetupData();
// TRUE once a merge has committed its lists.
BOOLEAN IsSetupDataMerged();

// A pool copy of the package list's first forms package (chain terminated), or null; *Size
// receives the list's export size (0 without forms). With an item, its class is read too.
UINT8 *GetFormsPackage(EFI_HII_HANDLE HiiHandle, FORMSET_ITEM *Item, UINTN *Size);
// The forms package the merge keeps for a package list (its header, then the opcodes) and its
// length; null when the list has none.
const UINT8 *FindFormSetPackage(EFI_HII_HANDLE HiiHandle, UINTN *Size);
// Reads Class and SubClass of the item's formset from its FORM_SET scope.
void GetFormSetClass(FORMSET_ITEM *Item);
// The index of the item whose formset holds that form, or the last index when none does.
UINTN FindFormSetItem(const GUID_INFO *GuidInfo, UINT16 Class, UINT16 SubClass, UINT16 FormId);

// --- Package notifications ------------------------------------------------------------------------
struct PACKAGE_NOTIFY_ENTRY {
  EFI_HII_HANDLE HiiHandle;
  UINTN NotifyType;  // EFI_HII_DATABASE_NOTIFY_NEW_PACK, _REMOVE_PACK or _ADD_PACK
  UINT8 *Package;    // NEW and ADD: the forms package copy
  UINTN Size;
  PACKAGE_NOTIFY_ENTRY *Older;
  PACKAGE_NOTIFY_ENTRY *Newer;
};

struct PACKAGE_NOTIFY_QUEUE {
  UINTN Count;
  PACKAGE_NOTIFY_ENTRY *Oldest;
  PACKAGE_NOTIFY_ENTRY *Newest;
};
extern PACKAGE_NOTIFY_QUEUE gPackageNotifyQueue;
// Set with every queued entry; the loops test it.
extern BOOLEAN gPackageNotifyPending;

// The notify function registered with the HII database: queues, never parses.
EFI_STATUS EFIAPI PackageListNotify(UINT8 PackageType, const EFI_GUID *PackageGuid,
                                    const EFI_HII_PACKAGE_HEADER *Package, EFI_HII_HANDLE Handle,
                                    EFI_HII_DATABASE_NOTIFY_TYPE NotifyType);
void UnlinkPackageNotifyEntry(PACKAGE_NOTIFY_ENTRY *Entry);
// Mode 0 drops Entry; mode 1 every other entry of Handle (Entry's handle when null); mode 3 every
// other entry of Entry's handle and type. EFI_NOT_FOUND when nothing was dropped.
EFI_STATUS RemovePackageNotifyEntries(UINTN Mode, EFI_HII_HANDLE Handle, VOID *Reserved, PACKAGE_NOTIFY_ENTRY *Entry);
inline constexpr UINTN kDropEntry = 0;
inline constexpr UINTN kDropOthersOfHandle = 1;
inline constexpr UINTN kDropOthersOfHandleAndType = 3;
// Folds the queue so that each package list ends in the state its last notification left it in.
EFI_STATUS CoalescePackageNotifications();
// What the main loops run each pass: coalesce, then work the queue off oldest first.
EFI_STATUS ProcessPackageNotifications();
// Empties the queue, freeing its package copies.
void ClearPackageNotifications();

// --- Formsets that come and go while setup runs -----------------------------------------------
EFI_STATUS AddDynamicFormSet(EFI_HII_HANDLE HiiHandle, UINT8 *Package);
EFI_STATUS RemoveDynamicFormSet(EFI_HII_HANDLE HiiHandle);
// The Advanced-mode page nodes of the pages RemoveDynamicFormSet withdrew (one entry per page, the
// array grown by one each time); the front-end passes over them and empties the list when its run ends.
extern ITEM_NODE **gHiddenPageNodes;
extern UINTN gHiddenPageNodeCount;
// Frees the packages of the formsets that went during the run (FreeDynamicSetupData calls it).
void FreeRetiredFormSetPackages();
EFI_STATUS FlushDynamicPageChanges();
EFI_STATUS ParseFormSetIntoSetupData(FORMSET_ITEM *Item);
void GrowCachesForFormSet(EFI_HII_HANDLE HiiHandle, UINT32 OldVariableCount);

// --- Strings of the dialogs and pages -------------------------------------------------------------
// Display width in text cells; 0 for token 0xFFFF or a missing string.
UINTN GetHiiStringCellWidth(EFI_HII_HANDLE HiiHandle, UINT16 Token);
// The widest line of the string split at CR LF, in cells.
UINTN GetHiiStringMaxLineWidth(EFI_HII_HANDLE HiiHandle, UINT16 Token);
// Sets the string in every language of the engine's language list; Token 0 makes a new one.
UINT16 SetStringInAllLanguages(EFI_HII_HANDLE HiiHandle, UINT16 Token, const CHAR16 *String);
