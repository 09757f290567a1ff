/*
 * Hands out host memory as UEFI pool and pages and keeps one record per live block in live_, keyed
 * by its start address. Allocation checks the type, asks the fault settings, fills the block with
 * junk and numbers it; freeing finds the record, poisons the block and drops both. Pool blocks and
 * page blocks share the map and the serial numbers, and a flag in the record keeps each kind to
 * its own free function. The leak report reads the same records, so it has to come before
 * ReleaseAll.
 */
#include "tests/fake_uefi/pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/fake_uefi/fault.h"

// Being weak, the symbol is null when no sanitizer runtime is linked in, so it has to be tested
// before the call.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace fake_uefi {

namespace {

constexpr UINT32 kOemTypesFirst = 0x70000000;
constexpr char kTraceVariable[] = "VORN_FAKE_TRACE_ALLOCATION";
// The emulated PC has 1 GiB; no single allocation gets more than this of it. Larger requests (sizes taken from
// outside data) fail as they would there, instead of reaching the host's allocator.
constexpr UINTN kLargestAllocation = 768ull << 20;

const char *TypeName(EFI_MEMORY_TYPE type) {
  switch (type) {
    case EfiLoaderData:
      return "EfiLoaderData";
    case EfiBootServicesData:
      return "EfiBootServicesData";
    case EfiRuntimeServicesData:
      return "EfiRuntimeServicesData";
    case EfiBootServicesCode:
      return "EfiBootServicesCode";
    case EfiACPIReclaimMemory:
      return "EfiACPIReclaimMemory";
    default:
      return "other memory type";
  }
}

}  // namespace

Pool::Pool() {
  // Base 0 accepts decimal, 0x hexadecimal and octal numbers. Serials start at 1, so the 0 left by
  // an unset variable matches nothing.
  if (const char *trace = std::getenv(kTraceVariable)) traceSerial_ = std::strtoull(trace, nullptr, 0);
}

Pool::~Pool() {
  ReleaseAll();
}

bool Pool::IsValidPoolType(EFI_MEMORY_TYPE type) {
  const auto value = static_cast<UINT32>(type);
  if (value >= kOemTypesFirst) return true;  // OEM and OS loader types are the caller's business
  // Rejects the gap between the last standard type and 0x70000000.
  if (value >= static_cast<UINT32>(EfiMaxMemoryType)) return false;
  // Free memory is what the pool is carved from; it cannot be asked for.
  return type != EfiConventionalMemory && type != EfiPersistentMemory;
}

// Says whether fault injection takes this request, and counts it. After FailNth(3) the countdown
// goes 3, 2, 1, 0 and the third call fails; at 0 it is off, so later calls succeed. A request
// refused for its size does not use up a count.
bool Pool::ShouldFail(UINTN bytes) {
  if (failAbove_ != 0 && bytes > failAbove_) return true;
  if (failCountdown_ == 0) return false;
  return --failCountdown_ == 0;
}

EFI_STATUS Pool::AllocatePool(EFI_MEMORY_TYPE type, UINTN size, VOID **buffer) {
  if (buffer == nullptr || !IsValidPoolType(type)) return EFI_INVALID_PARAMETER;
  *buffer = nullptr;
  if (size > kLargestAllocation || ShouldFail(size)) {
    ++failed_;
    return EFI_OUT_OF_RESOURCES;
  }
  // Pool hands out 8-byte aligned blocks; a zero-byte request still gets a distinct block.
  void *memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) return EFI_OUT_OF_RESOURCES;
  std::memset(memory, kFreshByte, size);
  // Only successful allocations get a number, so the numbers in a leak report match the trace
  // variable as long as a run repeats the same allocations.
  const UINT64 serial = ++serial_;
  live_[memory] = Allocation{size, type, serial, false};
  if (serial == traceSerial_ && __sanitizer_print_stack_trace != nullptr) {
    std::fprintf(stderr, "fake UEFI: allocation #%llu of %zu bytes made here:\n",
                 static_cast<unsigned long long>(serial), static_cast<size_t>(size));
    __sanitizer_print_stack_trace();
  }
  *buffer = memory;
  return EFI_SUCCESS;
}

EFI_STATUS Pool::FreePool(VOID *buffer) {
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  auto it = live_.find(buffer);
  // Blocks from AllocatePages are refused as well; they go back through FreePages.
  if (it == live_.end() || it->second.Pages) {
    // On firmware this corrupts the pool; no caller can recover from it.
    char text[96];
    std::snprintf(text, sizeof(text), "FreePool(%p): not a live pool allocation (double free or foreign pointer)",
                  buffer);
    throw Fault(text);
  }
  const auto *bytes = static_cast<const UINT8 *>(buffer);
  // The search must run before the poison below wipes the contents. Each pattern found adds one,
  // so a block that holds two of them adds two. Empty patterns are skipped because they would
  // match any block with contents.
  for (const std::vector<UINT8> &pattern : watched_) {
    if (!pattern.empty() &&
        std::search(bytes, bytes + it->second.Size, pattern.begin(), pattern.end()) != bytes + it->second.Size) {
      ++freedMatches_;
    }
  }
  std::memset(buffer, kPoisonByte, it->second.Size);
  live_.erase(it);
  std::free(buffer);
  return EFI_SUCCESS;
}

EFI_STATUS Pool::AllocatePages(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memoryType, UINTN pages,
                               EFI_PHYSICAL_ADDRESS *memory) {
  if (memory == nullptr || !IsValidPoolType(memoryType)) return EFI_INVALID_PARAMETER;
  if (type != AllocateAnyPages && type != AllocateMaxAddress && type != AllocateAddress) return EFI_INVALID_PARAMETER;
  // A Linux process cannot promise a physical address.
  if (type == AllocateAddress) return EFI_NOT_FOUND;
  // The limit is 196608 pages; checking it first also keeps the multiplication below from
  // overflowing.
  if (pages == 0 || pages > kLargestAllocation / kPageSize) return EFI_OUT_OF_RESOURCES;
  const UINTN bytes = pages * kPageSize;
  if (ShouldFail(bytes)) {
    ++failed_;
    return EFI_OUT_OF_RESOURCES;
  }
  void *block = std::aligned_alloc(kPageSize, bytes);
  if (block == nullptr) return EFI_OUT_OF_RESOURCES;
  // The limit applies to the last byte of the block, not its start. The host chose the address, so
  // a block that lies too high is given back and not retried.
  if (type == AllocateMaxAddress && reinterpret_cast<EFI_PHYSICAL_ADDRESS>(block) + bytes - 1 > *memory) {
    std::free(block);
    return EFI_NOT_FOUND;
  }
  std::memset(block, kFreshByte, bytes);
  live_[block] = Allocation{bytes, memoryType, ++serial_, true};
  *memory = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(block);
  return EFI_SUCCESS;
}

EFI_STATUS Pool::FreePages(EFI_PHYSICAL_ADDRESS memory, UINTN pages) {
  if (memory % kPageSize != 0) return EFI_INVALID_PARAMETER;
  // Page addresses are host addresses here.
  void *block = reinterpret_cast<void *>(memory);  // NOLINT(performance-no-int-to-ptr)
  auto it = live_.find(block);
  // The page count must be that of the whole allocation; freeing part of one gives EFI_NOT_FOUND.
  if (it == live_.end() || !it->second.Pages || it->second.Size != pages * kPageSize) return EFI_NOT_FOUND;
  std::memset(block, kPoisonByte, it->second.Size);
  live_.erase(it);
  std::free(block);
  return EFI_SUCCESS;
}

const Pool::Allocation *Pool::Find(const void *pointer) const {
  auto it = live_.find(pointer);
  return it == live_.end() ? nullptr : &it->second;
}

UINTN Pool::LiveBytes() const {
  UINTN total = 0;
  for (const auto &[pointer, allocation] : live_) total += allocation.Size;
  return total;
}

std::string Pool::LeakReport() const {
  std::vector<Allocation> leaks;
  // The map is ordered by address, so the lines are not in order of allocation; the serial in each
  // line tells that.
  for (const auto &[pointer, allocation] : live_) {
    if (allocation.Serial > epoch_) leaks.push_back(allocation);
  }
  if (leaks.empty()) return {};
  std::string report = std::to_string(leaks.size()) + " allocation(s) never freed:";
  UINTN total = 0;
  for (const Allocation &leak : leaks) {
    char line[128];
    std::snprintf(line, sizeof(line), "\n  #%llu: %zu bytes of %s%s", static_cast<unsigned long long>(leak.Serial),
                  static_cast<size_t>(leak.Size), TypeName(leak.Type), leak.Pages ? " (pages)" : "");
    report += line;
    total += leak.Size;
  }
  report +=
      "\n  " + std::to_string(total) + " bytes in all; set " + kTraceVariable + "=N to see where allocation #N is made";
  return report;
}

// Blocks go straight back to the host, without poison or pattern search. Clearing the map makes a
// second call, such as the one from the destructor, do nothing.
void Pool::ReleaseAll() {
  for (auto &[pointer, allocation] : live_) std::free(const_cast<void *>(pointer));
  live_.clear();
}

}  // namespace fake_uefi
