// The narrow set of graphical front-end services and state that the forms layer reaches: entering
// the graphical setup, and keeping the Advanced-mode pages in step with formsets that come and go
// while setup runs. Declarations only: the front-end defines them.
#pragma once

#include "setup_data.h"

// Runs the graphical setup; its status (EFI_NOT_FOUND without graphics output).
EFI_STATUS EnterGraphicalSetup();

// The engine's in-setup flag, set around the graphical setup.
extern BOOLEAN gInSetup;
// The engine page index the front-end shows.
extern UINT32 gCurrentPageIndex;
// Page id under which top forms of formsets added at run time hang (page flag 0x20).
extern UINT16 gDefaultParentPage;

// Re-points every Advanced-mode page node and question row at the records of a newly committed
// page list.
void RebindPageItems(OFFSET_LIST *PageList);
// Builds the Advanced-mode page nodes of engine pages FirstPage .. EndPage - 1.
void BuildAdvancedPageItems(UINT32 FirstPage, UINT32 EndPage);
// Shows an Advanced-mode page (building it on demand) and makes it the current page.
void GoToAdvancedPage(UINT32 PageId);
// The page's formset is being removed: when the Advanced-mode page node of Page->PageId still
// describes a page of that handle and FormId, it joins the hidden-page list.
void WithdrawAdvancedPageNode(const PAGE_INFO *Page);
