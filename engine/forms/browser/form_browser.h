// The form-level apply and discard of the form browser that a driver's action request reaches, and the state
// they share with the callback code. Declared for that code; the form browser module defines them.
#pragma once

#include "uefi/base.h"

// Writes one form's questions, and those of the forms its REFs lead to, to storage; the first failed write.
EFI_STATUS SubmitForm(UINT32 PageIndex);
// Reloads them from storage into the working cache.
EFI_STATUS DiscardForm(UINT32 PageIndex);
// Set while a discard request is carried out: a driver callback's value is then not written into the cache.
extern BOOLEAN gFormDiscardRequested;
// Empties the list of pages an apply or discard has visited.
void ClearVisitedPages();
