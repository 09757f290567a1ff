// The engine's setup-data lists: the static lists of the stored blob and the current lists that
// the merge builds in pool memory, with the lookups every other part of the forms layer, the
// text-mode controls and the front-end use. Pages, controls and variables are addressed by
// their index in the current lists; the lists are rebuilt, never edited in place.
#pragma once

#include "setup_data.h"

// Every list pointer of the engine. The static lists stay as stored so that a merge can start
// again from them; the current lists are the static ones until the first merge commits its own.
struct SETUP_DATA_LISTS {
  SETUP_DATA *Blob;
  SCREEN_STRING_INFO *ScreenStrings;
  FORMSET_LENGTH_ENTRY *FormSetLengths;
  UINT32 FormSetLengthCount;
  OFFSET_LIST *SpecialControls;

  OFFSET_LIST *StaticPages;  // offsets count from the blob start
  UINT8 *StaticControlData;
  OFFSET_LIST *StaticVariables;
  OFFSET_LIST *StaticGuidInfo;
  GUID_INFO *StaticFirstGuidInfo;

  OFFSET_LIST *Pages;
  UINT8 *PageDataBase;  // what page offsets are added to: the blob, or the merged list itself
  UINT8 *ControlData;   // what control offsets are added to
  OFFSET_LIST *Variables;
  OFFSET_LIST *GuidInfo;
  GUID_INFO *FirstGuidInfo;
};

extern SETUP_DATA_LISTS gSetupLists;

// Points every list at a stored blob (static and current alike). The driver entry calls it once
// it has found the blob; no field of the blob is checked here, the build vouches for them.
void AttachSetupData(SETUP_DATA *blob);
// Forgets every list (driver unload, tests).
void DetachSetupData();

// A page handle 0 is an empty slot and 0xFFFF a formset removed and awaiting clean-up: every page
// walk that reads a page's controls or opcodes skips both.
inline bool IsRemovedPageHandle(EFI_HII_HANDLE handle) {
  return reinterpret_cast<UINT64>(handle) == kPageHandleRemoved;
}
inline bool PageHasFormSet(const PAGE_INFO *page) {
  return page != nullptr && page->HiiHandle != nullptr && !IsRemovedPageHandle(page->HiiHandle);
}
inline EFI_HII_HANDLE RemovedPageHandle() {
  return reinterpret_cast<EFI_HII_HANDLE>(kPageHandleRemoved);
}
inline EFI_HII_HANDLE EngineControlHandle() {
  return reinterpret_cast<EFI_HII_HANDLE>(kEngineControlHandle);
}

// --- Counts and records of the current lists ---------------------------------------------------
UINT32 GetPageCount();
UINT32 GetVariableCount();
// The record of a variable index, NULL beyond the list.
VARIABLE_INFO *GetVariableInfo(UINT32 varIndex);
UINT32 GetGuidInfoCount();
// Record i of the GUID-info list, found 20 bytes apart from record 0; NULL beyond the list.
GUID_INFO *GetGuidInfo(UINT32 index);
UINT32 GetSpecialControlCount();
SPECIAL_CONTROL_INFO *GetSpecialControl(UINT32 index);
// The control at an offset of the current control data.
CONTROL_INFO *ControlAtOffset(UINT32 offset);

// --- Lookups ------------------------------------------------------------------------------------
// EFI_NOT_READY without a page list, EFI_INVALID_PARAMETER for an index at or beyond the count.
EFI_STATUS GetPageInfo(UINT32 pageIndex, PAGE_INFO **page);
// EFI_NOT_READY without page data, else the status of GetPageInfo.
EFI_STATUS GetPageControlCount(UINT32 pageIndex, UINT32 *count);
// EFI_NOT_READY without page data, EFI_NOT_FOUND for a page without a formset (handle 0 or
// removed), EFI_INVALID_PARAMETER when controlIndex is not below the page's ControlCount.
EFI_STATUS GetPageControl(UINT32 pageIndex, UINT32 controlIndex, CONTROL_INFO **control);
// The first page in list order with a formset, that FormId and a GUID-info record of that GUID;
// EFI_INVALID_PARAMETER when there is none or no lists exist.
EFI_STATUS FindPageByFormId(const EFI_GUID *formSetGuid, UINT16 formId, UINT32 *pageId);
// The first page whose formset GUID equals formSetGuid; EFI_INVALID_PARAMETER when none.
EFI_STATUS FindPageByFormSetGuid(const EFI_GUID *formSetGuid, UINT32 *pageId);
// The first variable with that VarStoreId and the control's HiiHandle; EFI_NOT_FOUND when none.
EFI_STATUS FindVariableByVarStoreId(UINT32 varStoreId, const CONTROL_INFO *control, UINT32 *varIndex);
