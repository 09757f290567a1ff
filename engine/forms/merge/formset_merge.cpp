// MergeHiiFormSets and the lookups of the item array.
#include "engine/forms/merge/formset_merge.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/base/pool.h"
#include "engine/forms/cache/cache_calls.h"
#include "engine/forms/conditions/condition_calls.h"
#include "engine/forms/ifr/hii_access.h"
#include "engine/forms/ifr/ifr_walk.h"
#include "engine/forms/ifr/setup_data_builder.h"
#include "engine/forms/merge/merge_state.h"
#include "engine/forms/setup_data_lists.h"
#include "frontend.h"
#include "runtime/memory.h"
#include "runtime/services.h"

// Merges the setup data fixed at build time with the forms packages the HII database holds now,
// giving one set of page, control, variable and GUID-info lists. MergeHiiFormSets drops an earlier
// merge, registers for package notifications and runs BuildMergedLists, which copies the packages
// into gFormSetItems, makes a root formset, appends the static records, binds or replaces the
// static pages, parses the formsets left over and commits the lists. The steps share gFormSetItems
// and gMerge, and their order matters because later steps refer to earlier records by index. The
// per-item index lives just for the merge, so FindFormSetItem walks the package itself afterwards.
// FreeDynamicSetupData undoes it all, also after a failed merge.
FORMSET_ITEM *gFormSetItems;
// During the merge this includes the root formset's slot, so count - 1 is the root's index and
// doubles as "not found". AppendFormSetItem adds items behind the root later, which is why
// gMerge.RootItem keeps the root's index separately.
UINTN gFormSetItemCount;
// Counts the formsets that the merge parsed successfully, not their pages: a formset that yields
// five pages adds 1.
UINT64 gDynamicPageCount;
MERGE_STATE gMerge;

namespace {

constexpr UINTN kPackageHeaderSize = sizeof(EFI_HII_PACKAGE_HEADER);
constexpr UINTN kPackageListHeaderSize = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
// Both FORM_SET and GUID opcodes hold their GUID right after the two-byte opcode header, so
// IsSpecialCheckboxScope reads with this offset too.
constexpr UINTN kFormSetGuidOffset = 2;
constexpr UINTN kFormSetTitleOffset = 18;
constexpr UINTN kFormSetHelpOffset = 20;
// The two-byte header and the 16-byte GUID come first, 2 + 16 = 18. The extension byte is followed
// at 19 by a 16-bit value that is not aligned, hence the reads through IfrU16.
constexpr UINTN kGuidExtensionOffset = 18;
constexpr UINTN kGuidClassValueOffset = 19;
constexpr UINT8 kGuidExtensionClass = 3;
constexpr UINT8 kGuidExtensionSubClass = 4;
constexpr UINTN kFormIdOffset = 2;
constexpr UINTN kEqIdQuestionOffset = 2;
// Header 2, question header 11 and form id 2 make 15 bytes. The formset below is header 2, GUID
// 16, title 2, help 2 and flags 1, which makes 23.
constexpr UINT8 kRootRefLength = 15;
constexpr UINT8 kRootFormSetLength = 23;
constexpr UINTN kSpecialRefSlots = 9;
constexpr UINT32 kDynamicPageCountAttributes = 0x2;  // boot-service access only

// The special pages of the main formset that get a root entry of their own.
struct SPECIAL_PAGE {
  UINT16 FormId;
  EFI_HII_HANDLE HiiHandle;  // null: any
};
// The handles here are all null, so an entry matches by form id alone once AddSpecialPageEntry has
// checked the page's formset GUID. A longer table also needs kSpecialRefSlots to keep up, since
// pages beyond the slots get no entry.
constexpr SPECIAL_PAGE kSpecialPages[] = {
    {0x2713, nullptr}, {0x2714, nullptr}, {0x2719, nullptr}, {0x271A, nullptr},
    {0x271D, nullptr}, {0x271F, nullptr}, {0x2721, nullptr}, {0x2722, nullptr},
};

// Per item while merging: its form ids (sorted) and which offsets of its package start an opcode,
// both read once, so matching static pages and controls against a live package stays linear.
struct ItemIndex {
  GrowBuffer FormIds;
  GrowBuffer Boundaries;  // one bit per byte of the package
  bool Built = false;
};
ItemIndex *gItemIndex;
UINTN gItemIndexCount;

const UINT8 *FirstOpcode(const FORMSET_ITEM &item) {
  return item.Package != nullptr ? item.Package + kPackageHeaderSize : nullptr;
}

bool ItemFormSetGuid(const FORMSET_ITEM &item, EFI_GUID *guid) {
  const UINT8 *formSet = FirstOpcode(item);
  return formSet != nullptr && IfrOpCode(formSet) == EFI_IFR_FORM_SET_OP && IfrField(formSet, kFormSetGuidOffset, guid);
}

// Builds an item's index at its first lookup and hands out the same one afterwards. Null means the
// item lies outside the index, as it does for every item once FreeItemIndex has run.
ItemIndex *IndexOf(UINTN itemIndex) {
  if (itemIndex >= gItemIndexCount) return nullptr;
  ItemIndex *index = &gItemIndex[itemIndex];
  if (index->Built) return index;
  // Set before the work, so an item without a package or with a failed allocation is not tried
  // again. The lookups test Data() for null and then report no match.
  index->Built = true;
  const FORMSET_ITEM &item = gFormSetItems[itemIndex];
  if (item.Package == nullptr) return index;
  const UINT32 length = FormsPackageLength(item.Package);
  // The extra byte covers a length that is not a multiple of 8: 45 bytes need bits 0 to 44, and 45
  // / 8 + 1 = 6 bytes hold 48.
  if (!index->Boundaries.Append(nullptr, length / 8 + 1)) return index;
  UINT8 *bits = index->Boundaries.Data();
  IfrWalkScope(FirstOpcode(item), [&](const UINT8 *at, UINTN) {
    const auto offset = static_cast<UINTN>(at - item.Package);
    // Offset 29 sets bit 5 (0x20) of byte 3, as 29 / 8 = 3 and 29 % 8 = 5. OpcodeAtOffset must
    // split an offset the same way.
    if (offset < length) bits[offset / 8] |= static_cast<UINT8>(1u << (offset % 8));
    if (IfrOpCode(at) == EFI_IFR_FORM_OP || IfrOpCode(at) == EFI_IFR_FORM_MAP_OP) {
      const UINT16 formId = IfrU16(at, kFormIdOffset);
      index->FormIds.Append(&formId, sizeof(formId));
    }
    return true;
  });
  auto *ids = reinterpret_cast<UINT16 *>(index->FormIds.Data());
  // ItemHoldsForm uses a binary search, which needs sorted ids. An id that occurs twice stays in
  // twice and does not change the answer.
  if (ids != nullptr) std::sort(ids, ids + index->FormIds.Size() / sizeof(UINT16));
  return index;
}

bool ItemHoldsForm(UINTN itemIndex, UINT16 formId) {
  ItemIndex *index = IndexOf(itemIndex);
  if (index == nullptr || index->FormIds.Data() == nullptr) return false;
  const auto *ids = reinterpret_cast<const UINT16 *>(index->FormIds.Data());
  const UINTN count = index->FormIds.Size() / sizeof(UINT16);
  return std::binary_search(ids, ids + count, formId);
}

// The opcode at a stored offset of an item's package, or null when no opcode starts there.
UINT8 *OpcodeAtOffset(UINTN itemIndex, UINT64 offset) {
  // A stored 0 stands for "no opcode". It cannot be a real position, because the package header
  // occupies the first bytes.
  if (offset == 0 || itemIndex >= gFormSetItemCount) return nullptr;
  const FORMSET_ITEM &item = gFormSetItems[itemIndex];
  ItemIndex *index = IndexOf(itemIndex);
  if (item.Package == nullptr || index == nullptr || index->Boundaries.Data() == nullptr) return nullptr;
  if (offset >= FormsPackageLength(item.Package)) return nullptr;
  // An offset inside the package can still fall into the middle of an opcode when the live package
  // differs from the built one. The bit is set just for the starts the walk visited, so such an
  // offset yields null rather than a pointer to operand bytes.
  if ((index->Boundaries.Data()[offset / 8] & (1u << (offset % 8))) == 0) return nullptr;
  return item.Package + offset;
}

void FreeItemIndex() {
  // The entries were constructed by placement new in pool memory, so their destructors have to be
  // called by hand to release the buffers before the pool block goes.
  for (UINTN at = 0; at < gItemIndexCount; ++at) gItemIndex[at].~ItemIndex();
  FreePoolAndNull(&gItemIndex);
  gItemIndexCount = 0;
}

// Sizes the index to the items present now, so it has to run after ListFormSetPackageLists. The
// count is set last, once every entry is constructed, because FreeItemIndex destroys that many.
bool AllocateItemIndex() {
  FreeItemIndex();
  gItemIndex = static_cast<ItemIndex *>(EfiLibAllocateZeroPool(gFormSetItemCount * sizeof(ItemIndex) + 1));
  if (gItemIndex == nullptr) return false;
  for (UINTN at = 0; at < gFormSetItemCount; ++at) new (&gItemIndex[at]) ItemIndex();
  gItemIndexCount = gFormSetItemCount;
  return true;
}

// --- Static records -------------------------------------------------------------------------

PAGE_INFO *StaticPage(UINT32 index) {
  // Page offsets count from the start of the blob, whereas control offsets count from
  // StaticControlData and variable offsets from the StaticVariables list. They must not be mixed.
  return reinterpret_cast<PAGE_INFO *>(reinterpret_cast<UINT8 *>(gSetupLists.Blob) +
                                       gSetupLists.StaticPages->Offset[index]);
}

const GUID_INFO *StaticGuidInfo(UINT32 index) {
  if (gSetupLists.StaticGuidInfo == nullptr || index >= gSetupLists.StaticGuidInfo->Count) return nullptr;
  return gSetupLists.StaticFirstGuidInfo + index;
}

CONTROL_INFO *StaticControl(UINT32 offset) {
  return reinterpret_cast<CONTROL_INFO *>(gSetupLists.StaticControlData + offset);
}

// Stops at the first failure and leaves the handles obtained so far in gMerge.NotifyHandles; the
// caller then has to run UnregisterNotifications to give them back.
bool RegisterNotifications(EFI_HII_DATABASE_PROTOCOL *database) {
  const EFI_HII_DATABASE_NOTIFY_TYPE types[] = {EFI_HII_DATABASE_NOTIFY_NEW_PACK, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK,
                                                EFI_HII_DATABASE_NOTIFY_ADD_PACK};
  for (UINTN at = 0; at < 3; ++at) {
    if (EFI_ERROR(database->RegisterPackageNotify(database, EFI_HII_PACKAGE_FORMS, nullptr, PackageListNotify,
                                                  types[at], &gMerge.NotifyHandles[at]))) {
      return false;
    }
  }
  return true;
}

// Null handles are skipped and every handle is cleared, so this works after a partial registration
// and may be called again without effect.
void UnregisterNotifications() {
  EFI_HII_DATABASE_PROTOCOL *database = LocateHiiDatabase();
  for (EFI_HANDLE &handle : gMerge.NotifyHandles) {
    if (handle != nullptr && database != nullptr) database->UnregisterPackageNotify(database, handle);
    handle = nullptr;
  }
}

// The package lists to merge: those of a SendForm request, else every one with forms. Each gets
// an item with its package copy; one more item is left for the root formset.
EFI_STATUS ListFormSetPackageLists(EFI_HII_DATABASE_PROTOCOL *database) {
  EFI_HII_HANDLE *handles = nullptr;
  UINTN count = 0;
  PoolPtr<EFI_HII_HANDLE> listed;
  if (gSendFormRequest.Active) {
    // The request's handle array is borrowed and not freed here. In the other branch the array
    // belongs to listed, which releases it on return.
    handles = gSendFormRequest.Handles;
    count = gSendFormRequest.HandleCount;
  } else {
    UINTN bytes = 0;
    // The first call passes a size of 0 to learn how many bytes are needed. If listing fails,
    // count stays 0 and the merge goes on with the static data and the root item alone.
    EFI_STATUS status = database->ListPackageLists(database, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &bytes, nullptr);
    if (status == EFI_BUFFER_TOO_SMALL) {
      listed = AllocateZeroed<EFI_HII_HANDLE>(bytes);
      if (!listed) return EFI_OUT_OF_RESOURCES;
      status = database->ListPackageLists(database, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &bytes, listed.get());
    }
    if (!EFI_ERROR(status)) {
      handles = listed.get();
      count = bytes / sizeof(EFI_HII_HANDLE);
    }
  }
  gFormSetItems = static_cast<FORMSET_ITEM *>(EfiLibAllocateZeroPool((count + 1) * sizeof(FORMSET_ITEM)));
  if (gFormSetItems == nullptr) return EFI_OUT_OF_RESOURCES;
  gFormSetItemCount = 0;
  for (UINTN at = 0; at < count; ++at) {
    // The slot is taken over only when a package was found; otherwise the next handle uses it
    // again. Handles A, B and C with no forms in B give item 0 for A, item 1 for C and item 2 for
    // the root.
    FORMSET_ITEM &item = gFormSetItems[gFormSetItemCount];
    UINTN size = 0;
    item.Package = GetFormsPackage(handles[at], &item, &size);
    if (item.Package == nullptr) continue;
    item.HiiHandle = handles[at];
    item.Size = size;
    ++gFormSetItemCount;
  }
  ++gFormSetItemCount;  // the root formset's
  return EFI_SUCCESS;
}

// The root formset: a FORM_SET with the root GUID, then one REF per top-level static page whose
// formset is live; the static root page's copied controls are pointed at them.
struct RootRefPatch {
  // Position of the REF counted from the start of the root package, in the form a static root
  // control holds it in QuestionOpcode before binding. The first REF lies at 4 + 23 = 27, the
  // second at 42.
  UINT64 StoredOffset;
  UINT8 *Ref;
  EFI_HII_HANDLE HiiHandle;
};

EFI_STATUS BuildRootFormSet(GrowBuffer *patches) {
  const UINT32 staticPages = gSetupLists.StaticPages->Count;
  // Room for a REF per static page, which is the most the loop below can write, since it starts at
  // page 1. For 10 pages this is 4 + 23 + 150 = 177 bytes, with the zeroed terminator on top.
  const UINTN size = kPackageHeaderSize + kRootFormSetLength + kRootRefLength * staticPages;
  gMerge.RootPackage = static_cast<UINT8 *>(EfiLibAllocateZeroPool(size + kIfrChainTerminatorSize));
  gMerge.SpecialRefs =
      static_cast<UINT8 *>(EfiLibAllocateZeroPool(kSpecialRefSlots * kRootRefLength + kIfrChainTerminatorSize));
  if (gMerge.RootPackage == nullptr || gMerge.SpecialRefs == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT8 *formSet = gMerge.RootPackage + kPackageHeaderSize;
  formSet[0] = EFI_IFR_FORM_SET_OP;
  formSet[1] = kRootFormSetLength;
  std::memcpy(formSet + kFormSetGuidOffset, &gSetupLists.Blob->RootFormSetGuid, sizeof(EFI_GUID));

  UINTN used = kPackageHeaderSize + kRootFormSetLength;
  for (UINT32 index = 1; index < staticPages; ++index) {
    const PAGE_INFO *page = StaticPage(index);
    if (page->ParentPage != 0) continue;
    // Counted before the live formset is looked up, so a top-level page whose formset is absent
    // still counts as a root entry although it gets no REF.
    ++gRootEntryCount;
    const GUID_INFO *info = StaticGuidInfo(page->GuidInfoIndex);
    if (info == nullptr) continue;
    const UINTN itemIndex = FindFormSetItem(info, info->Class, info->SubClass, page->FormId);
    if (itemIndex + 1 >= gFormSetItemCount) continue;  // the last item is the root's: no live formset
    const FORMSET_ITEM &item = gFormSetItems[itemIndex];
    UINT8 *ref = gMerge.RootPackage + used;
    ref[0] = EFI_IFR_REF_OP;
    ref[1] = kRootRefLength;
    // String tokens have a meaning only within their own package list. The patch therefore carries
    // the item's handle, which BindRootControl puts on the control that shows them.
    const UINT16 title = IfrU16(FirstOpcode(item), kFormSetTitleOffset);
    const UINT16 help = IfrU16(FirstOpcode(item), kFormSetHelpOffset);
    std::memcpy(ref + kIfrPromptOffset, &title, sizeof(title));
    std::memcpy(ref + kIfrHelpOffset, &help, sizeof(help));
    const RootRefPatch patch = {used, ref, item.HiiHandle};
    if (!patches->Append(&patch, sizeof(patch))) return EFI_OUT_OF_RESOURCES;
    used += kRootRefLength;
  }
  // The header goes in last because its length is known only after the REFs are written. It covers
  // the bytes used, not the reserved room or the terminator.
  EFI_HII_PACKAGE_HEADER header = {};
  header.Length = static_cast<UINT32>(used);
  header.Type = EFI_HII_PACKAGE_FORMS;
  std::memcpy(gMerge.RootPackage, &header, sizeof(header));
  gMerge.RootItem = gFormSetItemCount - 1;
  FORMSET_ITEM &root = gFormSetItems[gMerge.RootItem];
  root.Package = gMerge.RootPackage;
  // The root has no package list of its own and borrows the first item's handle, or null when
  // there is none. FindItemByHandle has to skip the root for this reason.
  root.HiiHandle = gFormSetItemCount > 1 ? gFormSetItems[0].HiiHandle : nullptr;
  root.State = kFormSetCovered;
  return EFI_SUCCESS;
}

// The static records stay valid by index: every static variable and GUID-info record comes first.
EFI_STATUS AppendStaticRecords() {
  for (UINT32 index = 0; index < gSetupLists.StaticVariables->Count; ++index) {
    const auto *record = reinterpret_cast<const VARIABLE_INFO *>(
        reinterpret_cast<UINT8 *>(gSetupLists.StaticVariables) + gSetupLists.StaticVariables->Offset[index]);
    if (EFI_ERROR(AppendVariable(record, nullptr))) return EFI_OUT_OF_RESOURCES;
  }
  for (UINT32 index = 0; index < gSetupLists.StaticGuidInfo->Count; ++index) {
    if (EFI_ERROR(AppendGuidInfo(StaticGuidInfo(index), nullptr))) return EFI_OUT_OF_RESOURCES;
  }
  const UINT32 pages = gSetupLists.StaticPages->Count;
  gMerge.StaticGuids = static_cast<EFI_GUID *>(EfiLibAllocateZeroPool((pages + 1) * sizeof(EFI_GUID)));
  if (gMerge.StaticGuids == nullptr) return EFI_OUT_OF_RESOURCES;
  // One entry per page, so the GUID of a formset with several pages occurs several times. A page
  // without a GUID-info record leaves its entry zeroed.
  for (UINT32 index = 0; index < pages; ++index) {
    const GUID_INFO *info = StaticGuidInfo(StaticPage(index)->GuidInfoIndex);
    if (info != nullptr) gMerge.StaticGuids[index] = info->FormSetGuid;
  }
  gMerge.StaticGuidCount = pages;
  SetStaticFormSetGuids(gMerge.StaticGuids, pages);
  return EFI_SUCCESS;
}

// A formset whose static pages are dropped is parsed as one the build did not know, so that its pages take the
// shape the build gave them (the build parses over static data without pages): its top forms other than the
// one its REFs lead from stay off the tab bar, as they do on the static pages.
void ForgetStaticFormSet(const EFI_GUID &guid) {
  UINTN kept = 0;
  for (UINTN at = 0; at < gMerge.StaticGuidCount; ++at) {
    // Compacts the array in place; kept is at most at, so no entry is overwritten before it is
    // read. Dropping A from A, B, A leaves B and a count of 1.
    if (!GuidBytesEqual(&gMerge.StaticGuids[at], &guid)) gMerge.StaticGuids[kept++] = gMerge.StaticGuids[at];
  }
  gMerge.StaticGuidCount = kept;
  SetStaticFormSetGuids(gMerge.StaticGuids, kept);
}

// Whether the live formset still is the one the build made the static pages from: every length
// recorded for its GUID-info records equals the live package's length.
bool LivePackageMatchesBuild(const FORMSET_ITEM &item) {
  EFI_GUID guid = {};
  if (!ItemFormSetGuid(item, &guid)) return false;
  const UINT32 liveLength = FormsPackageLength(item.Package);
  for (UINT32 record = 1; record < gSetupLists.StaticGuidInfo->Count; ++record) {
    const GUID_INFO *info = StaticGuidInfo(record);
    if (!GuidBytesEqual(&info->FormSetGuid, &guid) || info->Class != item.Class || info->SubClass != item.SubClass)
      continue;
    // Record 0 has no length entry, so record 3 is compared with FormSetLengths[2]. A matching
    // record without a recorded length counts as changed, which has the formset parsed from its
    // live package.
    if (record - 1 >= gSetupLists.FormSetLengthCount) return false;
    if (gSetupLists.FormSetLengths[record - 1].PackageLength != liveLength) return false;
  }
  return true;
}

// Tells the two checkbox types apart by looking for a GUID opcode with gSpecialCheckboxGuid inside
// the question's scope; the walk ends at the first one.
bool IsSpecialCheckboxScope(const UINT8 *question) {
  bool special = false;
  IfrWalkScope(question, [&](const UINT8 *at, UINTN) {
    EFI_GUID guid = {};
    if (IfrOpCode(at) == EFI_IFR_GUID_OP && IfrField(at, kFormSetGuidOffset, &guid) && guid == gSpecialCheckboxGuid) {
      special = true;
      return false;
    }
    return true;
  });
  return special;
}

// A static control bound to its live package: stored offsets become pointers (or null when no
// opcode of the package starts there).
void BindStaticControl(CONTROL_INFO *control, UINTN itemIndex) {
  const FORMSET_ITEM &item = gFormSetItems[itemIndex];
  control->HiiHandle = item.HiiHandle;
  // Until now the two pointer fields hold numbers, not addresses. Both are read here before either
  // is overwritten, since the condition depends on the question's offset.
  const auto questionOffset = reinterpret_cast<UINT64>(control->QuestionOpcode);
  const auto conditionOffset = static_cast<INT64>(reinterpret_cast<UINT64>(control->ConditionOpcode));
  UINT8 *question = OpcodeAtOffset(itemIndex, questionOffset);
  UINT8 *condition = nullptr;
  if (conditionOffset != 0) {
    // The condition is stored as a signed distance from the question: a question at 0x200 with a
    // distance of -0x20 has its condition at 0x1E0. When no question is found, the value counts
    // from the start of the package, and a result of 0 or less gives no condition.
    const INT64 base = question != nullptr ? static_cast<INT64>(questionOffset) : 0;
    const INT64 absolute = base + conditionOffset;
    if (absolute > 0) condition = OpcodeAtOffset(itemIndex, static_cast<UINT64>(absolute));
  }
  control->QuestionOpcode = question;
  control->ConditionOpcode = condition;
  if ((control->ControlType == kControlTypeCheckbox || control->ControlType == kControlTypeSpecialCheckbox) &&
      question != nullptr) {
    // The type is decided again from the live opcodes, whichever of the two checkbox types the
    // static record held.
    control->ControlType = IsSpecialCheckboxScope(question) ? kControlTypeSpecialCheckbox : kControlTypeCheckbox;
  }
  // VarIndex can be used unchanged because AppendStaticRecords put the static variables first.
  // Where several formsets share a variable, the first one bound gives it the handle and later
  // ones leave it.
  VARIABLE_INFO *variable = BuildVariable(control->VarIndex);
  if (variable != nullptr && variable->HiiHandle == nullptr) variable->HiiHandle = item.HiiHandle;
}

// A copy of a control of the static root page: its REF points at the root formset.
void BindRootControl(CONTROL_INFO *control, const GrowBuffer &patches) {
  control->Flags &= ~kControlFlagCreatable;
  // Remembers the stored offset before the field is cleared. A control that matches no patch keeps
  // null opcodes.
  const auto stored = reinterpret_cast<UINT64>(control->QuestionOpcode);
  control->QuestionOpcode = nullptr;
  control->ConditionOpcode = nullptr;
  const auto *patch = reinterpret_cast<const RootRefPatch *>(patches.Data());
  const UINTN count = patches.Size() / sizeof(RootRefPatch);
  for (UINTN at = 0; at < count; ++at) {
    // A control of type 0 takes the handle of each patch in turn and so ends with the last one's;
    // without patches it keeps its stored handle.
    if (control->ControlType == 0) control->HiiHandle = patch[at].HiiHandle;
    if (stored != 0 && patch[at].StoredOffset == stored) {
      control->QuestionOpcode = patch[at].Ref;
      control->HiiHandle = patch[at].HiiHandle;
    }
  }
}

// Whether the REF is the one of the dynamic-pages special control, whose page is the default
// parent of formsets added at run time: its condition tests a question stored in a variable of a
// special record of kind 14.
bool IsDynamicPagesRef(const CONTROL_INFO *control, const PAGE_INFO *page) {
  // Follows the opcode pointers, so the page's controls must already be bound to their package.
  // Calling it on stored offsets would read from addresses that are really numbers.
  const UINT8 *condition = control->ConditionOpcode;
  if (control->ControlType != kControlTypeRef || condition == nullptr) return false;
  if (IfrOpCode(condition) != EFI_IFR_SUPPRESS_IF_OP && IfrOpCode(condition) != EFI_IFR_GRAY_OUT_IF_OP) return false;
  const UINT8 *test = IfrNext(condition);
  // A NOT directly behind the condition is stepped over, so the plain and the negated form of the
  // test are both recognised.
  if (test != nullptr && IfrOpCode(test) == EFI_IFR_NOT_OP) test = IfrNext(test);
  if (test == nullptr || (IfrOpCode(test) != EFI_IFR_EQ_ID_VAL_OP && IfrOpCode(test) != EFI_IFR_EQ_ID_VAL_LIST_OP)) {
    return false;
  }
  const UINT16 questionId = IfrU16(test, kEqIdQuestionOffset);
  for (UINT32 at = 0; at < page->ControlCount; ++at) {
    const CONTROL_INFO *tested = BuildControl(page->ControlOffset[at]);
    // The tested question has to be on the same page and have a live opcode. The first such
    // control decides the result: if its variable matches no special record, the search ends with
    // false.
    if (tested == nullptr || tested->QuestionId != questionId || tested->QuestionOpcode == nullptr) continue;
    const VARIABLE_INFO *variable = BuildVariable(tested->VarIndex);
    if (variable == nullptr) return false;
    for (UINT32 special = 0; special < GetSpecialControlCount(); ++special) {
      const SPECIAL_CONTROL_INFO *record = GetSpecialControl(special);
      if (GuidBytesEqual(&record->Guid, &variable->VendorGuid) && record->SpecialKind == kSpecialKindDynamicPages)
        return true;
    }
    return false;
  }
  return false;
}

// A root entry of its own for a special page of the main formset.
EFI_STATUS AddSpecialPageEntry(const PAGE_INFO *page, UINT32 pageIndex) {
  // A page that does not qualify is no error, so it returns success and the merge goes on. The
  // same holds once the REF slots are used up.
  const GUID_INFO *info = BuildGuidInfo(page->GuidInfoIndex);
  if (info == nullptr || !GuidBytesEqual(&info->FormSetGuid, &gMainFormSetGuid) || !PageHasFormSet(page))
    return EFI_SUCCESS;
  bool special = false;
  for (const SPECIAL_PAGE &entry : kSpecialPages) {
    if (entry.FormId == page->FormId && (entry.HiiHandle == nullptr || entry.HiiHandle == page->HiiHandle)) {
      special = true;
    }
  }
  if (!special || gMerge.SpecialRefsUsed >= kSpecialRefSlots) return EFI_SUCCESS;
  // Takes the next 15-byte slot; the third entry starts at byte 30. The control keeps a pointer
  // into this buffer, so the buffer must live as long as the merged lists.
  UINT8 *ref = gMerge.SpecialRefs + gMerge.SpecialRefsUsed++ * kRootRefLength;
  ref[0] = EFI_IFR_REF_OP;
  ref[1] = kRootRefLength;
  const UINT16 title = page->TitleToken;
  std::memcpy(ref + kIfrPromptOffset, &title, sizeof(title));

  // The record at offset 0 is put on the root page ahead of the new entry, and once more when
  // gRootEntryCount equals kRootEntriesBeforeGap. The test needs the count before this entry is
  // added, so the increment comes at the end.
  if (EFI_ERROR(AppendControlToRootPage(0))) return EFI_OUT_OF_RESOURCES;
  if (gRootEntryCount == kRootEntriesBeforeGap && EFI_ERROR(AppendControlToRootPage(0))) return EFI_OUT_OF_RESOURCES;
  CONTROL_INFO entry = {};
  entry.HiiHandle = page->HiiHandle;
  entry.ControlType = kControlTypeRef;
  entry.DestPage = static_cast<UINT16>(pageIndex);
  entry.Flags = kControlFlagCreatable;
  entry.QuestionOpcode = ref;
  UINT32 offset = 0;
  if (EFI_ERROR(AppendControl(&entry, sizeof(entry), &offset)) || EFI_ERROR(AppendControlToRootPage(offset))) {
    return EFI_OUT_OF_RESOURCES;
  }
  ++gRootEntryCount;
  return EFI_SUCCESS;
}

// One static page: copied with its controls bound to the live formset, dropped when the formset
// changed since the build (and parsed instead), kept without a handle when it is gone.
EFI_STATUS MergeStaticPage(UINT32 pageIndex, const GrowBuffer &patches, UINT32 *parsedCount) {
  const PAGE_INFO *stored = StaticPage(pageIndex);
  const UINTN rootItem = gFormSetItemCount - 1;
  // The root's index stands for "no live formset" here, which is what FindFormSetItem returns when
  // nothing matches. The root page itself takes this value without a search.
  UINTN itemIndex = rootItem;
  if (pageIndex != kRootPageIndex) {
    const GUID_INFO *info = StaticGuidInfo(stored->GuidInfoIndex);
    itemIndex = info != nullptr ? FindFormSetItem(info, info->Class, info->SubClass, stored->FormId) : rootItem;
  }
  // A page record ends in an array with one offset per control, so its size depends on
  // ControlCount. The copy is needed because the handle and those offsets are rewritten while the
  // static page stays as it is for the next merge.
  GrowBuffer copy(PageRecordSize(stored->ControlCount));
  if (!copy.Append(stored, PageRecordSize(stored->ControlCount))) return EFI_OUT_OF_RESOURCES;
  auto *page = reinterpret_cast<PAGE_INFO *>(copy.Data());
  page->HiiHandle = nullptr;

  if (pageIndex != kRootPageIndex && itemIndex != rootItem) {
    FORMSET_ITEM &item = gFormSetItems[itemIndex];
    if (!LivePackageMatchesBuild(item)) {
      // A changed formset may own several static pages. Once it is marked covered, its further
      // pages are dropped without parsing it again.
      if (item.State != kFormSetCovered) {
        EFI_GUID guid = {};
        // The GUID has to leave the static list before ParseFormSet runs, or the parser would
        // still treat the formset as one known to the build.
        if (ItemFormSetGuid(item, &guid)) ForgetStaticFormSet(guid);
        const EFI_STATUS status = ParseFormSet(&gFormSetItems[itemIndex]);
        // Running out of memory ends the whole merge. With another error the formset is left
        // uncounted, and the static page is dropped all the same.
        if (status == EFI_OUT_OF_RESOURCES) return status;
        if (status == EFI_SUCCESS) {
          gFormSetItems[itemIndex].Counted = TRUE;
          ++*parsedCount;
        }
      }
      return EFI_SUCCESS;  // the static page is dropped
    }
    // Keeps the later loop in BuildMergedLists from parsing this formset a second time.
    item.State = kFormSetCovered;
    page->HiiHandle = item.HiiHandle;
  }

  if (stored->ControlCount == 0) {
    // Offset 0 names the first record of the control data: every empty page copies it.
    const CONTROL_INFO *first = StaticControl(0);
    UINT32 offset = 0;
    if (EFI_ERROR(AppendControl(first, ControlRecordSize(first), &offset))) return EFI_OUT_OF_RESOURCES;
  }
  GrowBuffer record(256);
  for (UINT32 at = 0; at < stored->ControlCount; ++at) {
    const CONTROL_INFO *source = StaticControl(stored->ControlOffset[at]);
    const UINTN size = ControlRecordSize(source);
    // One scratch buffer serves all controls of the page, so it is emptied for each; record sizes
    // differ from control to control.
    record.Clear();
    if (!record.Append(source, size)) return EFI_OUT_OF_RESOURCES;
    auto *control = reinterpret_cast<CONTROL_INFO *>(record.Data());
    if (pageIndex == kRootPageIndex) {
      BindRootControl(control, patches);
    } else if (PageHasFormSet(page)) {
      BindStaticControl(control, itemIndex);
    } else {
      control->QuestionOpcode = nullptr;  // stored offsets into a package that is not there
      control->ConditionOpcode = nullptr;
    }
    UINT32 offset = 0;
    if (EFI_ERROR(AppendControl(control, size, &offset))) return EFI_OUT_OF_RESOURCES;
    page->ControlOffset[at] = offset;
    CONTROL_INFO *appended = BuildControl(offset);
    // The hook is optional and may be null. It gets the appended record, not the scratch copy,
    // which the next turn overwrites.
    if (PageHasFormSet(page) && (appended->Flags & kControlFlagRefreshEvent) != 0 && RegisterRefreshEvent != nullptr) {
      RegisterRefreshEvent(appended);
    }
  }

  // The root page is set in its own place instead of being appended, and it gets no special entry.
  // It is merged first, so it exists when AddSpecialPageEntry extends it.
  if (pageIndex == kRootPageIndex) return SetRootPage(page, copy.Size());
  if (PageHasFormSet(page)) {
    for (UINT32 at = 0; at < page->ControlCount; ++at) {
      if (IsDynamicPagesRef(BuildControl(page->ControlOffset[at]), page)) {
        // Read before AppendPage, the page count is the index this page is about to receive: with
        // 12 pages present it becomes page 12.
        gDefaultParentPage = static_cast<UINT16>(BuildPageCount());
        break;
      }
    }
  }
  if (EFI_ERROR(AppendPage(page, copy.Size()))) return EFI_OUT_OF_RESOURCES;
  return AddSpecialPageEntry(page, pageIndex);
}

// Commits the page list last, since pages refer to the records of the other two. Each list
// replaced is freed at once, and previous is null again for the next call. After a failure the
// lists behind it are not committed, and MergeHiiFormSets frees the rest.
EFI_STATUS CommitLists() {
  VOID *previous = nullptr;
  EFI_STATUS status = CommitGuidInfoList(&previous);
  FreePoolAndNull(&previous);
  if (EFI_ERROR(status)) return status;
  status = CommitVariableList(&previous);
  FreePoolAndNull(&previous);
  if (EFI_ERROR(status)) return status;
  status = CommitPageList(&previous);
  FreePoolAndNull(&previous);
  return status;
}

// The page that lists the drivers' pages becomes the default parent, wherever its formset came
// from: a formset parsed here (the board's, when the build carries no static data) finds it only
// after the formsets parsed before it, whose top pages are hung under it now.
void HangDriverPagesUnderTheirList() {
  const UINT32 count = BuildPageCount();
  if (gDefaultParentPage == 0) {  // a static page may have named it already
    for (UINT32 index = 1; index < count && gDefaultParentPage == 0; ++index) {
      const PAGE_INFO *page = BuildPage(index);
      if (page == nullptr || !PageHasFormSet(page)) continue;
      for (UINT32 at = 0; at < page->ControlCount; ++at) {
        if (IsDynamicPagesRef(BuildControl(page->ControlOffset[at]), page)) {
          gDefaultParentPage = static_cast<UINT16>(index);
          break;
        }
      }
    }
  }
  if (gDefaultParentPage == 0) return;
  // Only pages flagged for the default parent that still hang at the top are moved; a parent found
  // earlier is kept. Index 0 is the root and is left out.
  for (UINT32 index = 1; index < count; ++index) {
    PAGE_INFO *page = BuildPage(index);
    if (page != nullptr && (page->Flags & kPageFlagDefaultParent) != 0 && page->ParentPage == 0) {
      page->ParentPage = gDefaultParentPage;
    }
  }
}

EFI_STATUS BuildMergedLists(EFI_HII_DATABASE_PROTOCOL *database) {
  EFI_STATUS status = ListFormSetPackageLists(database);
  if (EFI_ERROR(status)) return status;
  if (!AllocateItemIndex()) return EFI_OUT_OF_RESOURCES;
  GrowBuffer patches(16 * sizeof(RootRefPatch));
  status = BuildRootFormSet(&patches);
  if (EFI_ERROR(status)) return status;
  status = BeginSetupDataBuild();
  if (EFI_ERROR(status)) return status;
  status = AppendStaticRecords();
  if (EFI_ERROR(status)) return status;

  // Each merge finds the page that lists the drivers' pages anew: the page list is another one now.
  gDefaultParentPage = 0;
  UINT32 parsed = 0;
  // The pages go in by rising index, so the root page comes first.
  for (UINT32 index = 0; index < gSetupLists.StaticPages->Count; ++index) {
    status = MergeStaticPage(index, patches, &parsed);
    if (EFI_ERROR(status)) return status;
  }
  // Every live formset the static data did not cover is parsed now.
  for (UINTN index = 0; index + 1 < gFormSetItemCount; ++index) {
    FORMSET_ITEM &item = gFormSetItems[index];
    if (item.State == kFormSetCovered || item.Package == nullptr) continue;
    status = ParseFormSet(&item);
    if (status == EFI_OUT_OF_RESOURCES) return status;
    if (status == EFI_SUCCESS) {
      item.Counted = TRUE;
      ++parsed;
    }
  }
  // Has to run while the lists are still being built, because it changes the pages through
  // BuildPage before CommitLists hands them over.
  HangDriverPagesUnderTheirList();
  gDynamicPageCount = parsed;
  WriteDynamicPageCount();
  return CommitLists();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void WriteDynamicPageCount() {
  // The attributes lack the non-volatile bit, so the variable does not survive a reset and each
  // merge writes it anew. The result is not checked; a failed write does not stop the merge.
  if (gRT != nullptr) {
    gRT->SetVariable(kDynamicPageCountName, &gDynamicPageCountGuid, kDynamicPageCountAttributes,
                     sizeof(gDynamicPageCount), &gDynamicPageCount);
  }
  // Comes after the write so that the cache can pick up the new value. The hook is optional.
  if (RefreshCacheEntry != nullptr) RefreshCacheEntry(kVarDynamicPageCount);
}

FORMSET_ITEM *AppendFormSetItem() {
  // The array may move, so pointers and references to items taken before this call must not be
  // used after it. On failure the old array and count stay valid.
  auto *grown = static_cast<FORMSET_ITEM *>(ReallocateZeroPool(gFormSetItems, gFormSetItemCount * sizeof(FORMSET_ITEM),
                                                               (gFormSetItemCount + 1) * sizeof(FORMSET_ITEM)));
  if (grown == nullptr) return nullptr;
  gFormSetItems = grown;
  return &gFormSetItems[gFormSetItemCount++];
}

FORMSET_ITEM *FindItemByHandle(EFI_HII_HANDLE HiiHandle) {
  if (HiiHandle == nullptr) return nullptr;
  // The newest item of a handle value: a removed list's item stays behind when the value is reused.
  for (UINTN at = gFormSetItemCount; at > 0; --at) {
    const FORMSET_ITEM &item = gFormSetItems[at - 1];
    // The root shares the first item's handle, so without the index check a search could return
    // the root package instead of the driver's.
    if (item.HiiHandle == HiiHandle && at - 1 != gMerge.RootItem) {
      return &gFormSetItems[at - 1];
    }
  }
  return nullptr;
}

// Returns the item's own copy, which the caller must not free and which ends with
// FreeDynamicSetupData. Size receives the length of the forms package and is left untouched when
// nothing is found.
const UINT8 *FindFormSetPackage(EFI_HII_HANDLE HiiHandle, UINTN *Size) {
  const FORMSET_ITEM *item = FindItemByHandle(HiiHandle);
  if (item == nullptr || item->Package == nullptr) return nullptr;
  if (Size != nullptr) *Size = FormsPackageLength(item->Package);
  return item->Package;
}

BOOLEAN IsSetupDataMerged() {
  return gMerge.Merged;
}

EFI_STATUS MergeHiiFormSets() {
  if (gMerge.Merged || gFormSetItems != nullptr) FreeDynamicSetupData();
  // All bits set means "no root item". Zero would name the first item, and FreeDynamicSetupData
  // would then skip freeing that package.
  gMerge.RootItem = ~static_cast<UINTN>(0);
  if (gSetupLists.Blob == nullptr || gSetupLists.StaticPages == nullptr) return EFI_NOT_READY;
  EFI_HII_DATABASE_PROTOCOL *database = LocateHiiDatabase();
  if (database == nullptr) return EFI_NOT_FOUND;
  // Registering before the packages are listed means that a list added or removed during the merge
  // is already reported.
  if (!RegisterNotifications(database)) {
    UnregisterNotifications();
    return EFI_UNSUPPORTED;
  }
  const EFI_STATUS status = BuildMergedLists(database);
  // Runs ahead of the status check so that the index is released on success and failure alike.
  FreeItemIndex();
  if (EFI_ERROR(status)) {
    FreeDynamicSetupData();
    return status;
  }
  gMerge.Merged = TRUE;
  return status;
}

EFI_STATUS FreeDynamicSetupData() {
  for (UINTN at = 0; at < gFormSetItemCount; ++at) {
    // The root item's package is the same block as gMerge.RootPackage, which is freed further
    // down; freeing it here too would release it twice. RootItem must therefore keep its value
    // until this loop is done.
    if (at != gMerge.RootItem) FreePoolAndNull(&gFormSetItems[at].Package);
  }
  FreePoolAndNull(&gFormSetItems);
  gFormSetItemCount = 0;
  FreeRetiredFormSetPackages();
  FreePoolAndNull(&gMerge.RootPackage);
  FreePoolAndNull(&gMerge.SpecialRefs);
  FreePoolAndNull(&gMerge.StaticGuids);
  gMerge.StaticGuidCount = 0;
  SetStaticFormSetGuids(nullptr, 0);
  FreeItemIndex();
  // The bound controls point into the package copies released above, so the lists have to go in
  // the same call. No page or control pointer from the merge may be used afterwards.
  FreeSetupDataBuild();
  ClearPackageNotifications();
  UnregisterNotifications();
  gRootEntryCount = 0;
  gMerge.SpecialRefsUsed = 0;
  gMerge.Reselect = FALSE;
  gMerge.Merged = FALSE;
  gMerge.RootItem = ~static_cast<UINTN>(0);
  return EFI_SUCCESS;
}

// Returns a pool copy of the first forms package in the list, owned by the caller or by Item when
// one is given. On failure it returns null and leaves Item as it was. Size is that of the whole
// exported list, not of the package.
UINT8 *GetFormsPackage(EFI_HII_HANDLE HiiHandle, FORMSET_ITEM *Item, UINTN *Size) {
  if (Size != nullptr) *Size = 0;
  EFI_HII_DATABASE_PROTOCOL *database = LocateHiiDatabase();
  if (database == nullptr || HiiHandle == nullptr) return nullptr;
  UINTN size = 0;
  EFI_STATUS status = database->ExportPackageLists(database, HiiHandle, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL || size < kPackageListHeaderSize) return nullptr;
  PoolPtr<UINT8> list = AllocateZeroed<UINT8>(size);
  if (!list) return nullptr;
  status = database->ExportPackageLists(database, HiiHandle, &size,
                                        reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(list.get()));
  if (EFI_ERROR(status)) return nullptr;

  // The list is another driver's: every length in it is checked against what was exported.
  EFI_HII_PACKAGE_LIST_HEADER header;
  std::memcpy(&header, list.get(), sizeof(header));
  // Takes the smaller of the length the list claims and the bytes exported, so a header claiming
  // 500 in a 300-byte export ends the walk at 300.
  const UINTN end = header.PackageLength < size ? header.PackageLength : size;
  for (UINTN at = kPackageListHeaderSize; at + kPackageHeaderSize <= end;) {
    const UINT8 *package = list.get() + at;
    const UINT32 length = FormsPackageLength(package);
    const UINT8 type = FormsPackageType(package);
    // A length below 4 could keep the loop from advancing, and one above end - at would run past
    // the buffer: with end 100 and at 60, 40 passes and 41 does not. Reaching the end package
    // means the list has no forms.
    if (length < kPackageHeaderSize || length > end - at || type == EFI_HII_PACKAGE_END) return nullptr;
    if (type == EFI_HII_PACKAGE_FORMS) {
      const bool formSetFirst = length >= kPackageHeaderSize + kIfrHeaderSize &&
                                IfrOpCode(package + kPackageHeaderSize) == EFI_IFR_FORM_SET_OP;
      // The first forms package decides. If it does not start with a FORM_SET, later packages are
      // not tried.
      if (!formSetFirst) return nullptr;
      // The exported list is released on return, so the package has to be copied out.
      UINT8 *copy = CopyFormsPackage(package, length);
      if (copy == nullptr) return nullptr;
      if (Size != nullptr) *Size = size;
      if (Item != nullptr) {
        Item->Package = copy;
        Item->Size = size;
        GetFormSetClass(Item);
      }
      return copy;
    }
    at += length;
  }
  return nullptr;
}

void GetFormSetClass(FORMSET_ITEM *Item) {
  if (Item == nullptr) return;
  // Cleared first, so a formset without these extension opcodes has class 0 and subclass 0, and
  // FindFormSetItem matches it under those values.
  Item->Class = 0;
  Item->SubClass = 0;
  const UINT8 *formSet = FirstOpcode(*Item);
  if (formSet == nullptr || IfrOpCode(formSet) != EFI_IFR_FORM_SET_OP) return;
  IfrWalkScope(formSet, [&](const UINT8 *at, UINTN) {
    if (IfrOpCode(at) != EFI_IFR_GUID_OP) return true;
    const UINT8 extension = IfrU8(at, kGuidExtensionOffset);
    if (extension == kGuidExtensionClass) Item->Class = IfrU16(at, kGuidClassValueOffset);
    if (extension == kGuidExtensionSubClass) {
      Item->SubClass = IfrU16(at, kGuidClassValueOffset);
      // The walk ends at the subclass, so the class is taken from the opcodes in front of it.
      return false;
    }
    return true;
  });
}

// Finds the item whose formset GUID, class and subclass match and which holds the form. All four
// are compared because several packages can share a GUID. The last item is not searched; its index
// is the answer when nothing matches.
UINTN FindFormSetItem(const GUID_INFO *GuidInfo, UINT16 Class, UINT16 SubClass, UINT16 FormId) {
  // With just the root present, 0 is the root's own index and so still means "not found" to
  // callers that compare with count - 1.
  if (gFormSetItemCount <= 1) return 0;
  const UINTN last = gFormSetItemCount - 1;
  if (GuidInfo == nullptr) return last;
  for (UINTN at = 0; at < last; ++at) {
    const FORMSET_ITEM &item = gFormSetItems[at];
    EFI_GUID guid = {};
    if (item.Package == nullptr || FormsPackageLength(item.Package) <= kPackageHeaderSize) continue;
    if (!ItemFormSetGuid(item, &guid) || !GuidBytesEqual(&guid, &GuidInfo->FormSetGuid)) continue;
    if (item.Class != Class || item.SubClass != SubClass) continue;
    if (at < gItemIndexCount ? ItemHoldsForm(at, FormId) : false) return at;
    // Items outside the index, such as those looked up after the merge, are walked opcode by
    // opcode until the form id turns up.
    if (at >= gItemIndexCount) {
      bool holds = false;
      IfrWalkScope(FirstOpcode(item), [&](const UINT8 *op, UINTN) {
        if ((IfrOpCode(op) == EFI_IFR_FORM_OP || IfrOpCode(op) == EFI_IFR_FORM_MAP_OP) &&
            IfrU16(op, kFormIdOffset) == FormId) {
          holds = true;
          return false;
        }
        return true;
      });
      if (holds) return at;
    }
  }
  return last;
}
