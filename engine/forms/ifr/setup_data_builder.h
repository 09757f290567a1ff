// The build buffers of the setup-data lists while the merge and the parser add records to them, the
// appenders, and the commit that joins each list into one allocation and makes it current. The
// buffers grow geometrically, so adding n records costs O(n) however large n is.
#pragma once

#include "setup_data.h"

// A zero-filled pool buffer that grows geometrically; fallible, owns its memory.
class GrowBuffer {
 public:
  GrowBuffer() = default;
  explicit GrowBuffer(UINTN firstCapacity) : firstCapacity_(firstCapacity) {}
  ~GrowBuffer() { Free(); }
  GrowBuffer(const GrowBuffer &) = delete;
  GrowBuffer &operator=(const GrowBuffer &) = delete;

  UINT8 *Data() { return data_; }
  const UINT8 *Data() const { return data_; }
  UINTN Size() const { return size_; }
  UINTN Capacity() const { return capacity_; }
  // Room for `more` bytes behind the used ones; false (contents kept) when the pool is exhausted.
  bool Reserve(UINTN more);
  // Appends `size` bytes (zeros when data is null); false when there is no room.
  bool Append(const void *data, UINTN size);
  // Forgets the used bytes and keeps the memory (a scratch buffer used again).
  void Clear() { size_ = 0; }
  // Forgets the last `size` used bytes (a stack pop).
  void Shrink(UINTN size) { size_ -= size <= size_ ? size : size_; }
  void Free();
  // Gives the memory up to the caller; the buffer is then empty.
  UINT8 *Release();
  // Takes over a pool buffer of `size` used bytes.
  void Adopt(UINT8 *data, UINTN size);

 private:
  UINT8 *data_ = nullptr;
  UINTN size_ = 0;
  UINTN capacity_ = 0;
  UINTN firstCapacity_ = 256;
};

// The reuse state of a formset coming back at run time: while it is set, pages may take removed
// page slots and controls free control slots.
struct REUSE_STATE {
  BOOLEAN Active;
  EFI_HII_HANDLE HiiHandle;
};
extern REUSE_STATE gReuseState;

// --- Build lifetime ------------------------------------------------------------------------------
// Starts empty build buffers for every list (the merge; the page list has its root slot).
EFI_STATUS BeginSetupDataBuild();
// Splits the current merged GUID-info, variable and page lists back into build buffers (a formset
// added while setup runs). EFI_NOT_READY before the first merge.
EFI_STATUS SplitCurrentLists();
// Drops every build buffer and every merged list, and points the current lists at the static ones.
void FreeSetupDataBuild();

// --- Appenders --------------------------------------------------------------------------------
// Appends a control record of `size` bytes (aligned to 8 in the control data), or in reuse mode
// overwrites a free record of the same size; *offset receives its offset in the control data.
EFI_STATUS AppendControl(const CONTROL_INFO *record, UINTN size, UINT32 *offset);
// Appends a page record; in reuse mode a removed slot of the same form may take it (ReusePageSlot).
EFI_STATUS AppendPage(const PAGE_INFO *record, UINTN size);
// The root page (page 0) of the build: its record, replaced as a whole.
EFI_STATUS SetRootPage(const PAGE_INFO *record, UINTN size);
EFI_STATUS AppendVariable(const VARIABLE_INFO *record, UINT32 *index);
EFI_STATUS AppendGuidInfo(const GUID_INFO *record, UINT32 *index);
// Appends `size` bytes to a page under construction, keeping its ControlCount: the page buffer
// holds a PAGE_INFO and `Used` bytes. Data is a control offset.
EFI_STATUS AppendControlToPage(GrowBuffer *page, UINT32 controlOffset);
// Appends an offset to the build's root page.
EFI_STATUS AppendControlToRootPage(UINT32 controlOffset);

// --- Build records ------------------------------------------------------------------------------
UINT32 BuildPageCount();  // with the root slot: the id the next appended page gets
PAGE_INFO *BuildPage(UINT32 index);
UINTN BuildPageSize(UINT32 index);
UINT32 BuildVariableCount();
VARIABLE_INFO *BuildVariable(UINT32 index);
UINT32 BuildGuidInfoCount();
GUID_INFO *BuildGuidInfo(UINT32 index);
CONTROL_INFO *BuildControl(UINT32 offset);

// --- Commit ---------------------------------------------------------------------------------------
// Each joins its list into one allocation, rebases the offsets, makes it current and frees the
// build buffers. The previous merged list is handed back through *previous (null for static ones)
// for the caller to free once nothing points into it.
EFI_STATUS CommitGuidInfoList(VOID **previous);
// Also resizes the variable caches when the count changed.
EFI_STATUS CommitVariableList(VOID **previous);
// Also makes the run-time control data current and resolves the REF targets of every page.
EFI_STATUS CommitPageList(VOID **previous);

// Shows " Unrecoverable Error" with the message (post manager info box, time-out 20), or writes it
// to the console when the box cannot be shown.
void ReportSetupDataLimit(const CHAR16 *message);
