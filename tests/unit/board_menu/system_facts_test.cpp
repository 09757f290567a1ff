// The board menu's information rows: what CPUID tables of a few processors decode to, the memory map's total,
// and the texts the rows show.
#include "board/menu/system_facts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/unit/board_menu/cpu_table.h"

namespace {

using board::menu::FactText;
using board::menu::ProcessorFacts;
using test_cpu::CpuTable;

std::string Narrow(const FactText &text) {
  std::string out;
  for (const CHAR16 *c = text.Text; *c != 0; ++c) out += static_cast<char>(*c);
  return out;
}

struct ProcessorCase {
  const char *Name;
  CpuTable Table;
  const char *Brand;
  UINT32 Cores, Threads, L2Kb, L3Kb, Microcode;
};

class ProcessorFactsTest : public ::testing::TestWithParam<ProcessorCase> {};

TEST_P(ProcessorFactsTest, DecodesWhatTheProcessorTells) {
  const ProcessorCase &c = GetParam();
  CpuTable table = c.Table;
  const ProcessorFacts facts = board::menu::ReadProcessorFacts(test_cpu::Use(table));
  EXPECT_STREQ(facts.Brand, c.Brand);
  EXPECT_EQ(facts.Cores, c.Cores);
  EXPECT_EQ(facts.Threads, c.Threads);
  EXPECT_EQ(facts.L2Kb, c.L2Kb);
  EXPECT_EQ(facts.L3Kb, c.L3Kb);
  EXPECT_EQ(facts.Microcode, c.Microcode);
}

INSTANTIATE_TEST_SUITE_P(
    Processors, ProcessorFactsTest,
    ::testing::Values(
        // Two threads per core and two 8 MB L3 caches of eight threads each, from the topology leaves.
        ProcessorCase{"BoardDesktopPart", test_cpu::BoardDesktopPart(), "AMD 8-Core Desktop Processor", 8, 16, 512,
                      16384, 0x0800820D},
        // No topology extensions: counts from leaf 0x80000008 alone (no SMT before family 17h), caches from
        // leaf 0x80000006.
        ProcessorCase{"OlderAmdPart", test_cpu::OlderAmdPart(), "AMD Quad Module Processor", 8, 8, 2048, 8192,
                      0x06000852},
        // Leaf 4 and leaf 0xB; the microcode signature appears only after the register is cleared and leaf 1 runs.
        ProcessorCase{"IntelPart", test_cpu::IntelPart(), "Hexa-Core Test CPU @ 3.70GHz", 6, 12, 256, 12288, 0xB4},
        // Absent registers read all ones, or nothing at all: every fact is unknown.
        ProcessorCase{"AllOnes", test_cpu::AllOnes(), "", 0, 0, 0, 0, 0},
        ProcessorCase{"Silent", CpuTable{}, "", 0, 0, 0, 0, 0},
        // A maker whose leaves are not known: its name only, and no MSR is read.
        ProcessorCase{"OtherMaker", test_cpu::OtherMaker(), "Other Maker CPU", 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ProcessorCase> &info) { return std::string(info.param.Name); });

TEST(ProcessorFacts, NoMsrIsReadOfAProcessorThatMayLackIt) {
  CpuTable table = test_cpu::OtherMaker();
  board::menu::ReadProcessorFacts(test_cpu::Use(table));
  EXPECT_EQ(table.MsrReads, 0u);
  EXPECT_EQ(table.MsrWrites, 0u);
}

TEST(ProcessorFacts, ABrandWithoutAnEndIsCutAtItsFortyEightCharacters) {
  CpuTable table = test_cpu::BoardDesktopPart();
  test_cpu::SetBrand(table, std::string(48, 'X'));
  const ProcessorFacts facts = board::menu::ReadProcessorFacts(test_cpu::Use(table));
  EXPECT_EQ(std::string(facts.Brand), std::string(48, 'X'));
}

TEST(ProcessorFacts, AMisreadCacheLeafGivesNoSize) {
  CpuTable table = test_cpu::IntelPart();
  // Every field at its largest: far beyond any cache.
  table.Leaves[{4, 2}] = {0x00000043, 0xFFFFFFFF, 0xFFFFFFFF, 0};
  const ProcessorFacts facts = board::menu::ReadProcessorFacts(test_cpu::Use(table));
  EXPECT_EQ(facts.L2Kb, 0u);
  EXPECT_EQ(facts.L3Kb, 12288u);
}

struct MapEntry {
  UINT32 Type;
  UINT64 Pages;
};

UINT64 TotalOf(const std::vector<MapEntry> &entries, UINTN descriptorSize, UINTN cut = 0) {
  std::vector<UINT8> map(entries.size() * descriptorSize + sizeof(EFI_MEMORY_DESCRIPTOR));
  for (size_t i = 0; i < entries.size(); ++i) {
    EFI_MEMORY_DESCRIPTOR d = {};
    d.Type = entries[i].Type;
    d.NumberOfPages = entries[i].Pages;
    std::memcpy(map.data() + i * descriptorSize, &d, sizeof(d));
  }
  return board::menu::MemoryMapTotalMb(reinterpret_cast<const EFI_MEMORY_DESCRIPTOR *>(map.data()),
                                       entries.size() * descriptorSize - cut, descriptorSize);
}

TEST(MemoryMapTotal, CountsRamOfEveryKindAndNothingElse) {
  const std::vector<MapEntry> map = {{EfiConventionalMemory, 0x3F200}, {EfiBootServicesData, 0x800},
                                     {EfiRuntimeServicesCode, 0x100},  {EfiACPIReclaimMemory, 0x100},
                                     {EfiACPIMemoryNVS, 0x200},        {EfiLoaderData, 0x200},
                                     {EfiReservedMemoryType, 0x10000}, {EfiMemoryMappedIO, 0x100000},
                                     {EfiUnusableMemory, 0x100},       {EfiMaxMemoryType + 3, 0x10000}};
  // 0x40000 pages of RAM: 1 GiB.
  EXPECT_EQ(TotalOf(map, sizeof(EFI_MEMORY_DESCRIPTOR)), 1024u);
  // The firmware's descriptors may be larger than the structure: the stride is the descriptor size.
  EXPECT_EQ(TotalOf(map, sizeof(EFI_MEMORY_DESCRIPTOR) + 8), 1024u);
  // A part of a descriptor at the end is not read.
  EXPECT_EQ(
      TotalOf({{EfiConventionalMemory, 0x100}, {EfiConventionalMemory, 0x100000}}, sizeof(EFI_MEMORY_DESCRIPTOR), 1),
      1u);
  // Below a whole MiB: nothing to show.
  EXPECT_EQ(TotalOf({{EfiConventionalMemory, 0xFF}}, sizeof(EFI_MEMORY_DESCRIPTOR)), 0u);
  EXPECT_EQ(board::menu::MemoryMapTotalMb(nullptr, 0, sizeof(EFI_MEMORY_DESCRIPTOR)), 0u);
  EXPECT_EQ(TotalOf(map, sizeof(EFI_MEMORY_DESCRIPTOR) - 8), 0u);  // a descriptor size no firmware gives
}

enum class Kind { Name, Counts, Cache, Microcode, Memory };

struct FormatCase {
  Kind What;
  const char *Name;  // for Kind::Name; the others use the numbers
  UINT64 First, Second;
  const char *Expected;  // nullptr: unknown, the row keeps "Unknown"
};

class FactTextTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FactTextTest, ShowsTheValueOrNothing) {
  const FormatCase &c = GetParam();
  FactText out;
  std::memset(&out, 0x55, sizeof(out));  // no stale text may survive a refusal
  bool known = false;
  switch (c.What) {
    case Kind::Name:
      known = board::menu::FormatProcessorName(c.Name, out);
      break;
    case Kind::Counts:
      known = board::menu::FormatCoresThreads(static_cast<UINT32>(c.First), static_cast<UINT32>(c.Second), out);
      break;
    case Kind::Cache:
      known = board::menu::FormatCacheSize(static_cast<UINT32>(c.First), out);
      break;
    case Kind::Microcode:
      known = board::menu::FormatMicrocode(static_cast<UINT32>(c.First), out);
      break;
    case Kind::Memory:
      known = board::menu::FormatMemorySize(c.First, out);
      break;
  }
  EXPECT_EQ(known, c.Expected != nullptr);
  EXPECT_EQ(Narrow(out), c.Expected != nullptr ? c.Expected : "");
}

const std::string kLongName(100, 'N');

INSTANTIATE_TEST_SUITE_P(
    Rows, FactTextTest,
    ::testing::Values(
        FormatCase{Kind::Name, "VX-8 Eight-Core Processor @ 3.60GHz", 0, 0, "VX-8 Eight-Core Processor @ 3.60GHz"},
        FormatCase{Kind::Name, "   AMD  8-Core\t Desktop   Processor  ", 0, 0, "AMD 8-Core Desktop Processor"},
        FormatCase{Kind::Name,
                   "\x01\x7F\xC3\xA9"
                   "Core",
                   0, 0, "Core"},
        FormatCase{Kind::Name, "     ", 0, 0, nullptr}, FormatCase{Kind::Name, "", 0, 0, nullptr},
        FormatCase{Kind::Name, nullptr, 0, 0, nullptr},
        // Cut to the text's room, never past it.
        FormatCase{Kind::Name, kLongName.c_str(), 0, 0,
                   "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
        FormatCase{Kind::Counts, nullptr, 8, 16, "8 / 16"}, FormatCase{Kind::Counts, nullptr, 4, 4, "4 / 4"},
        FormatCase{Kind::Counts, nullptr, 0, 16, nullptr}, FormatCase{Kind::Counts, nullptr, 8, 0, nullptr},
        FormatCase{Kind::Cache, nullptr, 512, 0, "512 KB"}, FormatCase{Kind::Cache, nullptr, 16384, 0, "16 MB"},
        FormatCase{Kind::Cache, nullptr, 1024, 0, "1 MB"}, FormatCase{Kind::Cache, nullptr, 1280, 0, "1280 KB"},
        FormatCase{Kind::Cache, nullptr, 0, 0, nullptr},
        FormatCase{Kind::Microcode, nullptr, 0x0A201016, 0, "0x0A201016"},
        FormatCase{Kind::Microcode, nullptr, 0xB4, 0, "0x000000B4"},
        FormatCase{Kind::Microcode, nullptr, 0, 0, nullptr},
        FormatCase{Kind::Microcode, nullptr, 0xFFFFFFFF, 0, nullptr},
        FormatCase{Kind::Memory, nullptr, 16384, 0, "16384 MB"},
        FormatCase{Kind::Memory, nullptr, 0xFFFFFFFFFFFFFFFF, 0, "18446744073709551615 MB"},
        FormatCase{Kind::Memory, nullptr, 0, 0, nullptr}));

}  // namespace
