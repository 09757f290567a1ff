// What the merge and the form browser call of the variable caches. Declarations only: the cache
// module defines them.
#pragma once

#ifndef VORN_NEIGHBOUR
#define VORN_NEIGHBOUR __attribute__((weak))
#endif

#include "setup_data.h"

// The working cache: one entry per engine variable; null when it has not been built.
VORN_NEIGHBOUR extern VARIABLE_CACHE_ENTRY *gVariableCache;

VORN_NEIGHBOUR EFI_STATUS BuildVariableCache(VARIABLE_CACHE_ENTRY **Cache, VARIABLE_CACHE_ENTRY *Fallback);
VORN_NEIGHBOUR void FreeNvramSnapshot();

// The common read and write paths of question values.
VORN_NEIGHBOUR EFI_STATUS GetCachedValue(UINT32 VarIndex, UINT32 Offset, UINTN Width, VOID *Buffer,
                                         BOOLEAN UseDefaults);
VORN_NEIGHBOUR EFI_STATUS SetCachedValue(UINT32 VarIndex, UINT32 Offset, UINTN Width, VOID *Buffer);
// Mode 0 reads Width bytes at Offset of the cache's entry into Buffer, mode 1 writes them; no hook
// runs and nothing is marked modified.
VORN_NEIGHBOUR EFI_STATUS CopyCacheBytes(UINTN Mode, VARIABLE_CACHE_ENTRY *Cache, UINT32 VarIndex, UINT32 Offset,
                                         UINTN Width, VOID *Buffer);
// A new pool copy of the working-cache entry; *Size in: most bytes wanted (0 all), out: bytes copied.
VORN_NEIGHBOUR VOID *CopyCachedVariable(UINT32 VarIndex, UINTN *Size);
// Re-reads one variable from storage into the working cache.
VORN_NEIGHBOUR EFI_STATUS RefreshCacheEntry(UINT32 VarIndex);
// Loads the defaults of a page's controls (a formset added while setup runs).
VORN_NEIGHBOUR EFI_STATUS ApplyPageDefaults(PAGE_INFO *Page, UINT32 FirstNewVariable);

// The working, standard-defaults and manufacturing-defaults caches take VariableCount entries:
// entries below both counts are kept, new ones are empty, entries beyond the count are freed.
// Runs whenever the variable list is committed with another count.
VORN_NEIGHBOUR EFI_STATUS ResizeVariableCaches(UINT32 VariableCount);
// Each variable from FirstNewVariable to the current count is read from storage into the working
// cache and copied into both default caches (an empty read stays empty).
VORN_NEIGHBOUR EFI_STATUS LoadNewCacheEntries(UINT32 FirstNewVariable);
// The setup-entry copy takes the variables it does not cover yet, with their working-cache values of now.
VORN_NEIGHBOUR void ExtendSetupEntryCache();
