// Stand-ins of the modules next to the forms model, for its tests.
#include "tests/unit/forms/forms_doubles.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/language_list_calls.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/engine_globals.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_state_calls.h"
#include "engine/core/screen/post_screen.h"
#include "engine/forms/cache/cache_calls.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/conditions/condition_calls.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/storage.h"
#include "frontend.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace forms_test {

// Keeps three variable caches (working, standard defaults, manufacturing defaults) that share one
// entry count, and serves the forms model's calls from them, from the fake UEFI's variables and
// from gWorld. BuildVariableCache sets the count and loads the working cache from storage; later
// reads, writes and resizes check their indexes against that count. What a test wants to steer or
// inspect, such as routed stores, callback state and recorded calls, sits in gWorld. ResetWorld
// puts the caches, gWorld and the engine globals back to their starting state, so one test's data
// does not reach the next.
FormsWorld gWorld;
VARIABLE_CACHE_ENTRY *gStdDefaultsCacheDouble;
VARIABLE_CACHE_ENTRY *gMfgDefaultsCacheDouble;
UINT32 gCacheCount;

namespace {

// Finds the buffers by gCacheCount, so it has to run before that count changes; otherwise the
// buffers of the entries above a smaller count would leak. A cache that was not built is left
// alone.
void FreeCache(VARIABLE_CACHE_ENTRY **cache) {
  if (*cache == nullptr) return;
  for (UINT32 at = 0; at < gCacheCount; ++at) FreePoolAndNull(&(*cache)[at].Buffer);
  FreePoolAndNull(cache);
}

// A cache that was not built counts as success, so a resize before BuildVariableCache allocates
// nothing.
bool ResizeCache(VARIABLE_CACHE_ENTRY **cache, UINT32 count) {
  if (*cache == nullptr) return true;
  // Shrinking from 5 entries to 3 frees the buffers of entries 3 and 4 here, as their pointers are
  // lost with the cut-off part of the array. When the cache grows, the loop does not run.
  for (UINT32 at = count; at < gCacheCount; ++at) FreePoolAndNull(&(*cache)[at].Buffer);
  // The array has one spare entry past the count, as in BuildVariableCache. The old size leaves
  // the spare out, so it is not carried over as if it were a real entry.
  auto *grown = static_cast<VARIABLE_CACHE_ENTRY *>(ReallocateZeroPool(
      *cache, gCacheCount * sizeof(VARIABLE_CACHE_ENTRY), (count + 1) * sizeof(VARIABLE_CACHE_ENTRY)));
  if (grown == nullptr) return false;
  *cache = grown;
  return true;
}

// The bounds check shared by the cache functions: with a count of 3, indexes 0 to 2 are valid and
// the spare entry at 3 is not handed out.
VARIABLE_CACHE_ENTRY *Entry(VARIABLE_CACHE_ENTRY *cache, UINT32 index) {
  if (cache == nullptr || index >= gCacheCount) return nullptr;
  return &cache[index];
}

// Gives the target its own buffer, so that two caches do not free the same one. The target must
// not own a buffer yet, because its pointer is overwritten without being freed.
bool CopyEntry(VARIABLE_CACHE_ENTRY *to, const VARIABLE_CACHE_ENTRY &from) {
  to->Buffer = nullptr;
  to->Size = from.Size;
  if (from.Size == 0) return true;
  to->Buffer = static_cast<UINT8 *>(EfiLibAllocateZeroPool(from.Size));
  if (to->Buffer == nullptr) return false;
  std::memcpy(to->Buffer, from.Buffer, from.Size);
  return true;
}

// Replaces the entry's buffer with a fresh read from storage, which the entry then owns. The old
// buffer is freed first because the assignment drops its pointer. An index out of range, or a
// missing cache, is ignored.
void LoadEntry(UINT32 index) {
  VARIABLE_CACHE_ENTRY *entry = Entry(gVariableCache, index);
  if (entry == nullptr) return;
  FreePoolAndNull(&entry->Buffer);
  entry->Buffer = static_cast<UINT8 *>(GetVariableFromStorage(index, &entry->Size));
  // With size 0 the range check in CopyCacheBytes refuses a read or write of one byte or more, so
  // the null buffer is not touched.
  if (entry->Buffer == nullptr) entry->Size = 0;
}

// The extra character in the zeroed allocation is the terminator: u"abc" takes 8 bytes, of which 6
// are copied. The caller owns the result, which is null when the allocation fails.
CHAR16 *PoolText(const std::u16string &text) {
  auto *copy = static_cast<CHAR16 *>(EfiLibAllocateZeroPool((text.size() + 1) * sizeof(CHAR16)));
  if (copy != nullptr) std::memcpy(copy, text.data(), text.size() * sizeof(CHAR16));
  return copy;
}

LANGUAGE_INFO gLanguages[2] = {
    {const_cast<CHAR8 *>("en-US"), const_cast<CHAR16 *>(u"en-US"), const_cast<CHAR16 *>(u"English"), 0},
    {const_cast<CHAR8 *>("fr-FR"), const_cast<CHAR16 *>(u"fr-FR"), const_cast<CHAR16 *>(u"Francais"), 0},
};

}  // namespace

UINT32 CacheEntryCount() {
  return gCacheCount;
}

void ResetWorld() {
  FreeCache(&gVariableCache);
  FreeCache(&gStdDefaultsCacheDouble);
  FreeCache(&gMfgDefaultsCacheDouble);
  // Cleared after the three frees, which use the count to find the entries' buffers.
  gCacheCount = 0;
  // Also drops the functions a test installed, which may capture its locals, and the page nodes
  // that FindAdvancedPageNode handed out.
  gWorld = FormsWorld();
  gCurrentPageIndex = 0;
  gDefaultParentPage = 0;
  FreePoolAndNull(&gHiddenPageNodes);
  gHiddenPageNodeCount = 0;
  gInSetup = FALSE;
  gResetRequired = FALSE;
  gResetLeftToCaller = FALSE;
  gPostScreenActive = TRUE;
  gPostGraphicsStarted = TRUE;
}

}  // namespace forms_test

using forms_test::gWorld;

// --- Variable caches ---------------------------------------------------------------------------
VARIABLE_CACHE_ENTRY *gVariableCache;

// The old caches are freed before the count is replaced, since FreeCache goes by the old one.
// Cache has to point to gVariableCache, because LoadEntry fills that global and not the array
// behind the parameter.
EFI_STATUS BuildVariableCache(VARIABLE_CACHE_ENTRY **Cache, VARIABLE_CACHE_ENTRY *) {
  forms_test::FreeCache(&gVariableCache);
  forms_test::FreeCache(&forms_test::gStdDefaultsCacheDouble);
  forms_test::FreeCache(&forms_test::gMfgDefaultsCacheDouble);
  forms_test::gCacheCount = GetVariableCount();
  // Without variables the caches stay null and the count 0, so a later ResizeVariableCaches
  // succeeds without doing anything.
  if (forms_test::gCacheCount == 0) return EFI_NOT_READY;
  const UINTN bytes = (forms_test::gCacheCount + 1) * sizeof(VARIABLE_CACHE_ENTRY);
  *Cache = static_cast<VARIABLE_CACHE_ENTRY *>(EfiLibAllocateZeroPool(bytes));
  forms_test::gStdDefaultsCacheDouble = static_cast<VARIABLE_CACHE_ENTRY *>(EfiLibAllocateZeroPool(bytes));
  forms_test::gMfgDefaultsCacheDouble = static_cast<VARIABLE_CACHE_ENTRY *>(EfiLibAllocateZeroPool(bytes));
  // Loads the working cache alone. Entries in the two default caches keep size 0, so reading a
  // default for them fails until LoadNewCacheEntries fills them.
  for (UINT32 at = 0; at < forms_test::gCacheCount; ++at) forms_test::LoadEntry(at);
  return EFI_SUCCESS;
}

void FreeNvramSnapshot() {}

EFI_STATUS CopyCacheBytes(UINTN Mode, VARIABLE_CACHE_ENTRY *Cache, UINT32 VarIndex, UINT32 Offset, UINTN Width,
                          VOID *Buffer) {
  VARIABLE_CACHE_ENTRY *entry = forms_test::Entry(Cache, VarIndex);
  if (entry == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  // Clears the output before the range check, so a refused read leaves zeros and not the caller's
  // old bytes.
  if (Mode == 0) std::memset(Buffer, 0, Width);
  // The first test keeps the subtraction from wrapping. For an entry of 4 bytes, offset 6 fails
  // there, while offset 3 with width 2 fails the second test because 2 is more than the 1 byte
  // left.
  if (Offset > entry->Size || Width > entry->Size - Offset) return EFI_INVALID_PARAMETER;
  if (Mode == 0) {
    std::memcpy(Buffer, entry->Buffer + Offset, Width);
  } else {
    std::memcpy(entry->Buffer + Offset, Buffer, Width);
  }
  return EFI_SUCCESS;
}

EFI_STATUS GetCachedValue(UINT32 VarIndex, UINT32 Offset, UINTN Width, VOID *Buffer, BOOLEAN UseDefaults) {
  return CopyCacheBytes(0, UseDefaults ? forms_test::gStdDefaultsCacheDouble : gVariableCache, VarIndex, Offset, Width,
                        Buffer);
}

EFI_STATUS SetCachedValue(UINT32 VarIndex, UINT32 Offset, UINTN Width, VOID *Buffer) {
  const auto *bytes = static_cast<const UINT8 *>(Buffer);
  // Recorded before the copy, so CacheWrites also holds writes that the range check then refuses.
  // Buffer must hold Width readable bytes.
  gWorld.CacheWrites.push_back({VarIndex, std::vector<UINT8>(bytes, bytes + Width)});
  return CopyCacheBytes(1, gVariableCache, VarIndex, Offset, Width, Buffer);
}

VOID *CopyCachedVariable(UINT32 VarIndex, UINTN *Size) {
  VARIABLE_CACHE_ENTRY *entry = forms_test::Entry(gVariableCache, VarIndex);
  if (entry == nullptr || entry->Buffer == nullptr || Size == nullptr) return nullptr;
  // Size is both input and output: 0 asks for the whole variable and a larger value is cut to it.
  // For a 16-byte entry, 0 or 20 gives 16 and 4 gives 4.
  const UINTN size = *Size != 0 && *Size < entry->Size ? *Size : entry->Size;
  VOID *copy = EfiLibAllocateZeroPool(size);
  if (copy != nullptr) std::memcpy(copy, entry->Buffer, size);
  *Size = size;
  return copy;
}

EFI_STATUS RefreshCacheEntry(UINT32 VarIndex) {
  gWorld.RefreshedEntries.push_back(VarIndex);
  forms_test::LoadEntry(VarIndex);
  return EFI_SUCCESS;
}

EFI_STATUS ApplyPageDefaults(PAGE_INFO *, UINT32 FirstNewVariable) {
  gWorld.PageDefaults.push_back(FirstNewVariable);
  return EFI_SUCCESS;
}

EFI_STATUS ResizeVariableCaches(UINT32 VariableCount) {
  if (!forms_test::ResizeCache(&gVariableCache, VariableCount) ||
      !forms_test::ResizeCache(&forms_test::gStdDefaultsCacheDouble, VariableCount) ||
      !forms_test::ResizeCache(&forms_test::gMfgDefaultsCacheDouble, VariableCount)) {
    return EFI_OUT_OF_RESOURCES;
  }
  // The shared count changes after all three arrays have been resized, because ResizeCache needs
  // the old count for the old size and for the buffers to free.
  if (gVariableCache != nullptr) forms_test::gCacheCount = VariableCount;
  return EFI_SUCCESS;
}

// Runs after ResizeVariableCaches has raised the count; otherwise the loop finds no new entries.
// The current value of a new variable also becomes its standard and manufacturing default, in
// separate copies.
EFI_STATUS LoadNewCacheEntries(UINT32 FirstNewVariable) {
  for (UINT32 at = FirstNewVariable; at < forms_test::gCacheCount; ++at) {
    forms_test::LoadEntry(at);
    if (forms_test::gStdDefaultsCacheDouble != nullptr) {
      forms_test::CopyEntry(&forms_test::gStdDefaultsCacheDouble[at], gVariableCache[at]);
      forms_test::CopyEntry(&forms_test::gMfgDefaultsCacheDouble[at], gVariableCache[at]);
    }
  }
  return EFI_SUCCESS;
}

// --- Storage -------------------------------------------------------------------------------------
VOID *GetVariableFromStorage(UINT32 VarIndex, UINTN *Size) {
  *Size = 0;
  VARIABLE_INFO *record = GetVariableInfo(VarIndex);
  if (record == nullptr) return nullptr;
  if (IsPlainVariableStore(VarIndex, *record)) {
    // A record without attributes gets the default ones, which stay if the variable does not
    // exist; a successful read replaces them with the variable's own.
    if (record->Attributes == 0) record->Attributes = kDefaultVariableAttributes;
    CHAR16 name[kVariableNameChars];
    // Records are packed, so the name and GUID are copied into aligned locals before pointers to
    // them are passed on.
    std::memcpy(name, record->Name, sizeof(name));
    EFI_GUID guid = record->VendorGuid;
    UINT32 attributes = 0;
    VOID *value = GetVariableAlloc(name, &guid, &attributes, Size);
    if (value != nullptr) record->Attributes = attributes;
    return value;
  }
  CHAR16 name[kVariableNameChars];
  std::memcpy(name, record->Name, sizeof(name));
  // Routed stores are found by name alone, so two records with the same name and different GUIDs
  // share their bytes.
  auto found = gWorld.RoutedStores.find(std::u16string(name));
  if (found == gWorld.RoutedStores.end()) return nullptr;
  // The extra byte makes an empty store return a pointer with size 0, which sets it apart from a
  // store that is not there.
  VOID *copy = EfiLibAllocateZeroPool(found->second.size() + 1);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, found->second.data(), found->second.size());
  *Size = found->second.size();
  return copy;
}

EFI_STATUS RouteVariableConfig(VARIABLE_INFO *Record, VOID *Value, UINTN Size) {
  CHAR16 name[kVariableNameChars];
  std::memcpy(name, Record->Name, sizeof(name));
  const auto *bytes = static_cast<const UINT8 *>(Value);
  gWorld.RoutedWrites.push_back({std::u16string(name), std::vector<UINT8>(bytes, bytes + Size)});
  // The write is recorded whatever the outcome, but the store changes only when RouteStatus is no
  // error, so a test can refuse a write and still see that it was tried.
  if (!EFI_ERROR(gWorld.RouteStatus)) gWorld.RoutedStores[std::u16string(name)].assign(bytes, bytes + Size);
  return gWorld.RouteStatus;
}

EFI_STATUS GetConfigHeader(VARIABLE_INFO *Record, CHAR16 **Header, UINTN *Length) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  std::u16string text = u"GUID=";
  const auto *guid = reinterpret_cast<const UINT8 *>(&Record->VendorGuid);
  // Goes through the GUID in memory order, high digit first, so a Data1 of 0xC3D4E5F6 begins with
  // f6e5d4c3 on a little-endian machine.
  for (int i = 0; i < 16; ++i) {
    text += kDigits[guid[i] >> 4];
    text += kDigits[guid[i] & 0xF];
  }
  text += u"&NAME=";
  for (UINTN i = 0; i < kVariableNameChars && Record->Name[i] != 0; ++i) {
    // Each character of the name becomes four digits, highest first: 'S' (0x53) is written as
    // 0053.
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(Record->Name[i] >> shift) & 0xF];
  }
  text += u"&PATH=00";
  *Header = forms_test::PoolText(text);
  *Length = text.size();
  return *Header != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

// --- Callbacks, conditions and refresh events -----------------------------------------------------
BOOLEAN IsDriverCallbackInProgress() {
  return gWorld.InCallback;
}

BOOLEAN GetCallbackContext(EFI_HII_HANDLE *HiiHandle, UINT32 *VarIndex) {
  // Without a context the two outputs are left as the caller had them.
  if (!gWorld.HaveContext) return FALSE;
  *HiiHandle = gWorld.CallbackHandle;
  *VarIndex = gWorld.CallbackVariable;
  return TRUE;
}

EFI_STATUS RegisterRefreshEvent(CONTROL_INFO *Control) {
  gWorld.RegisteredRefresh.push_back(Control->QuestionId);
  return EFI_SUCCESS;
}

void CloseRefreshEvent(const CONTROL_INFO *Control) {
  gWorld.ClosedRefresh.push_back(Control->QuestionId);
}

UINTN EvaluateOptionCondition(CONTROL_INFO *Control, UINT8 *SuppressIf, UINT8 *Option) {
  return gWorld.OptionCondition ? gWorld.OptionCondition(Control, SuppressIf, Option) : 0;
}

// --- Engine core -----------------------------------------------------------------------------------
BOOLEAN gPostScreenActive = TRUE;
BOOLEAN gPostGraphicsStarted = TRUE;
BOOLEAN gInSetup;
BOOLEAN gResetRequired;
BOOLEAN gResetLeftToCaller;
EFI_EVENT gPostKeyTimer;

CHAR16 *HiiGetString(EFI_HII_HANDLE Handle, UINT16 StringId, const CHAR16 *) {
  // Looks up the en-US text whatever language the caller asks for. The caller gets a pool copy, or
  // null when the string does not exist.
  const std::optional<std::u16string> text = fake_uefi::FakeUefi::Current().Hii().String(Handle, "en-US", StringId);
  return text.has_value() ? forms_test::PoolText(*text) : nullptr;
}

UINT16 HiiSetStringForLanguage(EFI_HII_HANDLE, UINT16 Token, const CHAR16 *, const CHAR16 *) {
  // The text is not kept. Each request for a new string gets the same token, so tests cannot tell
  // two new strings apart by it.
  return Token != 0 ? Token : 0x200;
}

UINTN GetStringDisplayWidth(const CHAR16 *String) {
  // A fixed width of 19 per character keeps layouts predictable: a three-character string is 57
  // wide.
  return StrLen(String) * 19;
}

void UpdateVersionStrings() {
  ++gWorld.VersionUpdates;
}

LANGUAGE_INFO *GetLanguageList(UINTN *Count) {
  *Count = 2;
  return forms_test::gLanguages;
}

BOOLEAN RefreshCurrentLegacyOption() {
  return gWorld.LegacyOptionPresent;
}

void InitPostScreen() {
  ++gWorld.PostScreenInits;
}

void InitPostGraphics() {
  gPostGraphicsStarted = TRUE;
}

BOOLEAN IsTextSetupApplicationActive() {
  return gWorld.TextApplication;
}

// --- Front-end ---------------------------------------------------------------------------------------
UINT32 gCurrentPageIndex;
UINT16 gDefaultParentPage;

EFI_STATUS EnterGraphicalSetup() {
  // The flag is set just while the test's EnterSetup function runs, so that function can observe
  // the state inside setup.
  gInSetup = TRUE;
  const EFI_STATUS status = gWorld.EnterSetup ? gWorld.EnterSetup() : EFI_SUCCESS;
  gInSetup = FALSE;
  return status;
}

void RebindPageItems(OFFSET_LIST *) {
  ++gWorld.Rebinds;
}

void RebindPopupQuestions() {}

void BuildAdvancedPageItems(UINT32 FirstPage, UINT32) {
  gWorld.BuiltPages.push_back(FirstPage);
}

void GoToAdvancedPage(UINT16 PageId) {
  gWorld.ShownPages.push_back(PageId);
}

// A page node as the item tree lays it out: its descriptor first; the descriptor's record (at 16)
// is the page.
ITEM_NODE *FindAdvancedPageNode(UINT16 PageId) {
  PAGE_INFO *page = nullptr;
  if (EFI_ERROR(GetPageInfo(PageId, &page))) return nullptr;
  // The node belongs to gWorld and lives until ResetWorld. A std::map does not move its values, so
  // adding nodes for other pages leaves this pointer valid.
  std::vector<UINT8> &node = gWorld.PageNodes[PageId];
  node.assign(64, 0);
  // The 64 bytes hold both objects: the node at 0, whose first field points to the descriptor at
  // 32, whose record pointer at 48 leads to the page.
  VOID *descriptor = node.data() + 32;
  VOID *record = page;
  std::memcpy(node.data(), &descriptor, sizeof(descriptor));
  std::memcpy(node.data() + 32 + 16, &record, sizeof(record));
  return reinterpret_cast<ITEM_NODE *>(node.data());
}
