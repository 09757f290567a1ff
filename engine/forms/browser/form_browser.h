// The engine as the platform's form browser: EFI_FORM_BROWSER2_PROTOCOL's SendForm (setup on the
// formsets of the package lists a driver names) and BrowserCallback (a driver inside one of its
// callbacks reads or replaces the browser's uncommitted copy of one of its stores), and the
// form-level apply and discard that a driver's action request runs.
#pragma once

#include "setup_data.h"
#include "uefi/form_browser.h"

// The protocol table the driver entry installs.
extern EFI_FORM_BROWSER2_PROTOCOL gFormBrowser2Protocol;

// At driver entry: removes a form browser 2 protocol installed before the engine's.
void UninstallOtherFormBrowsers();

EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handles, UINTN HandleCount,
                           EFI_GUID *FormSetGuid, EFI_FORM_ID FormId, const EFI_SCREEN_DESCRIPTOR *ScreenDimensions,
                           EFI_BROWSER_ACTION_REQUEST *ActionRequest);
EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize,
                                  EFI_STRING ResultsData, BOOLEAN RetrieveData, const EFI_GUID *VariableGuid,
                                  const CHAR16 *VariableName);

// Writes the questions of a page, and of every page its REFs lead to, to storage. Every write is
// tried; the first failed write is the result.
EFI_STATUS SubmitForm(UINT32 PageIndex);
// Reloads the questions of a page, and of the pages its REFs lead to, from storage.
EFI_STATUS DiscardForm(UINT32 PageIndex);

// Pages already handled by the current apply or discard; emptied after each action request.
BOOLEAN IsPageVisited(UINT32 PageIndex);
void MarkPageVisited(UINT32 PageIndex);
void ClearVisitedPages();

// Set while a driver's discard request is carried out: the value a callback leaves is not kept.
extern BOOLEAN gFormDiscardFlag;

// While a driver's SendForm that names a formset runs: the index of the page of that formset which
// the request brings to the top level (setup opened on it); 0 otherwise, and again once SendForm
// has returned, whatever its result.
extern UINT32 gSendFormPageIndex;
