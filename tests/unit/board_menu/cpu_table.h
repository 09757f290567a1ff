// CPUID tables of a few processors for the board menu's tests, and the access that answers from one.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "board/menu/system_facts.h"

namespace test_cpu {

inline constexpr UINT32 kAnySubleaf = 0xFFFFFFFF;
inline constexpr UINT32 kMicrocodeMsr = 0x8B;

struct CpuTable {
  std::map<std::pair<UINT32, UINT32>, VORN_CPUID_REGISTERS> Leaves;
  // Reads all ones when set: a register file that is not there.
  bool Absent = false;
  // AMD: the patch level as it reads. Intel: the signature that leaf 1 loads into the high half once cleared.
  UINT64 Microcode = 0;
  bool IntelSignature = false;
  UINT64 MsrValue = 0;
  bool Cleared = false;
  unsigned MsrReads = 0, MsrWrites = 0;
};

inline CpuTable *gTable = nullptr;

inline VORN_CPUID_REGISTERS TableCpuId(UINT32 leaf, UINT32 subleaf) {
  if (gTable->Absent) return {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  if (leaf == 1 && gTable->IntelSignature && gTable->Cleared) gTable->MsrValue = gTable->Microcode << 32;
  auto found = gTable->Leaves.find({leaf, subleaf});
  if (found == gTable->Leaves.end()) found = gTable->Leaves.find({leaf, kAnySubleaf});
  return found == gTable->Leaves.end() ? VORN_CPUID_REGISTERS{} : found->second;
}

inline UINT64 TableReadMsr(UINT32 index) {
  ++gTable->MsrReads;
  if (index != kMicrocodeMsr) return 0;
  return gTable->IntelSignature ? gTable->MsrValue : gTable->Microcode;
}

inline void TableWriteMsr(UINT32 index, UINT64 value) {
  ++gTable->MsrWrites;
  if (index != kMicrocodeMsr) return;
  gTable->MsrValue = value;
  gTable->Cleared = value == 0;
}

inline board::menu::ProcessorAccess Use(CpuTable &table) {
  gTable = &table;
  return {TableCpuId, TableReadMsr, TableWriteMsr};
}

inline UINT32 Word(const std::string &text, size_t at) {
  UINT32 word = 0;
  for (size_t i = 0; i < 4; ++i) {
    const unsigned char c = at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    word |= UINT32{c} << (8 * i);
  }
  return word;
}

inline void SetBrand(CpuTable &table, const std::string &brand) {
  for (UINT32 leaf = 0; leaf < 3; ++leaf) {
    const size_t at = leaf * 16;
    table.Leaves[{0x80000002 + leaf, kAnySubleaf}] = {Word(brand, at), Word(brand, at + 4), Word(brand, at + 8),
                                                      Word(brand, at + 12)};
  }
}

// "AuthenticAMD" / "GenuineIntel" in EBX, EDX, ECX.
inline VORN_CPUID_REGISTERS AmdVendor(UINT32 maxLeaf) {
  return {maxLeaf, 0x68747541, 0x444D4163, 0x69746E65};
}
inline VORN_CPUID_REGISTERS IntelVendor(UINT32 maxLeaf) {
  return {maxLeaf, 0x756E6547, 0x6C65746E, 0x49656E69};
}

// A cache subleaf of leaf 4 or 0x8000001D: one partition, 64-byte lines.
inline VORN_CPUID_REGISTERS Cache(UINT32 type, UINT32 level, UINT32 sharedBy, UINT32 ways, UINT32 sets) {
  return {type | (level << 5) | (1u << 8) | ((sharedBy - 1) << 14), ((ways - 1) << 22) | 63u, sets - 1, 0};
}

// The reference board's family 17h desktop part.
inline CpuTable BoardDesktopPart() {
  CpuTable t;
  t.Leaves[{0, kAnySubleaf}] = AmdVendor(0xD);
  t.Leaves[{1, kAnySubleaf}] = {0x00800F82, 0x00100800, 0x7ED8320B, 0x178BFBFF};
  t.Leaves[{0x80000000, kAnySubleaf}] = AmdVendor(0x8000001F);
  t.Leaves[{0x80000001, kAnySubleaf}] = {0x00800F82, 0x20000000, 0x35C233FF, 0x2FD3FBFF};
  SetBrand(t, "AMD 8-Core Desktop Processor                    ");
  t.Leaves[{0x80000006, kAnySubleaf}] = {0, 0, 0x02006140, 0x00808140};
  t.Leaves[{0x80000008, kAnySubleaf}] = {0x3030, 0, 0x400F, 0};
  t.Leaves[{0x8000001D, 0}] = Cache(1, 1, 2, 8, 64);
  t.Leaves[{0x8000001D, 1}] = Cache(2, 1, 2, 4, 256);
  t.Leaves[{0x8000001D, 2}] = Cache(3, 2, 2, 8, 1024);
  t.Leaves[{0x8000001D, 3}] = Cache(3, 3, 8, 16, 8192);
  t.Leaves[{0x8000001E, kAnySubleaf}] = {0, 0x100, 0, 0};
  t.Microcode = 0x0800820D;
  return t;
}

// A family 15h part: no topology extensions, so the older cache leaf.
inline CpuTable OlderAmdPart() {
  CpuTable t;
  t.Leaves[{0, kAnySubleaf}] = AmdVendor(0xD);
  t.Leaves[{1, kAnySubleaf}] = {0x00600F20, 0, 0, 0};
  t.Leaves[{0x80000000, kAnySubleaf}] = AmdVendor(0x8000001E);
  t.Leaves[{0x80000001, kAnySubleaf}] = {0x00600F20, 0, 0, 0};
  SetBrand(t, "AMD Quad Module Processor");
  t.Leaves[{0x80000006, kAnySubleaf}] = {0, 0, 2048u << 16, 16u << 18};
  t.Leaves[{0x80000008, kAnySubleaf}] = {0x3030, 0, 0x7, 0};
  // Cores per compute unit in the place later parts give threads per core: not read before family 17h.
  t.Leaves[{0x8000001E, kAnySubleaf}] = {0, 0x100, 0, 0};
  t.Microcode = 0x06000852;
  return t;
}

inline CpuTable IntelPart() {
  CpuTable t;
  t.Leaves[{0, kAnySubleaf}] = IntelVendor(0x16);
  t.Leaves[{1, kAnySubleaf}] = {0x000906EA, 0, 0, 0};
  t.Leaves[{4, 0}] = Cache(1, 1, 2, 8, 64);
  t.Leaves[{4, 1}] = Cache(2, 1, 2, 8, 64);
  t.Leaves[{4, 2}] = Cache(3, 2, 2, 4, 1024);
  t.Leaves[{4, 3}] = Cache(3, 3, 16, 16, 12288);
  t.Leaves[{0xB, 0}] = {1, 2, 0x100, 0};
  t.Leaves[{0xB, 1}] = {4, 12, 0x201, 0};
  t.Leaves[{0xB, 2}] = {0, 0, 2, 0};
  t.Leaves[{0x80000000, kAnySubleaf}] = {0x80000008, 0, 0, 0};
  SetBrand(t, "       Hexa-Core Test CPU @ 3.70GHz");
  t.Microcode = 0xB4;
  t.IntelSignature = true;
  return t;
}

inline CpuTable AllOnes() {
  CpuTable t;
  t.Absent = true;
  return t;
}

inline CpuTable OtherMaker() {
  CpuTable t;
  t.Leaves[{0, kAnySubleaf}] = {0xD, 0x12345678, 0x12345678, 0x12345678};
  t.Leaves[{1, kAnySubleaf}] = {0x00000F00, 0, 0, 0};
  t.Leaves[{0x80000000, kAnySubleaf}] = {0x80000008, 0, 0, 0};
  SetBrand(t, "Other Maker CPU");
  t.Leaves[{0x80000008, kAnySubleaf}] = {0x3030, 0, 0x3, 0};
  t.Microcode = 0x1234;
  return t;
}

}  // namespace test_cpu
