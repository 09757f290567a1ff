// The engine's setup-data lists and the lookups over the current ones.
#include "engine/forms/setup_data_lists.h"

SETUP_DATA_LISTS gSetupLists;

namespace {

template <typename T>
T *At(void *base, UINT32 offset) {
  return reinterpret_cast<T *>(static_cast<UINT8 *>(base) + offset);
}

bool SameGuid(const EFI_GUID *a, const EFI_GUID *b) {
  return a != nullptr && b != nullptr && GuidBytesEqual(a, b);
}

// The formset GUID of a page, or null when its GUID-info index lies outside the list.
const EFI_GUID *PageFormSetGuid(const PAGE_INFO *page) {
  const GUID_INFO *info = GetGuidInfo(page->GuidInfoIndex);
  return info != nullptr ? &info->FormSetGuid : nullptr;
}

}  // namespace

void AttachSetupData(SETUP_DATA *blob) {
  gSetupLists = {};
  if (blob == nullptr) return;
  gSetupLists.Blob = blob;
  gSetupLists.ScreenStrings = At<SCREEN_STRING_INFO>(blob, blob->ScreenStringOffset);
  gSetupLists.FormSetLengths = At<FORMSET_LENGTH_ENTRY>(blob, blob->FormSetLengthTableOffset);
  // The length table ends where the special-control list begins.
  const UINT32 tableBytes = blob->SpecialControlListOffset > blob->FormSetLengthTableOffset
                                ? blob->SpecialControlListOffset - blob->FormSetLengthTableOffset
                                : 0;
  gSetupLists.FormSetLengthCount = tableBytes / sizeof(FORMSET_LENGTH_ENTRY);
  gSetupLists.SpecialControls = At<OFFSET_LIST>(blob, blob->SpecialControlListOffset);

  gSetupLists.StaticPages = At<OFFSET_LIST>(blob, blob->PageListOffset);
  gSetupLists.StaticControlData = At<UINT8>(blob, blob->ControlDataOffset);
  gSetupLists.StaticVariables = At<OFFSET_LIST>(blob, blob->VariableListOffset);
  gSetupLists.StaticGuidInfo = At<OFFSET_LIST>(blob, blob->GuidInfoListOffset);
  gSetupLists.StaticFirstGuidInfo =
      gSetupLists.StaticGuidInfo->Count != 0
          ? At<GUID_INFO>(gSetupLists.StaticGuidInfo, gSetupLists.StaticGuidInfo->Offset[0])
          : nullptr;

  gSetupLists.Pages = gSetupLists.StaticPages;
  gSetupLists.PageDataBase = reinterpret_cast<UINT8 *>(blob);
  gSetupLists.ControlData = gSetupLists.StaticControlData;
  gSetupLists.Variables = gSetupLists.StaticVariables;
  gSetupLists.GuidInfo = gSetupLists.StaticGuidInfo;
  gSetupLists.FirstGuidInfo = gSetupLists.StaticFirstGuidInfo;
}

void DetachSetupData() {
  gSetupLists = {};
}

UINT32 GetPageCount() {
  return gSetupLists.Pages != nullptr ? gSetupLists.Pages->Count : 0;
}

UINT32 GetVariableCount() {
  return gSetupLists.Variables != nullptr ? gSetupLists.Variables->Count : 0;
}

VARIABLE_INFO *GetVariableInfo(UINT32 varIndex) {
  if (varIndex >= GetVariableCount()) return nullptr;
  return At<VARIABLE_INFO>(gSetupLists.Variables, gSetupLists.Variables->Offset[varIndex]);
}

UINT32 GetGuidInfoCount() {
  return gSetupLists.GuidInfo != nullptr && gSetupLists.FirstGuidInfo != nullptr ? gSetupLists.GuidInfo->Count : 0;
}

GUID_INFO *GetGuidInfo(UINT32 index) {
  if (index >= GetGuidInfoCount()) return nullptr;
  return gSetupLists.FirstGuidInfo + index;
}

UINT32 GetSpecialControlCount() {
  return gSetupLists.SpecialControls != nullptr ? gSetupLists.SpecialControls->Count : 0;
}

SPECIAL_CONTROL_INFO *GetSpecialControl(UINT32 index) {
  if (index >= GetSpecialControlCount()) return nullptr;
  return At<SPECIAL_CONTROL_INFO>(gSetupLists.SpecialControls, gSetupLists.SpecialControls->Offset[index]);
}

CONTROL_INFO *ControlAtOffset(UINT32 offset) {
  if (gSetupLists.ControlData == nullptr) return nullptr;
  return At<CONTROL_INFO>(gSetupLists.ControlData, offset);
}

EFI_STATUS GetPageInfo(UINT32 pageIndex, PAGE_INFO **page) {
  if (gSetupLists.Pages == nullptr || gSetupLists.PageDataBase == nullptr) return EFI_NOT_READY;
  if (page == nullptr || pageIndex >= gSetupLists.Pages->Count) return EFI_INVALID_PARAMETER;
  *page = At<PAGE_INFO>(gSetupLists.PageDataBase, gSetupLists.Pages->Offset[pageIndex]);
  return EFI_SUCCESS;
}

EFI_STATUS GetPageControlCount(UINT32 pageIndex, UINT32 *count) {
  if (gSetupLists.Pages == nullptr) return EFI_NOT_READY;
  if (count == nullptr) return EFI_INVALID_PARAMETER;
  PAGE_INFO *page = nullptr;
  const EFI_STATUS status = GetPageInfo(pageIndex, &page);
  if (EFI_ERROR(status)) return status;
  *count = page->ControlCount;
  return EFI_SUCCESS;
}

EFI_STATUS GetPageControl(UINT32 pageIndex, UINT32 controlIndex, CONTROL_INFO **control) {
  if (gSetupLists.Pages == nullptr || gSetupLists.ControlData == nullptr) return EFI_NOT_READY;
  if (control == nullptr) return EFI_INVALID_PARAMETER;
  PAGE_INFO *page = nullptr;
  const EFI_STATUS status = GetPageInfo(pageIndex, &page);
  if (EFI_ERROR(status)) return status;
  // A removed formset's controls point into a freed package until the clean-up.
  if (!PageHasFormSet(page)) return EFI_NOT_FOUND;
  if (controlIndex >= page->ControlCount) return EFI_INVALID_PARAMETER;
  *control = ControlAtOffset(page->ControlOffset[controlIndex]);
  return EFI_SUCCESS;
}

EFI_STATUS FindPageByFormId(const EFI_GUID *formSetGuid, UINT16 formId, UINT32 *pageId) {
  if (formSetGuid == nullptr || pageId == nullptr) return EFI_INVALID_PARAMETER;
  const UINT32 count = GetPageCount();
  for (UINT32 index = 0; index < count; ++index) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(index, &page)) || !PageHasFormSet(page) || page->FormId != formId) continue;
    const EFI_GUID *guid = PageFormSetGuid(page);
    if (SameGuid(guid, formSetGuid)) {
      *pageId = index;
      return EFI_SUCCESS;
    }
  }
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS FindPageByFormSetGuid(const EFI_GUID *formSetGuid, UINT32 *pageId) {
  if (formSetGuid == nullptr || pageId == nullptr) return EFI_INVALID_PARAMETER;
  const UINT32 count = GetPageCount();
  for (UINT32 index = 0; index < count; ++index) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(index, &page)) || !PageHasFormSet(page)) continue;
    const EFI_GUID *guid = PageFormSetGuid(page);
    if (SameGuid(guid, formSetGuid)) {
      *pageId = index;
      return EFI_SUCCESS;
    }
  }
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS FindVariableByVarStoreId(UINT32 varStoreId, const CONTROL_INFO *control, UINT32 *varIndex) {
  if (control == nullptr || varIndex == nullptr) return EFI_INVALID_PARAMETER;
  const UINT32 count = GetVariableCount();
  for (UINT32 index = 0; index < count; ++index) {
    const VARIABLE_INFO *variable = GetVariableInfo(index);
    if (variable->VarStoreId == varStoreId && variable->HiiHandle == control->HiiHandle) {
      *varIndex = index;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}
