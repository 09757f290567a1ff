// Build buffers, appenders and commits of the setup-data lists.
#include "engine/forms/ifr/setup_data_builder.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/forms/cache/cache_calls.h"
#include "engine/forms/ifr/form_graph.h"
#include "engine/forms/setup_data_lists.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/console.h"

REUSE_STATE gReuseState;

// ---------------------------------------------------------------------------------------------
// GrowBuffer.

bool GrowBuffer::Reserve(UINTN more) {
  if (more <= capacity_ - size_) return true;
  if (more > ~static_cast<UINTN>(0) / 2 - size_) return false;
  UINTN capacity = capacity_ != 0 ? capacity_ : firstCapacity_;
  while (capacity - size_ < more) capacity *= 2;
  auto *grown = static_cast<UINT8 *>(ReallocateZeroPool(data_, capacity_, capacity));
  if (grown == nullptr) return false;
  data_ = grown;
  capacity_ = capacity;
  return true;
}

bool GrowBuffer::Append(const void *data, UINTN size) {
  if (!Reserve(size)) return false;
  if (size != 0) {
    if (data != nullptr) {
      std::memcpy(data_ + size_, data, size);
    } else {
      std::memset(data_ + size_, 0, size);  // a cleared buffer holds earlier bytes
    }
  }
  size_ += size;
  return true;
}

void GrowBuffer::Free() {
  FreePoolAndNull(&data_);
  size_ = 0;
  capacity_ = 0;
}

UINT8 *GrowBuffer::Release() {
  UINT8 *data = data_;
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  return data;
}

void GrowBuffer::Adopt(UINT8 *data, UINTN size) {
  Free();
  data_ = data;
  size_ = size;
  capacity_ = size;
}

namespace {

// First allocations of the build buffers.
constexpr UINTN kControlDataFirst = 4096;
constexpr UINTN kPageTableFirst = 512;
constexpr UINTN kPageRecordsFirst = 4096;
constexpr UINTN kListTableFirst = 128;
constexpr UINTN kVariableRecordsFirst = 256;
constexpr UINTN kGuidInfoRecordsFirst = 256;
constexpr UINTN kEmptyPageRecordSize = 40;
constexpr UINTN kLimitBoxTimeout = 20;

// One list while it is built: its offsets (counting from the record area) and its records.
struct ListBuild {
  GrowBuffer Offsets;
  GrowBuffer Records;
  ListBuild(UINTN tableFirst, UINTN recordsFirst) : Offsets(tableFirst), Records(recordsFirst) {}
  UINT32 Count() const { return static_cast<UINT32>(Offsets.Size() / sizeof(UINT32)); }
  UINT32 OffsetAt(UINT32 index) const {
    UINT32 offset = 0;
    std::memcpy(&offset, Offsets.Data() + index * sizeof(UINT32), sizeof(offset));
    return offset;
  }
  bool Add(const void *record, UINTN size) {
    if (!Offsets.Reserve(sizeof(UINT32)) || !Records.Reserve(size)) return false;
    const auto offset = static_cast<UINT32>(Records.Size());
    Offsets.Append(&offset, sizeof(offset));
    Records.Append(record, size);
    return true;
  }
  void Free() {
    Offsets.Free();
    Records.Free();
  }
};

// A committed list of ours: the allocation and its size.
struct MergedList {
  UINT8 *Data = nullptr;
  UINTN Size = 0;
};

struct BuildState {
  bool Building = false;
  GrowBuffer ControlData{kControlDataFirst};
  bool ControlDataCurrent = false;                      // the run-time control data is the current one
  ListBuild Pages{kPageTableFirst, kPageRecordsFirst};  // pages 1.., the root apart
  GrowBuffer RootPage{kEmptyPageRecordSize};
  ListBuild Variables{kListTableFirst, kVariableRecordsFirst};
  ListBuild GuidInfo{kListTableFirst, kGuidInfoRecordsFirst};
  MergedList MergedPages;
  MergedList MergedVariables;
  MergedList MergedGuidInfo;
};

BuildState gBuild;

void SyncControlData() {
  if (gBuild.ControlDataCurrent) gSetupLists.ControlData = gBuild.ControlData.Data();
}

bool ResetRootPage() {
  gBuild.RootPage.Free();
  return gBuild.RootPage.Append(nullptr, kEmptyPageRecordSize);
}

// Joins a list: Count, offsets rebased to the new allocation, then `prefix` and the records.
UINT8 *JoinList(const ListBuild &list, const GrowBuffer *prefix, UINTN *size) {
  const UINT32 count = list.Count() + (prefix != nullptr ? 1 : 0);
  const UINTN table = sizeof(UINT32) + count * sizeof(UINT32);
  const UINTN prefixSize = prefix != nullptr ? prefix->Size() : 0;
  const UINTN total = table + prefixSize + list.Records.Size();
  auto *joined = static_cast<UINT8 *>(EfiLibAllocateZeroPool(total));
  if (joined == nullptr) return nullptr;
  auto *header = reinterpret_cast<OFFSET_LIST *>(joined);
  header->Count = count;
  UINT32 slot = 0;
  if (prefix != nullptr) {
    header->Offset[slot++] = static_cast<UINT32>(table);
    std::memcpy(joined + table, prefix->Data(), prefixSize);
  }
  for (UINT32 index = 0; index < list.Count(); ++index) {
    header->Offset[slot++] = static_cast<UINT32>(table + prefixSize + list.OffsetAt(index));
  }
  if (list.Records.Size() != 0) std::memcpy(joined + table + prefixSize, list.Records.Data(), list.Records.Size());
  *size = total;
  return joined;
}

// Splits a joined list back: records from `recordsStart` on, offsets made relative to them.
bool SplitList(const MergedList &merged, UINTN recordsStart, UINT32 firstSlot, ListBuild *list) {
  list->Free();
  const auto *header = reinterpret_cast<const OFFSET_LIST *>(merged.Data);
  if (!list->Records.Append(merged.Data + recordsStart, merged.Size - recordsStart)) return false;
  for (UINT32 slot = firstSlot; slot < header->Count; ++slot) {
    const auto offset = static_cast<UINT32>(header->Offset[slot] - recordsStart);
    if (!list->Offsets.Append(&offset, sizeof(offset))) return false;
  }
  return true;
}

VOID *HandOver(MergedList *merged, UINT8 *data, UINTN size) {
  VOID *previous = merged->Data;
  merged->Data = data;
  merged->Size = size;
  return previous;
}

// In reuse mode: a control record no formset holds any more, of the same size. Offset 0 is the
// shared empty record that pages list as a blank entry, so it is never taken.
bool FindFreeControlSlot(UINTN size, UINT32 *offset) {
  UINTN at = 0;
  while (at + sizeof(CONTROL_INFO) <= gBuild.ControlData.Size()) {
    auto *control = reinterpret_cast<CONTROL_INFO *>(gBuild.ControlData.Data() + at);
    const UINTN stride = ControlRecordStride(control->DataWidth, control->DefaultCount);
    if (at != 0 && control->HiiHandle == nullptr && ControlRecordSize(control) == size) {
      *offset = static_cast<UINT32>(at);
      return true;
    }
    at += stride;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lifetime.

EFI_STATUS BeginSetupDataBuild() {
  gBuild.Pages.Free();
  gBuild.Variables.Free();
  gBuild.GuidInfo.Free();
  gBuild.ControlData.Free();
  gBuild.ControlDataCurrent = false;
  if (!ResetRootPage()) return EFI_OUT_OF_RESOURCES;
  gBuild.Building = true;
  return EFI_SUCCESS;
}

EFI_STATUS SplitCurrentLists() {
  if (gBuild.MergedPages.Data == nullptr || gBuild.MergedVariables.Data == nullptr ||
      gBuild.MergedGuidInfo.Data == nullptr) {
    return EFI_NOT_READY;
  }
  const auto tableEnd = [](const MergedList &merged) {
    return sizeof(UINT32) + reinterpret_cast<const OFFSET_LIST *>(merged.Data)->Count * sizeof(UINT32);
  };
  const auto *pages = reinterpret_cast<const OFFSET_LIST *>(gBuild.MergedPages.Data);
  const UINTN rootStart = pages->Offset[0];
  const UINTN rootEnd = pages->Count > 1 ? pages->Offset[1] : gBuild.MergedPages.Size;
  gBuild.RootPage.Free();
  if (!gBuild.RootPage.Append(gBuild.MergedPages.Data + rootStart, rootEnd - rootStart) ||
      !SplitList(gBuild.MergedPages, rootEnd, 1, &gBuild.Pages) ||
      !SplitList(gBuild.MergedVariables, tableEnd(gBuild.MergedVariables), 0, &gBuild.Variables) ||
      !SplitList(gBuild.MergedGuidInfo, tableEnd(gBuild.MergedGuidInfo), 0, &gBuild.GuidInfo)) {
    gBuild.Pages.Free();
    gBuild.Variables.Free();
    gBuild.GuidInfo.Free();
    return EFI_OUT_OF_RESOURCES;
  }
  gBuild.Building = true;
  return EFI_SUCCESS;
}

void FreeSetupDataBuild() {
  gBuild.Building = false;
  gBuild.Pages.Free();
  gBuild.Variables.Free();
  gBuild.GuidInfo.Free();
  gBuild.RootPage.Free();
  gBuild.ControlData.Free();
  gBuild.ControlDataCurrent = false;
  FreePoolAndNull(&gBuild.MergedPages.Data);
  FreePoolAndNull(&gBuild.MergedVariables.Data);
  FreePoolAndNull(&gBuild.MergedGuidInfo.Data);
  gBuild.MergedPages.Size = gBuild.MergedVariables.Size = gBuild.MergedGuidInfo.Size = 0;
  gReuseState = {};
  gSetupLists.Pages = gSetupLists.StaticPages;
  gSetupLists.PageDataBase = reinterpret_cast<UINT8 *>(gSetupLists.Blob);
  gSetupLists.ControlData = gSetupLists.StaticControlData;
  gSetupLists.Variables = gSetupLists.StaticVariables;
  gSetupLists.GuidInfo = gSetupLists.StaticGuidInfo;
  gSetupLists.FirstGuidInfo = gSetupLists.StaticFirstGuidInfo;
}

// ---------------------------------------------------------------------------------------------
// Appenders.

EFI_STATUS AppendControl(const CONTROL_INFO *record, UINTN size, UINT32 *offset) {
  if (record == nullptr || offset == nullptr || size < ControlRecordSize(record->DataWidth, record->DefaultCount)) {
    return EFI_INVALID_PARAMETER;
  }
  size = ControlRecordSize(record->DataWidth, record->DefaultCount);
  if (gReuseState.Active && FindFreeControlSlot(size, offset)) {
    std::memcpy(gBuild.ControlData.Data() + *offset, record, size);
    return EFI_SUCCESS;
  }
  const UINTN stride = ControlRecordStride(record->DataWidth, record->DefaultCount);
  if (gBuild.ControlData.Size() > 0xFFFFFFFFull - stride || !gBuild.ControlData.Reserve(stride)) {
    return EFI_OUT_OF_RESOURCES;
  }
  *offset = static_cast<UINT32>(gBuild.ControlData.Size());
  gBuild.ControlData.Append(record, size);
  gBuild.ControlData.Append(nullptr, stride - size);
  SyncControlData();
  return EFI_SUCCESS;
}

EFI_STATUS AppendPage(const PAGE_INFO *record, UINTN size) {
  if (record == nullptr || size < sizeof(PAGE_INFO)) return EFI_INVALID_PARAMETER;
  if (gReuseState.Active && ReusePageSlot(record, size) == EFI_SUCCESS) return EFI_SUCCESS;
  return gBuild.Pages.Add(record, size) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS SetRootPage(const PAGE_INFO *record, UINTN size) {
  if (record == nullptr || size < sizeof(PAGE_INFO)) return EFI_INVALID_PARAMETER;
  GrowBuffer root(size);
  if (!root.Append(record, size)) return EFI_OUT_OF_RESOURCES;
  gBuild.RootPage.Adopt(root.Release(), size);
  return EFI_SUCCESS;
}

EFI_STATUS AppendVariable(const VARIABLE_INFO *record, UINT32 *index) {
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  if (!gBuild.Variables.Add(record, sizeof(VARIABLE_INFO))) return EFI_OUT_OF_RESOURCES;
  const UINT32 count = gBuild.Variables.Count();
  if (index != nullptr) *index = count - 1;
  if (count == kMaxSetupVariables + 1) ReportSetupDataLimit(u"Reached QRX Maximum supported variables");
  return EFI_SUCCESS;
}

EFI_STATUS AppendGuidInfo(const GUID_INFO *record, UINT32 *index) {
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  if (!gBuild.GuidInfo.Add(record, sizeof(GUID_INFO))) return EFI_OUT_OF_RESOURCES;
  if (index != nullptr) *index = gBuild.GuidInfo.Count() - 1;
  return EFI_SUCCESS;
}

EFI_STATUS AppendControlToPage(GrowBuffer *page, UINT32 controlOffset) {
  if (page == nullptr || page->Size() < sizeof(PAGE_INFO)) return EFI_INVALID_PARAMETER;
  auto *header = reinterpret_cast<PAGE_INFO *>(page->Data());
  const UINTN needed = PageRecordSize(header->ControlCount + 1);
  if (needed > page->Size()) {
    if (!page->Append(nullptr, needed - page->Size())) return EFI_OUT_OF_RESOURCES;
    header = reinterpret_cast<PAGE_INFO *>(page->Data());
  }
  std::memcpy(page->Data() + sizeof(PAGE_INFO) + header->ControlCount * sizeof(UINT32), &controlOffset,
              sizeof(controlOffset));
  ++header->ControlCount;
  return EFI_SUCCESS;
}

EFI_STATUS AppendControlToRootPage(UINT32 controlOffset) {
  return AppendControlToPage(&gBuild.RootPage, controlOffset);
}

// ---------------------------------------------------------------------------------------------
// Build records.

UINT32 BuildPageCount() {
  return gBuild.Pages.Count() + 1;
}

PAGE_INFO *BuildPage(UINT32 index) {
  if (index == kRootPageIndex) return reinterpret_cast<PAGE_INFO *>(gBuild.RootPage.Data());
  if (index >= BuildPageCount()) return nullptr;
  return reinterpret_cast<PAGE_INFO *>(gBuild.Pages.Records.Data() + gBuild.Pages.OffsetAt(index - 1));
}

UINTN BuildPageSize(UINT32 index) {
  if (index == kRootPageIndex) return gBuild.RootPage.Size();
  if (index >= BuildPageCount()) return 0;
  const UINTN start = gBuild.Pages.OffsetAt(index - 1);
  const UINTN end = index < gBuild.Pages.Count() ? gBuild.Pages.OffsetAt(index) : gBuild.Pages.Records.Size();
  return end - start;
}

UINT32 BuildVariableCount() {
  return gBuild.Variables.Count();
}

VARIABLE_INFO *BuildVariable(UINT32 index) {
  if (index >= gBuild.Variables.Count()) return nullptr;
  return reinterpret_cast<VARIABLE_INFO *>(gBuild.Variables.Records.Data() + gBuild.Variables.OffsetAt(index));
}

UINT32 BuildGuidInfoCount() {
  return gBuild.GuidInfo.Count();
}

GUID_INFO *BuildGuidInfo(UINT32 index) {
  if (index >= gBuild.GuidInfo.Count()) return nullptr;
  return reinterpret_cast<GUID_INFO *>(gBuild.GuidInfo.Records.Data() + gBuild.GuidInfo.OffsetAt(index));
}

CONTROL_INFO *BuildControl(UINT32 offset) {
  if (static_cast<UINTN>(offset) + sizeof(CONTROL_INFO) > gBuild.ControlData.Size()) return nullptr;
  return reinterpret_cast<CONTROL_INFO *>(gBuild.ControlData.Data() + offset);
}

// ---------------------------------------------------------------------------------------------
// Commit.

EFI_STATUS CommitGuidInfoList(VOID **previous) {
  UINTN size = 0;
  UINT8 *joined = JoinList(gBuild.GuidInfo, nullptr, &size);
  if (joined == nullptr) return EFI_OUT_OF_RESOURCES;
  gBuild.GuidInfo.Free();
  VOID *old = HandOver(&gBuild.MergedGuidInfo, joined, size);
  if (previous != nullptr) *previous = old;
  auto *list = reinterpret_cast<OFFSET_LIST *>(joined);
  gSetupLists.GuidInfo = list;
  gSetupLists.FirstGuidInfo = list->Count != 0 ? reinterpret_cast<GUID_INFO *>(joined + list->Offset[0]) : nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS CommitVariableList(VOID **previous) {
  const UINT32 oldCount = GetVariableCount();
  UINTN size = 0;
  UINT8 *joined = JoinList(gBuild.Variables, nullptr, &size);
  if (joined == nullptr) return EFI_OUT_OF_RESOURCES;
  gBuild.Variables.Free();
  VOID *old = HandOver(&gBuild.MergedVariables, joined, size);
  if (previous != nullptr) *previous = old;
  gSetupLists.Variables = reinterpret_cast<OFFSET_LIST *>(joined);
  // Without the cache module there are no caches to resize.
  if (GetVariableCount() != oldCount && ResizeVariableCaches != nullptr)
    return ResizeVariableCaches(GetVariableCount());
  return EFI_SUCCESS;
}

EFI_STATUS CommitPageList(VOID **previous) {
  UINTN size = 0;
  UINT8 *joined = JoinList(gBuild.Pages, &gBuild.RootPage, &size);
  if (joined == nullptr) return EFI_OUT_OF_RESOURCES;
  gBuild.Pages.Free();
  gBuild.RootPage.Free();
  gBuild.Building = false;
  VOID *old = HandOver(&gBuild.MergedPages, joined, size);
  if (previous != nullptr) *previous = old;
  gSetupLists.Pages = reinterpret_cast<OFFSET_LIST *>(joined);
  gSetupLists.PageDataBase = joined;
  gBuild.ControlDataCurrent = true;
  SyncControlData();
  ResolveAllRefTargets();
  return EFI_SUCCESS;
}

void ReportSetupDataLimit(const CHAR16 *message) {
  CHAR16 title[] = u" Unrecoverable Error";
  CHAR16 text[64] = {};
  for (UINTN i = 0; i + 1 < sizeof(text) / sizeof(text[0]) && message[i] != 0; ++i) text[i] = message[i];
  POST_MANAGER_PROTOCOL *postManager = nullptr;
  if (gBS != nullptr &&
      !EFI_ERROR(gBS->LocateProtocol(&gPostManagerProtocolGuid, nullptr, reinterpret_cast<VOID **>(&postManager))) &&
      postManager != nullptr && postManager->ShowInfoBox != nullptr) {
    VOID *result = nullptr;
    if (!EFI_ERROR(postManager->ShowInfoBox(title, text, kLimitBoxTimeout, &result))) return;
  }
  if (gST != nullptr && gST->ConOut != nullptr) {
    gST->ConOut->OutputString(gST->ConOut, title);
    gST->ConOut->OutputString(gST->ConOut, text);
  }
}
