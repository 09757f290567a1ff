// What the engine core calls of the forms layer (variable cache, storage, callbacks, the form
// browser), declared here until the forms layer's own headers take over (then this file goes).
// Weak: a build without the forms layer links, and each caller says what it does without it.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"
#include "uefi/form_browser.h"

#define VORN_NEIGHBOUR __attribute__((weak))

VORN_NEIGHBOUR extern VARIABLE_CACHE_ENTRY *gVariableCache;
VORN_NEIGHBOUR EFI_STATUS BuildVariableCache(VARIABLE_CACHE_ENTRY **cache, VARIABLE_CACHE_ENTRY *fallback);
// Frees a cache's entries and the cache, and sets it to NULL.
VORN_NEIGHBOUR void FreeVariableCache(VARIABLE_CACHE_ENTRY **cache);
VORN_NEIGHBOUR VOID *GetVariableByIndex(UINT32 varIndex, CHAR16 *name, EFI_GUID *guid, VOID *reserved, UINTN *size);
// Re-reads one variable from storage into the working cache.
VORN_NEIGHBOUR void RefreshCacheEntry(UINT32 varIndex);
VORN_NEIGHBOUR VOID *GetVariableFromStorage(UINT32 varIndex, UINTN *size);
VORN_NEIGHBOUR EFI_STATUS SetVariableToStorage(UINT32 varIndex, VOID *buffer, UINTN size);
VORN_NEIGHBOUR EFI_STATUS PrepareSetupVariables();
VORN_NEIGHBOUR EFI_STATUS LoadDefaults(VOID *defaultsCache, VOID *confirmationTemplate);
VORN_NEIGHBOUR EFI_STATUS InvokeAllControlCallbacks(EFI_BROWSER_ACTION action);
VORN_NEIGHBOUR EFI_STATUS FreeDynamicSetupData();
// Closes the questions' refresh events and frees their registrations.
VORN_NEIGHBOUR void ReleaseRefreshEvents();
VORN_NEIGHBOUR void UninstallOtherFormBrowsers();
VORN_NEIGHBOUR void AttachSetupData(SETUP_DATA *blob);
// The form browser 2 protocol the engine installs.
VORN_NEIGHBOUR extern EFI_FORM_BROWSER2_PROTOCOL gFormBrowser2Protocol;
// The forms package of a formset registered with the engine (its package header, then the
// opcodes) and its size; NULL when the handle is not in the list.
VORN_NEIGHBOUR const UINT8 *FindFormSetPackage(EFI_HII_HANDLE handle, UINTN *size);

// The setup-data lists (engine/forms/setup_data_lists.h), weak here so that a build without the
// forms layer links.
VORN_NEIGHBOUR UINT32 GetPageCount();
VORN_NEIGHBOUR UINT32 GetVariableCount();
VORN_NEIGHBOUR EFI_STATUS GetPageInfo(UINT32 pageIndex, PAGE_INFO **page);
VORN_NEIGHBOUR GUID_INFO *GetGuidInfo(UINT32 index);
