// What the board menu's information rows show: the processor as CPUID and its microcode MSR describe it, and the
// installed memory, each as the one language-neutral text of its row ("8 / 16", "512 KB", "16384 MB").
#pragma once

#include "protocols/hw_sim.h"
#include "uefi/base.h"
#include "uefi/boot_services.h"

namespace board::menu {

// Where the processor's registers are read: the board's registers, or a test's table.
struct ProcessorAccess {
  VORN_CPUID_REGISTERS (*CpuId)(UINT32 leaf, UINT32 subleaf);
  UINT64 (*ReadMsr)(UINT32 index);
  void (*WriteMsr)(UINT32 index, UINT64 value);
};

// The brand string of CPUID leaves 0x80000002..4: 48 characters.
inline constexpr UINTN kBrandChars = 48;

// Each number is 0 when the processor does not tell it.
struct ProcessorFacts {
  char Brand[kBrandChars + 1];  // NUL-terminated, blanks at either end dropped; empty when none
  UINT32 Cores;
  UINT32 Threads;
  UINT32 L2Kb;       // one core's L2 cache
  UINT32 L3Kb;       // all of the processor's L3 cache
  UINT32 Microcode;  // the loaded microcode's revision
};

ProcessorFacts ReadProcessorFacts(const ProcessorAccess &access);

// The total of the memory map's RAM (every type but reserved, unusable, MMIO and PAL code), in whole MiB.
UINT64 MemoryMapTotalMb(const EFI_MEMORY_DESCRIPTOR *map, UINTN mapSize, UINTN descriptorSize);

// Room for the longest row text: a board's processor name of a few dozen characters.
inline constexpr UINTN kFactTextChars = 64;

struct FactText {
  CHAR16 Text[kFactTextChars];
};

// Each formatter returns false, leaving `out` empty, for a value it cannot show: the row then keeps its
// translated "Unknown".
// A name in ASCII: printable characters only, runs of blanks as one, none at either end.
bool FormatProcessorName(const char *name, FactText &out);
// "8 / 16".
bool FormatCoresThreads(UINT32 cores, UINT32 threads, FactText &out);
// "512 KB", "16 MB": whole MiB as MB, anything else as KB.
bool FormatCacheSize(UINT32 kilobytes, FactText &out);
// "0x0800820D".
bool FormatMicrocode(UINT32 revision, FactText &out);
// "16384 MB".
bool FormatMemorySize(UINT64 megabytes, FactText &out);

}  // namespace board::menu
