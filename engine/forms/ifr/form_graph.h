// The form graph of the formset being parsed (which page id each form gets and which page it hangs
// under), the REF targets resolved once the page list is committed, and the reuse of the page slots
// of a formset that comes back while setup runs.
#pragma once

#include "setup_data.h"

// Builds the graph of the formset opened by `formSet` (a FORM_SET opcode of a terminated chain);
// its forms get page ids from `firstPageId` on, in order.
EFI_STATUS BuildFormGraph(const UINT8 *formSet, UINT16 firstPageId);
// The page id of a form of the graph; 0 when the form is not in it.
UINT16 GetFormPage(UINT16 formId);
// The parent page of the form whose page id is `pageId`; 0 when none.
UINT16 GetFormParentPage(UINT16 pageId);
void FreeFormGraph();

// Cross-formset and device-path REF targets of one REF control of a page.
EFI_STATUS ResolveRefTarget(PAGE_INFO *page, CONTROL_INFO *control);
// ResolveRefTarget for every REF with an opcode on every page that holds a formset.
void ResolveAllRefTargets();

// In reuse mode: lets the page take the removed slot of the same form. EFI_SUCCESS when it did,
// EFI_UNSUPPORTED when the page is to be appended.
EFI_STATUS ReusePageSlot(const PAGE_INFO *page, UINTN size);
