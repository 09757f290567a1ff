// The formset merge and the run-time package changes, as the forms layer's value code calls them. Declared for
// that code; the formset merge module defines them.
#pragma once

#include "uefi/base.h"

// Rebuilds the setup data from the static blob and every formset in the HII database.
EFI_STATUS MergeHiiFormSets();
// Takes in the formsets a driver added or removed; EFI_UNSUPPORTED before the first merge.
EFI_STATUS FlushDynamicPageChanges();
