// Pool and page memory of the fake: every allocation is tracked with its size, memory type and serial number, fresh
// memory is filled with junk and freed memory with poison, and tests can make the Nth allocation or every large one
// fail.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "uefi/base.h"

namespace fake_uefi {

class Pool {
 public:
  // Fresh pool is not zeroed by firmware; this byte shows code that forgets to clear it.
  static constexpr UINT8 kFreshByte = 0xA5;
  // Freed memory is overwritten with this before it goes back, so a read after free shows as garbage.
  static constexpr UINT8 kPoisonByte = 0xAF;
  static constexpr UINTN kPageSize = 4096;

  struct Allocation {
    UINTN Size = 0;
    EFI_MEMORY_TYPE Type = EfiBootServicesData;
    UINT64 Serial = 0;
    bool Pages = false;
  };

  Pool();
  ~Pool();
  Pool(const Pool &) = delete;
  Pool &operator=(const Pool &) = delete;

  EFI_STATUS AllocatePool(EFI_MEMORY_TYPE type, UINTN size, VOID **buffer);
  EFI_STATUS FreePool(VOID *buffer);
  EFI_STATUS AllocatePages(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memoryType, UINTN pages,
                           EFI_PHYSICAL_ADDRESS *memory);
  EFI_STATUS FreePages(EFI_PHYSICAL_ADDRESS memory, UINTN pages);

  // Fault injection. FailNth(1) fails the next allocation (pool or pages), FailNth(3) the third from now.
  void FailNth(UINT64 nth) { failCountdown_ = nth; }
  // Every allocation above `bytes` fails until cleared.
  void FailAbove(UINTN bytes) { failAbove_ = bytes; }
  void ClearFaults() {
    failCountdown_ = 0;
    failAbove_ = 0;
  }

  // Secrets search: every pool block freed from now on is searched for each pattern before it is poisoned, so a
  // test can show that code wiped what it held (a password) before giving the memory back.
  void WatchFreedFor(std::vector<std::vector<UINT8>> patterns) {
    watched_ = std::move(patterns);
    freedMatches_ = 0;
  }
  // How many freed blocks held one of the watched patterns.
  UINT64 FreedMatches() const { return freedMatches_; }

  // The allocation that holds `pointer` at its start, or null.
  const Allocation *Find(const void *pointer) const;
  size_t LiveCount() const { return live_.size(); }
  UINTN LiveBytes() const;
  UINT64 AllocationCalls() const { return serial_; }
  UINT64 FailedCalls() const { return failed_; }

  // Everything allocated after this mark counts for the leak report; a reset moves it, since the machine's memory
  // is then gone.
  void MarkEpoch() { epoch_ = serial_; }
  // One line per leaked allocation made since the epoch, or empty when there is none.
  std::string LeakReport() const;
  // Frees everything; the fake calls it at its end, after the report.
  void ReleaseAll();

 private:
  bool ShouldFail(UINTN bytes);
  static bool IsValidPoolType(EFI_MEMORY_TYPE type);

  std::map<const void *, Allocation> live_;
  UINT64 serial_ = 0;
  UINT64 epoch_ = 0;
  UINT64 failed_ = 0;
  UINT64 failCountdown_ = 0;
  UINTN failAbove_ = 0;
  UINT64 traceSerial_ = 0;
  std::vector<std::vector<UINT8>> watched_;
  UINT64 freedMatches_ = 0;  // from VORN_FAKE_TRACE_ALLOCATION: print a stack trace when this one is made
};

}  // namespace fake_uefi
