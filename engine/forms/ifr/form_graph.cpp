// Form graph, REF targets and the reuse of removed page slots.
#include "engine/forms/ifr/form_graph.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/ifr/hii_access.h"
#include "engine/forms/ifr/ifr_walk.h"
#include "engine/forms/ifr/setup_data_builder.h"
#include "engine/forms/setup_data_lists.h"

namespace {

constexpr UINTN kFormIdOffset = 2;      // FORM and FORM_MAP
constexpr UINTN kRefFormIdOffset = 13;  // REF and its longer forms
constexpr UINTN kRefQuestionIdOffset = 15;
constexpr UINTN kRefFormSetIdOffset = 17;
constexpr UINTN kRefDevicePathOffset = 33;
constexpr UINT8 kRef5Length = 13;
constexpr UINT8 kRef2MinLength = 17;  // longer than 16 bytes: a question to focus
constexpr UINT8 kRef3MinLength = 33;  // longer than 32 bytes: a formset
constexpr UINT8 kRef4MinLength = 35;  // 35 bytes or more: a device path
constexpr UINT16 kHiiRefWidth = sizeof(EFI_HII_REF);
constexpr UINT32 kNoEntry = 0;

struct FormTriple {
  UINT16 FormId;
  UINT16 ParentPage;
  UINT16 PageId;
};

// The graph of the formset being parsed: triples, a hash from form id to triple, and a map from
// page id (counted from the first page) to triple.
struct FormGraph {
  GrowBuffer Triples;
  GrowBuffer FormIndex;  // UINT32 slots: triple index + 1
  UINTN FormIndexMask = 0;
  GrowBuffer PageMap;  // UINT32 per page: triple index + 1
  UINT16 FirstPageId = 0;
  UINT16 PageCount = 0;
  UINT16 FirstFormId = 0;
  bool HasFirstForm = false;
  bool Built = false;
};

FormGraph gGraph;

UINT32 TripleCount() {
  return static_cast<UINT32>(gGraph.Triples.Size() / sizeof(FormTriple));
}

FormTriple *Triple(UINT32 index) {
  return reinterpret_cast<FormTriple *>(gGraph.Triples.Data()) + index;
}

UINT32 *FormSlots() {
  return reinterpret_cast<UINT32 *>(gGraph.FormIndex.Data());
}

// The triple of a form id, or null.
FormTriple *FindTriple(UINT16 formId) {
  if (!gGraph.Built && gGraph.FormIndex.Data() == nullptr) return nullptr;
  for (UINTN slot = (formId * 40503u) & gGraph.FormIndexMask;; slot = (slot + 1) & gGraph.FormIndexMask) {
    const UINT32 entry = FormSlots()[slot];
    if (entry == kNoEntry) return nullptr;
    if (Triple(entry - 1)->FormId == formId) return Triple(entry - 1);
  }
}

FormTriple *AddTriple(UINT16 formId, UINT16 parentPage, UINT16 pageId) {
  const FormTriple triple = {formId, parentPage, pageId};
  if (!gGraph.Triples.Append(&triple, sizeof(triple))) return nullptr;
  const UINT32 entry = TripleCount();
  for (UINTN slot = (formId * 40503u) & gGraph.FormIndexMask;; slot = (slot + 1) & gGraph.FormIndexMask) {
    if (FormSlots()[slot] == kNoEntry) {
      FormSlots()[slot] = entry;
      break;
    }
  }
  return Triple(entry - 1);
}

FormTriple *TripleOfPage(UINT16 pageId) {
  if (pageId < gGraph.FirstPageId || pageId - gGraph.FirstPageId >= gGraph.PageCount) return nullptr;
  const UINT32 entry = reinterpret_cast<UINT32 *>(gGraph.PageMap.Data())[pageId - gGraph.FirstPageId];
  return entry == kNoEntry ? nullptr : Triple(entry - 1);
}

bool RebuildPageMap() {
  gGraph.PageMap.Free();
  if (!gGraph.PageMap.Append(nullptr, (gGraph.PageCount + 1u) * sizeof(UINT32))) return false;
  auto *map = reinterpret_cast<UINT32 *>(gGraph.PageMap.Data());
  for (UINT32 index = 0; index < TripleCount(); ++index) {
    const UINT16 pageId = Triple(index)->PageId;
    if (pageId >= gGraph.FirstPageId && pageId - gGraph.FirstPageId < gGraph.PageCount) {
      map[pageId - gGraph.FirstPageId] = index + 1;
    }
  }
  return true;
}

bool IsFormOpcode(UINT8 opcode) {
  return opcode == EFI_IFR_FORM_OP || opcode == EFI_IFR_FORM_MAP_OP;
}

// A forms chain is cut at every triple whose parent chain comes back to itself: the first triple
// of such a chain hangs under the formset's first page.
void CutCycles() {
  GrowBuffer stamps;
  if (!stamps.Append(nullptr, TripleCount() * sizeof(UINT32))) return;
  auto *state = reinterpret_cast<UINT32 *>(stamps.Data());
  constexpr UINT32 kDone = 1;
  for (UINT32 start = 0; start < TripleCount(); ++start) {
    if (Triple(start)->PageId == 0 || state[start] == kDone) continue;
    const UINT32 stamp = start + 2;
    bool cycle = false;
    for (UINT32 current = start;;) {
      state[current] = stamp;
      const FormTriple *parent = TripleOfPage(Triple(current)->ParentPage);
      if (parent == nullptr) break;
      const auto next = static_cast<UINT32>(parent - Triple(0));
      if (state[next] == kDone) break;
      if (state[next] == stamp) {
        cycle = true;
        break;
      }
      current = next;
    }
    if (cycle) Triple(start)->ParentPage = gGraph.FirstPageId;
    // The chain from `start` now ends outside a cycle when `start` was on it; either way the
    // triples stamped by this walk are walked again when their turn comes unless they are done.
    if (!cycle) {
      for (UINT32 current = start; state[current] == stamp;) {
        state[current] = kDone;
        const FormTriple *parent = TripleOfPage(Triple(current)->ParentPage);
        if (parent == nullptr) break;
        current = static_cast<UINT32>(parent - Triple(0));
      }
    } else {
      for (UINT32 index = 0; index < TripleCount(); ++index) {
        if (state[index] == stamp) state[index] = 0;
      }
      state[start] = 0;
      --start;  // walk the cut chain again; it now ends at the first page or in another cycle
    }
  }
}

// --- REF targets ------------------------------------------------------------------------------

bool PageHoldsQuestion(UINT32 pageIndex, UINT16 questionId) {
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(pageIndex, &count))) return false;
  for (UINT32 index = 0; index < count; ++index) {
    CONTROL_INFO *control = nullptr;
    if (!EFI_ERROR(GetPageControl(pageIndex, index, &control)) && control->QuestionId == questionId) return true;
  }
  return false;
}

// The first page whose package list's device path, as text, equals `text`.
bool FindPageByDevicePathText(const CHAR16 *text, UINT32 *pageIndex) {
  if (text == nullptr || text[0] == 0) return false;
  EFI_HII_HANDLE lastHandle = nullptr;
  bool lastMatched = false;
  for (UINT32 index = 0; index < GetPageCount(); ++index) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(index, &page)) || !PageHasFormSet(page)) continue;
    if (page->HiiHandle != lastHandle) {
      lastHandle = page->HiiHandle;
      CHAR16 *pathText = PackageListDevicePathText(page->HiiHandle);
      lastMatched = pathText != nullptr && StrCmp(pathText, text) == 0;
      FreePoolAndNull(&pathText);
    }
    if (lastMatched) {
      *pageIndex = index;
      return true;
    }
  }
  return false;
}

bool FindPageByDevicePathString(EFI_HII_HANDLE handle, UINT16 stringId, UINT32 *pageIndex) {
  if (stringId == 0) return false;
  CHAR16 *text = HiiGetString(handle, stringId, nullptr);
  const bool found = FindPageByDevicePathText(text, pageIndex);
  FreePoolAndNull(&text);
  return found;
}

const EFI_GUID *PageFormSetGuid(const PAGE_INFO *page) {
  const GUID_INFO *info = GetGuidInfo(page->GuidInfoIndex);
  return info != nullptr ? &info->FormSetGuid : nullptr;
}

bool IsZeroGuid(const EFI_GUID &guid) {
  return guid == EFI_GUID{};
}

// A REF5 takes its target from the question's value: its standard default is an EFI_HII_REF.
void ResolveRef5(PAGE_INFO *page, CONTROL_INFO *control) {
  EFI_HII_REF ref = {};
  std::memcpy(&ref, ControlStdDefault(control), sizeof(ref));
  UINT32 target = 0;
  bool found = false;
  if (ref.DevicePath != 0) {
    found = FindPageByDevicePathString(control->HiiHandle, ref.DevicePath, &target);
  } else {
    EFI_GUID formSet = {};
    std::memcpy(&formSet, &ref.FormSetGuid, sizeof(formSet));
    if (!IsZeroGuid(formSet)) found = !EFI_ERROR(FindPageByFormId(&formSet, ref.FormId, &target));
  }
  if (found && PageHoldsQuestion(target, ref.QuestionId)) {
    control->DestPage = static_cast<UINT16>(target);
    control->DestQuestionId = ref.QuestionId;
    return;
  }
  control->DestPage = page->PageId;
  control->DestQuestionId = 0;
}

}  // namespace

EFI_STATUS BuildFormGraph(const UINT8 *formSet, UINT16 firstPageId) {
  FreeFormGraph();
  if (formSet == nullptr) return EFI_INVALID_PARAMETER;
  UINTN candidates = 0;
  IfrWalkScope(formSet, [&](const UINT8 *at, UINTN) {
    const UINT8 opcode = IfrOpCode(at);
    if (IsFormOpcode(opcode) || opcode == EFI_IFR_REF_OP) ++candidates;
    return true;
  });
  UINTN slots = 16;
  while (slots < 2 * candidates + 2) slots *= 2;
  if (!gGraph.FormIndex.Append(nullptr, slots * sizeof(UINT32)) ||
      !gGraph.Triples.Reserve((candidates + 1) * sizeof(FormTriple))) {
    FreeFormGraph();
    return EFI_OUT_OF_RESOURCES;
  }
  gGraph.FormIndexMask = slots - 1;
  gGraph.FirstPageId = firstPageId;
  gGraph.Built = true;

  UINT16 runningPageId = firstPageId;
  UINT16 holderFormId = 0;
  UINT16 holderPageId = 0;
  UINTN formDepth = 0;
  bool inForm = false;
  bool ok = true;
  IfrWalkScope(formSet, [&](const UINT8 *at, UINTN depth) {
    const UINT8 opcode = IfrOpCode(at);
    if (opcode == EFI_IFR_END_OP && inForm && depth == formDepth) inForm = false;
    if (IsFormOpcode(opcode)) {
      const UINT16 formId = IfrU16(at, kFormIdOffset);
      if (!gGraph.HasFirstForm) {
        gGraph.HasFirstForm = true;
        gGraph.FirstFormId = formId;
      }
      FormTriple *triple = FindTriple(formId);
      if (triple == nullptr) triple = AddTriple(formId, 0, runningPageId);
      if (triple == nullptr) return ok = false;
      triple->PageId = runningPageId;
      holderFormId = formId;
      holderPageId = runningPageId;
      inForm = IfrOpensScope(at);
      formDepth = depth;
      ++runningPageId;
      ++gGraph.PageCount;
    } else if (opcode == EFI_IFR_REF_OP && inForm) {
      UINT16 target = 0;
      // A REF without a form id (REF5) and a REF to its own form leave the graph alone.
      if (!IfrField(at, kRefFormIdOffset, &target) || target == 0 || target == holderFormId) return true;
      if (target == gGraph.FirstFormId) return true;
      FormTriple *triple = FindTriple(target);
      if (triple == nullptr) {
        if (AddTriple(target, holderPageId, 0) == nullptr) return ok = false;
      } else {
        triple->ParentPage = holderPageId;
      }
    }
    return true;
  });
  if (!ok || !RebuildPageMap()) {
    FreeFormGraph();
    return EFI_OUT_OF_RESOURCES;
  }
  CutCycles();
  return EFI_SUCCESS;
}

UINT16 GetFormPage(UINT16 formId) {
  const FormTriple *triple = FindTriple(formId);
  return triple != nullptr ? triple->PageId : 0;
}

UINT16 GetFormParentPage(UINT16 pageId) {
  const FormTriple *triple = TripleOfPage(pageId);
  return triple != nullptr ? triple->ParentPage : 0;
}

void FreeFormGraph() {
  gGraph.Triples.Free();
  gGraph.FormIndex.Free();
  gGraph.PageMap.Free();
  gGraph.FormIndexMask = 0;
  gGraph.FirstPageId = gGraph.PageCount = gGraph.FirstFormId = 0;
  gGraph.HasFirstForm = false;
  gGraph.Built = false;
}

EFI_STATUS ResolveRefTarget(PAGE_INFO *page, CONTROL_INFO *control) {
  if (page == nullptr || control == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8 *op = control->QuestionOpcode;
  if (control->ControlType != kControlTypeRef || op == nullptr || IfrOpCode(op) != EFI_IFR_REF_OP) {
    return EFI_SUCCESS;
  }
  const UINT8 length = IfrLength(op);
  if (length == kRef5Length) {
    if (control->Width == kHiiRefWidth) ResolveRef5(page, control);
    return EFI_SUCCESS;
  }
  if (length >= kRef2MinLength) control->DestQuestionId = IfrU16(op, kRefQuestionIdOffset);
  if (length < kRef3MinLength) return EFI_SUCCESS;

  const UINT16 formId = IfrU16(op, kRefFormIdOffset);
  EFI_GUID formSetId = {};
  IfrField(op, kRefFormSetIdOffset, &formSetId);
  UINT32 target = 0;
  bool found = false;
  if (!IsZeroGuid(formSetId) && !EFI_ERROR(FindPageByFormId(&formSetId, formId, &target))) {
    control->DestPage = static_cast<UINT16>(target);
    PAGE_INFO *targetPage = nullptr;
    if (!EFI_ERROR(GetPageInfo(target, &targetPage))) targetPage->ParentPage = page->PageId;
    found = true;
  }
  if (length < kRef4MinLength) {
    const EFI_GUID *ownGuid = PageFormSetGuid(page);
    if (!found && ownGuid != nullptr && !EFI_ERROR(FindPageByFormId(ownGuid, formId, &target))) {
      control->DestPage = static_cast<UINT16>(target);
    }
    return EFI_SUCCESS;
  }
  // A REF4's device path decides; without one the formset target found above stands, and only a
  // REF that leads nowhere leads to its own page.
  const UINT16 devicePath = IfrU16(op, kRefDevicePathOffset);
  if (FindPageByDevicePathString(control->HiiHandle, devicePath, &target)) {
    control->DestPage = static_cast<UINT16>(target);
  } else if (!found) {
    control->DestPage = page->PageId;
  }
  return EFI_SUCCESS;
}

void ResolveAllRefTargets() {
  for (UINT32 index = 0; index < GetPageCount(); ++index) {
    PAGE_INFO *page = nullptr;
    // Pages without a formset still hold stored offsets in place of opcode pointers.
    if (EFI_ERROR(GetPageInfo(index, &page)) || !PageHasFormSet(page)) continue;
    for (UINT32 slot = 0; slot < page->ControlCount; ++slot) {
      CONTROL_INFO *control = ControlAtOffset(page->ControlOffset[slot]);
      if (control != nullptr && control->QuestionOpcode != nullptr) ResolveRefTarget(page, control);
    }
  }
}

EFI_STATUS ReusePageSlot(const PAGE_INFO *page, UINTN size) {
  const UINT16 newId = page->PageId;
  PAGE_INFO *slot = nullptr;
  UINT32 slotIndex = 0;
  for (UINT32 index = 1; index < BuildPageCount(); ++index) {
    PAGE_INFO *candidate = BuildPage(index);
    if (IsRemovedPageHandle(candidate->HiiHandle) && candidate->FormId == page->FormId) {
      slot = candidate;
      slotIndex = index;
      break;
    }
  }
  if (slot == nullptr) return EFI_UNSUPPORTED;
  const UINT16 graphPage = GetFormPage(page->FormId);
  const EFI_HII_HANDLE handle = page->HiiHandle;
  // Visits the controls of the built pages of this formset, the new page's own included.
  const auto forEachFormSetControl = [&](auto visit) {
    for (UINT32 index = 1; index < BuildPageCount(); ++index) {
      PAGE_INFO *built = BuildPage(index);
      if (built->HiiHandle != handle) continue;
      for (UINT32 at = 0; at < built->ControlCount; ++at) {
        CONTROL_INFO *control = BuildControl(built->ControlOffset[at]);
        if (control != nullptr) visit(control);
      }
    }
  };

  if (slot->ControlCount != page->ControlCount) {
    forEachFormSetControl([&](CONTROL_INFO *control) {
      if (control->ControlType == kControlTypeRef && control->DestPage == graphPage) control->DestPage = newId;
    });
    return EFI_UNSUPPORTED;
  }
  if (size > BuildPageSize(slotIndex)) return EFI_UNSUPPORTED;

  const UINT16 slotId = slot->PageId;
  for (UINT32 at = 0; at < page->ControlCount; ++at) {
    CONTROL_INFO *control = BuildControl(page->ControlOffset[at]);
    if (control == nullptr) continue;
    if (control->DestPage == control->PageIndex && control->PageIndex == newId) control->DestPage = slotId;
    if (control->PageIndex == newId) control->PageIndex = slotId;
  }
  forEachFormSetControl([&](CONTROL_INFO *control) {
    if (control->ControlType == kControlTypeRef && control->DestPage == graphPage) control->DestPage = slotId;
  });
  for (UINT32 index = 1; index < BuildPageCount(); ++index) {
    PAGE_INFO *built = BuildPage(index);
    if (built->HiiHandle == handle && built->ParentPage == newId) built->ParentPage = slotId;
  }
  std::memcpy(slot, page, size);
  slot->PageId = slotId;

  // The page was not appended: every id above the new one moves down by one.
  for (UINT32 index = 0; index < TripleCount(); ++index) {
    FormTriple *triple = Triple(index);
    if (triple->ParentPage == newId) triple->ParentPage = slotId;
    if (triple->PageId == newId) triple->PageId = slotId;
    if (triple->PageId > newId) --triple->PageId;
    if (triple->ParentPage > newId) --triple->ParentPage;
  }
  for (UINT32 index = 1; index < BuildPageCount(); ++index) {
    PAGE_INFO *built = BuildPage(index);
    if (built->HiiHandle != handle) continue;
    if (built->ParentPage > newId) --built->ParentPage;
  }
  forEachFormSetControl([&](CONTROL_INFO *control) {
    if (control->DestPage != kNoDestPage && control->DestPage > newId) --control->DestPage;
  });
  if (gGraph.FirstPageId > newId) --gGraph.FirstPageId;
  RebuildPageMap();
  return EFI_SUCCESS;
}
