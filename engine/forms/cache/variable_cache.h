// The variable caches: every engine variable held whole in memory, one entry per record of the variable list.
// Questions read and write only the working cache; storage is touched when a cache is built or refreshed and when
// setup saves. Beside the working cache live the standard and manufacturing defaults, the copy taken when the
// graphical setup starts and the snapshot of storage. The cached boot, driver and legacy orders hold markers for
// disabled positions; the language question sees a position in the language list.
#pragma once

#include "engine/core/nvar/nvar.h"
#include "engine/forms/cache/cache_calls.h"
#include "setup_data.h"
#include "uefi/base.h"

// --- Caches --------------------------------------------------------------------------------------------------
// A cache is an array of entries indexed by engine variable. Every cache knows its own entry count, kept in front
// of the array: a cache made for fewer variables than the list now holds reads the missing ones as empty.
VARIABLE_CACHE_ENTRY *AllocateVariableCache(UINT32 Count);
UINT32 VariableCacheCount(const VARIABLE_CACHE_ENTRY *Cache);  // 0 for NULL
// The entry of VarIndex, NULL beyond the cache.
VARIABLE_CACHE_ENTRY *VariableCacheEntry(VARIABLE_CACHE_ENTRY *Cache, UINT32 VarIndex);
// A cache of Count entries holding the old entries' buffers; the old array is freed. NULL (and the old cache
// kept) when the allocation fails.
VARIABLE_CACHE_ENTRY *GrowVariableCache(VARIABLE_CACHE_ENTRY *Cache, UINT32 Count);
// A cache with a copy of every buffer of Source; NULL when any allocation fails (nothing is kept then).
VARIABLE_CACHE_ENTRY *CopyVariableCache(const VARIABLE_CACHE_ENTRY *Source);
// Frees every buffer and the array, and sets *Cache to NULL.
void FreeVariableCache(VARIABLE_CACHE_ENTRY **Cache);
// Frees one entry's buffer.
void ClearCacheEntry(VARIABLE_CACHE_ENTRY *Entry);

extern VARIABLE_CACHE_ENTRY *gVariableCache;     // the working cache
extern VARIABLE_CACHE_ENTRY *gStdDefaultsCache;  // standard (optimized) defaults
extern VARIABLE_CACHE_ENTRY *gMfgDefaultsCache;  // manufacturing (fail-safe) defaults
extern VARIABLE_CACHE_ENTRY *gSetupEntryCache;   // the working cache as the graphical setup found it
extern VARIABLE_CACHE_ENTRY *gNvramSnapshot;     // every variable as last read from storage

// The language (engine variable 1) as stored when the default caches were built.
extern UINT8 *gSavedLanguage;
extern UINTN gSavedLanguageSize;

// The default-store images.
inline constexpr EFI_GUID gDefaultsImageGuid = EfiGuid("4599D26F-1A11-49B8-B91F-858745CFF824");
inline constexpr const CHAR16 kStdDefaultsName[] = u"StdDefaults";
inline constexpr const CHAR16 kMfgDefaultsName[] = u"MfgDefaults";
// The default boot, driver and legacy orders.
inline constexpr EFI_GUID gDefaultBootOrderGuid = EfiGuid("45CF35F6-0D6E-4D04-856A-0370A5B16F53");
inline constexpr EFI_GUID gDefaultDriverOrderGuid = EfiGuid("DE788BED-B6E2-4290-BDC8-2ABB65D62178");
inline constexpr EFI_GUID gDefaultLegacyDevOrderGuid = EfiGuid("3C4EAD08-45AE-4315-8D15-A60EAA8CAF69");

// The setup-password variable: two 40-byte records, then one byte. Loading defaults never changes the records.
inline constexpr UINTN kPasswordVariableSize = 81;
inline constexpr UINTN kPasswordRecordsSize = 80;

// --- Building ----------------------------------------------------------------------------------------------
// (Re)builds the working cache from a snapshot of storage; *Cache is always &gVariableCache. A variable storage
// lacks takes Fallback's entry when Fallback is given. EFI_NOT_READY without a variable list or with an empty one.
EFI_STATUS BuildVariableCache(VARIABLE_CACHE_ENTRY **Cache, VARIABLE_CACHE_ENTRY *Fallback);
// Reads the snapshot when it must and hands out a copy of it in *Copy.
EFI_STATUS ReadNvramSnapshot(VARIABLE_CACHE_ENTRY **Copy);
void FreeNvramSnapshot();
// Builds the two default caches and takes the saved language.
EFI_STATUS LoadDefaultCaches();
EFI_STATUS BuildDefaultCaches();
// Applies the image's value of variable VarIndex to a default-cache entry.
void ApplyDefaultsImageEntry(UINT32 VarIndex, NVAR_STORE *Store, VARIABLE_CACHE_ENTRY *Entry);
// The default legacy order with its groups in the order of the present "LegacyDevOrder"; a new buffer of Size
// bytes, or NULL.
VOID *AlignDefaultLegacyDevOrder(VOID *Default, UINTN Size);
BOOLEAN IsUsbDeviceHandle(EFI_HANDLE Handle);
// The defaults of a page of a formset added while setup runs; variables from FirstNewVariable on also take the
// standard default in the working cache.
EFI_STATUS ApplyPageDefaults(PAGE_INFO *Page, UINT32 FirstNewVariable);
// The merge, the open callbacks, the default caches and the working cache before setup opens.
EFI_STATUS PrepareSetupVariables();

// --- Access ------------------------------------------------------------------------------------------------
inline constexpr UINTN kCacheRead = 0;
inline constexpr UINTN kCacheWrite = 1;
// Mode kCacheRead reads Width bytes at Offset of the entry into Buffer (zero-filled past the entry's end), mode
// kCacheWrite writes them, growing the entry.
EFI_STATUS CopyCacheBytes(UINTN Mode, VARIABLE_CACHE_ENTRY *Cache, UINT32 VarIndex, UINT32 Offset, UINTN Width,
                          VOID *Buffer);
// The read path of every question value: the working cache, or the standard defaults (UseDefaults, or no working
// cache). For the language the code becomes a position in the language list.
EFI_STATUS GetCachedValue(UINT32 VarIndex, UINT32 Offset, UINTN Width, VOID *Buffer, BOOLEAN UseDefaults = FALSE);
// The write path: converts the language and order values, writes the working cache, writes the language through
// to storage at once, runs HOOK_VARIABLE_CHANGED and marks setup modified. A question without storage (Offset
// kNoStorageOffset) is refused with EFI_UNSUPPORTED and changes nothing.
EFI_STATUS SetCachedValue(UINT32 VarIndex, UINT32 Offset, UINTN Width, VOID *Buffer);
// The same without the write-through, the hook and the modified mark.
EFI_STATUS SetCachedValueQuiet(UINT32 VarIndex, UINT32 Offset, UINTN Width, VOID *Buffer);
// A copy of the working-cache entry; *Size in: the most bytes wanted (0 = all), out: the bytes copied.
VOID *CopyCachedVariable(UINT32 VarIndex, UINTN *Size);
// CopyCachedVariable when that gives a buffer, else the variable from storage. Name, Guid and the fourth
// argument are accepted and not used.
VOID *GetVariableByIndex(UINT32 VarIndex, CHAR16 *Name, EFI_GUID *Guid, VOID *Reserved, UINTN *Size);
// Re-reads one variable from storage into the working cache; EFI_NOT_READY when there is no working cache and
// none can be built, EFI_NOT_FOUND when storage gives nothing (the entry is kept).
EFI_STATUS RefreshCacheEntry(UINT32 VarIndex);
// The working and both default caches take VariableCount entries (the variable list was committed with another
// count): entries below both counts are kept, new ones are empty, entries beyond the count are freed.
EFI_STATUS ResizeVariableCaches(UINT32 VariableCount);
// Each variable from FirstNewVariable on is read from storage into the working cache and copied into both
// default caches (an empty read stays empty).
EFI_STATUS LoadNewCacheEntries(UINT32 FirstNewVariable);
// While the setup-entry copy exists it covers every engine variable: variables that a formset brought
// later get their working-cache value of now as their entry value, so they compare equal until changed.
void ExtendSetupEntryCache();
// The entry takes the stored bytes when storage gives any.
void ReloadCacheEntry(VARIABLE_CACHE_ENTRY *Entry, UINT32 VarIndex);
// The order conversions of SetCachedValue: *Result is a new copy of the whole cached order.
EFI_STATUS ApplyBootOrderEdit(UINT16 *NewValue, UINT32 *Offset, UINTN *Size, VOID **Result);
EFI_STATUS ApplyDriverOrderEdit(UINT16 *NewValue, UINT32 *Offset, UINTN *Size, VOID **Result);

// Frees every cache, the snapshot and the saved language (driver unload, tests).
void ReleaseVariableCaches();
