// State the merge, the notification queue and the run-time formset changes share; one module's,
// reset in FreeDynamicSetupData.
#pragma once

#include "engine/forms/merge/formset_merge.h"

struct MERGE_STATE {
  BOOLEAN Merged;
  EFI_HANDLE NotifyHandles[3];  // NEW, REMOVE and ADD registrations
  UINTN RootItem;               // index of the root formset's item
  UINT8 *RootPackage;           // the root formset: FORM_SET and one REF per top-level static page
  UINT8 *SpecialRefs;           // REFs of the special pages
  UINTN SpecialRefsUsed;
  EFI_GUID *StaticGuids;  // the formset GUIDs of the static pages that stand: the parser's known formsets
  UINTN StaticGuidCount;
  // The page on screen when its formset went away, shown again when the formset comes back.
  BOOLEAN Reselect;
  EFI_HII_HANDLE ReselectHandle;
  UINT16 ReselectFormId;
};
extern MERGE_STATE gMerge;

// Writes gDynamicPageCount to "DynamicPageCount" and re-reads engine variable 18.
void WriteDynamicPageCount();
// Appends an item (zeroed) to the item array; null when the pool is exhausted.
FORMSET_ITEM *AppendFormSetItem();
// The item of a package-list handle, or null.
FORMSET_ITEM *FindItemByHandle(EFI_HII_HANDLE HiiHandle);
