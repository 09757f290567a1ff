// The processor of the reference board: an AMD family 17h desktop part (model 08h, package type 2, the desktop
// socket), which is what the setup's processor-family tests look for, with the MSRs its board code reads.
#include "board/base/hwsim/registers.h"

namespace board::hwsim {
namespace {

// "AuthenticAMD" in the order EBX, EDX, ECX.
constexpr UINT32 kVendorEbx = 0x68747541;
constexpr UINT32 kVendorEdx = 0x69746E65;
constexpr UINT32 kVendorEcx = 0x444D4163;

constexpr UINT32 kMaxStandardLeaf = 0x0000000D;
constexpr UINT32 kMaxExtendedLeaf = 0x8000001F;
// Family 0Fh + extended family 08h = 17h, model 08h (extended model 0, base model 8), stepping 2.
constexpr UINT32 kSignature = 0x00800F82;
// Package type in bits 31..28 of leaf 0x80000001 EBX.
constexpr UINT32 kPackageTypeDesktop = 2u << 28;
// Leaf 1 EBX: 16 logical processors, a 64-byte cache line (8 quadwords), the first APIC id.
constexpr UINT32 kLeaf1Ebx = (16u << 16) | (8u << 8);
constexpr UINT32 kLeaf1Ecx = 0x7ED8320B;  // SSE3 to AVX, AES, RDRAND, as such parts report
constexpr UINT32 kLeaf1Edx = 0x178BFBFF;
constexpr UINT32 kLeaf80000001Ecx = 0x35C233FF;
constexpr UINT32 kLeaf80000001Edx = 0x2FD3FBFF;
// 48-bit physical and linear addresses; 16 threads (count - 1) with a 4-bit APIC id field.
constexpr UINT32 kAddressSizes = 0x00003030;
constexpr UINT32 kThreadCount = 0x0000400F;

// Caches, as leaf 0x80000006 tells them: L2 512 KB per core (8-way, 64-byte lines), L3 16 MB in 512 KB units
// (16-way).
constexpr UINT32 kLeaf80000006Ecx = (512u << 16) | (0x6u << 12) | (1u << 8) | 64u;
constexpr UINT32 kLeaf80000006Edx = (32u << 18) | (0x8u << 12) | (1u << 8) | 64u;
// The same caches per subleaf of leaf 0x8000001D: type, level, self-initialising, threads sharing it - 1 in EAX;
// ways - 1, partitions - 1, line size - 1 in EBX; sets - 1 in ECX. Two threads share a core's L1 and L2, eight
// threads (four cores) one 8 MB L3, so the processor's two add up to 16 MB.
struct CacheLeaf {
  UINT32 Eax, Ebx, Ecx;
};
constexpr UINT32 CacheEax(UINT32 type, UINT32 level, UINT32 sharedBy) {
  return type | (level << 5) | (1u << 8) | ((sharedBy - 1) << 14);
}
constexpr UINT32 CacheEbx(UINT32 ways) {
  return ((ways - 1) << 22) | 63u;  // one partition, 64-byte lines
}
constexpr UINT32 kCacheData = 1, kCacheCode = 2, kCacheUnified = 3;
constexpr CacheLeaf kCaches[] = {
    {CacheEax(kCacheData, 1, 2), CacheEbx(8), 63},        // 32 KB
    {CacheEax(kCacheCode, 1, 2), CacheEbx(4), 255},       // 64 KB
    {CacheEax(kCacheUnified, 2, 2), CacheEbx(8), 1023},   // 512 KB
    {CacheEax(kCacheUnified, 3, 8), CacheEbx(16), 8191},  // 8 MB
};
constexpr UINT32 kCacheLeaf = 0x8000001D;
// Leaf 0x8000001E EBX: two threads per core (count - 1 in bits 15..8), this is core 0; one node.
constexpr UINT32 kCoreLeaf = 0x8000001E;
constexpr UINT32 kLeaf8000001EEbx = 1u << 8;

constexpr char kBrand[] = "AMD 8-Core Desktop Processor";
constexpr UINT32 kBrandFirstLeaf = 0x80000002;
constexpr UINT32 kBrandLeaves = 3;

// MSRs.
constexpr UINT32 kMsrApicBase = 0x0000001B;
constexpr UINT32 kMsrMtrrDefaultType = 0x000002FF;
constexpr UINT32 kMsrFixed64k00000 = 0x00000250;
constexpr UINT32 kMsrFixed16k80000 = 0x00000258;
constexpr UINT32 kMsrFixed16kA0000 = 0x00000259;
constexpr UINT32 kMsrFixed4kC0000 = 0x00000268;  // C0000 to DFFFF in four registers
constexpr UINT32 kMsrFixed4kE0000 = 0x0000026C;  // E0000 to FFFFF in four registers
constexpr UINT32 kFixed4kRegistersPerRange = 4;
constexpr UINT32 kMsrSysCfg = 0xC0010010;
constexpr UINT32 kMsrTopMem = 0xC001001A;
constexpr UINT32 kMsrTopMem2 = 0xC001001D;
constexpr UINT32 kMsrMmioConfigBase = 0xC0010058;
constexpr UINT32 kMsrPatchLevel = 0x0000008B;

constexpr UINT64 kApicBase = 0xFEE00000 | (1u << 11) | (1u << 8);  // enabled, this is the boot processor
constexpr UINT64 kMtrrDefaultWriteBack = (1u << 11) | (1u << 10) | 0x06;
constexpr UINT64 kEveryRangeWriteBack = 0x0606060606060606;
constexpr UINT64 kEveryRangeUncached = 0;
// The firmware's shadow below 1 MiB is write-protected once POST has copied it.
constexpr UINT64 kEveryRangeWriteProtected = 0x0505050505050505;
// Fixed-range DRAM enable, variable-range DRAM enable, TOM2 enable, TOM2 write-back; the modify bit is off.
constexpr UINT64 kSysCfg = (1u << 18) | (1u << 20) | (1u << 21) | (1u << 22);
constexpr UINT64 kTopMem = 0x80000000;
constexpr UINT64 kTopMem2 = 0x0000000420000000;  // 16 GiB of memory with the hole below 4 GiB moved up
// The PCI configuration window at 0xF8000000, enabled, 64 buses (2^6).
constexpr UINT64 kMmioConfigBase = 0xF8000000 | (6u << 2) | 1u;
// The microcode revision the board's firmware loaded.
constexpr UINT64 kPatchLevel = 0x0800820D;

UINT32 BrandWord(UINT32 index) {
  UINT32 word = 0;
  for (UINT32 i = 0; i < 4; ++i) {
    const UINT32 at = index * 4 + i;
    const UINT8 c = at < sizeof(kBrand) - 1 ? static_cast<UINT8>(kBrand[at]) : 0;
    word |= UINT32{c} << (8 * i);
  }
  return word;
}

}  // namespace

void InstallProcessorDefaults() {
  SetCpuId(0, kAnySubleaf, {kMaxStandardLeaf, kVendorEbx, kVendorEcx, kVendorEdx});
  SetCpuId(1, kAnySubleaf, {kSignature, kLeaf1Ebx, kLeaf1Ecx, kLeaf1Edx});
  SetCpuId(0x80000000, kAnySubleaf, {kMaxExtendedLeaf, kVendorEbx, kVendorEcx, kVendorEdx});
  SetCpuId(0x80000001, kAnySubleaf, {kSignature, kPackageTypeDesktop, kLeaf80000001Ecx, kLeaf80000001Edx});
  for (UINT32 leaf = 0; leaf < kBrandLeaves; ++leaf) {
    const UINT32 word = leaf * 4;
    SetCpuId(kBrandFirstLeaf + leaf, kAnySubleaf,
             {BrandWord(word), BrandWord(word + 1), BrandWord(word + 2), BrandWord(word + 3)});
  }
  SetCpuId(0x80000006, kAnySubleaf, {0, 0, kLeaf80000006Ecx, kLeaf80000006Edx});
  SetCpuId(0x80000008, kAnySubleaf, {kAddressSizes, 0, kThreadCount, 0});
  constexpr UINT32 kCacheCount = sizeof(kCaches) / sizeof(kCaches[0]);
  for (UINT32 i = 0; i < kCacheCount; ++i) SetCpuId(kCacheLeaf, i, {kCaches[i].Eax, kCaches[i].Ebx, kCaches[i].Ecx, 0});
  SetCpuId(kCacheLeaf, kCacheCount, {0, 0, 0, 0});  // no further cache
  SetCpuId(kCoreLeaf, kAnySubleaf, {0, kLeaf8000001EEbx, 0, 0});

  SetMsr(kMsrApicBase, kApicBase);
  SetMsr(kMsrMtrrDefaultType, kMtrrDefaultWriteBack);
  SetMsr(kMsrFixed64k00000, kEveryRangeWriteBack);
  SetMsr(kMsrFixed16k80000, kEveryRangeWriteBack);
  SetMsr(kMsrFixed16kA0000, kEveryRangeUncached);  // the legacy video window
  for (UINT32 i = 0; i < kFixed4kRegistersPerRange; ++i) {
    SetMsr(kMsrFixed4kC0000 + i, kEveryRangeUncached);
    SetMsr(kMsrFixed4kE0000 + i, kEveryRangeWriteProtected);
  }
  SetMsr(kMsrSysCfg, kSysCfg);
  SetMsr(kMsrTopMem, kTopMem);
  SetMsr(kMsrTopMem2, kTopMem2);
  SetMsr(kMsrMmioConfigBase, kMmioConfigBase);
  SetMsr(kMsrPatchLevel, kPatchLevel);
}

}  // namespace board::hwsim
