#include "board/menu/system_facts.h"

namespace board::menu {
namespace {

// CPUID leaves.
constexpr UINT32 kVendorLeaf = 0x00000000;
constexpr UINT32 kSignatureLeaf = 0x00000001;
constexpr UINT32 kIntelCacheLeaf = 0x00000004;     // deterministic cache parameters
constexpr UINT32 kIntelTopologyLeaf = 0x0000000B;  // extended topology
constexpr UINT32 kExtendedBase = 0x80000000;
constexpr UINT32 kExtendedFeatures = 0x80000001;
constexpr UINT32 kBrandFirstLeaf = 0x80000002;
constexpr UINT32 kBrandLeaves = 3;
constexpr UINT32 kAmdCacheSizesLeaf = 0x80000006;
constexpr UINT32 kAmdCountsLeaf = 0x80000008;
constexpr UINT32 kAmdCacheLeaf = 0x8000001D;  // the same layout as leaf 4
constexpr UINT32 kAmdCoreLeaf = 0x8000001E;
// A processor answers at most a few dozen leaves in either range; a larger maximum is no processor's answer
// (an absent register file reads all ones).
constexpr UINT32 kMaxSaneLeaves = 0x100;

// "GenuineIntel" and "AuthenticAMD" in EBX, EDX, ECX.
constexpr UINT32 kIntelEbx = 0x756E6547, kIntelEdx = 0x49656E69, kIntelEcx = 0x6C65746E;
constexpr UINT32 kAmdEbx = 0x68747541, kAmdEdx = 0x69746E65, kAmdEcx = 0x444D4163;

constexpr UINT32 kAmdTopologyExtensions = 1u << 22;  // leaf 0x80000001 ECX
constexpr UINT32 kFirstAmdSmtFamily = 0x17;          // threads per core in leaf 0x8000001E from here on
constexpr UINT32 kFirstAmdPatchLevelFamily = 0x10;
constexpr UINT32 kFirstIntelSignatureFamily = 6;

// The deterministic cache leaves: types and the subleaves walked (L1 data, L1 code, L2, L3, a spare).
constexpr UINT32 kCacheTypeNone = 0, kCacheTypeData = 1, kCacheTypeUnified = 3;
constexpr UINT32 kMaxCacheSubleaves = 8;
// Leaf 0xB level types.
constexpr UINT32 kLevelTypeSmt = 1, kLevelTypeCore = 2;
constexpr UINT32 kMaxTopologyLevels = 8;

// The microcode revision: AMD's patch level (low half), Intel's signature (high half, valid after CPUID 1).
constexpr UINT32 kMsrMicrocodeRevision = 0x0000008B;

constexpr UINT64 kBytesPerKb = 1024;
constexpr UINT32 kKbPerMb = 1024;
constexpr UINT64 kPageSize = 4096;
constexpr UINT64 kBytesPerMb = 1024 * 1024;
// A cache larger than this is a misread register, not a cache.
constexpr UINT64 kMaxCacheKb = 4ull * 1024 * 1024;

UINT32 Bits(UINT32 value, UINT32 low, UINT32 count) {
  return (value >> low) & ((1u << count) - 1);
}

UINT32 Family(UINT32 signature) {
  const UINT32 base = Bits(signature, 8, 4);
  return base == 0xF ? base + Bits(signature, 20, 8) : base;
}

enum class Vendor { Other, Intel, Amd };

struct Leaves {
  const ProcessorAccess &Access;
  Vendor Maker;
  UINT32 MaxLeaf;
  UINT32 MaxExtended;  // 0 when the extended range is absent
  UINT32 Family;

  bool Has(UINT32 leaf) const { return leaf >= kExtendedBase ? MaxExtended >= leaf : MaxLeaf >= leaf; }
  VORN_CPUID_REGISTERS Get(UINT32 leaf, UINT32 subleaf = 0) const { return Access.CpuId(leaf, subleaf); }
};

Vendor VendorOf(const VORN_CPUID_REGISTERS &r) {
  if (r.Ebx == kIntelEbx && r.Edx == kIntelEdx && r.Ecx == kIntelEcx) return Vendor::Intel;
  if (r.Ebx == kAmdEbx && r.Edx == kAmdEdx && r.Ecx == kAmdEcx) return Vendor::Amd;
  return Vendor::Other;
}

void ReadBrand(const Leaves &cpu, ProcessorFacts &facts) {
  if (!cpu.Has(kBrandFirstLeaf + kBrandLeaves - 1)) return;
  char raw[kBrandChars + 1] = {};
  UINTN at = 0;
  for (UINT32 leaf = 0; leaf < kBrandLeaves; ++leaf) {
    const VORN_CPUID_REGISTERS r = cpu.Get(kBrandFirstLeaf + leaf);
    const UINT32 words[] = {r.Eax, r.Ebx, r.Ecx, r.Edx};
    for (const UINT32 word : words) {
      for (UINT32 byte = 0; byte < 4; ++byte) raw[at++] = static_cast<char>(Bits(word, 8 * byte, 8));
    }
  }
  // Processors pad the name with blanks on either side; it ends at its first NUL.
  UINTN start = 0;
  while (raw[start] == ' ') ++start;
  UINTN end = start;
  while (end < kBrandChars && raw[end] != '\0') ++end;
  while (end > start && raw[end - 1] == ' ') --end;
  for (UINTN i = start; i < end; ++i) facts.Brand[i - start] = raw[i];
  facts.Brand[end - start] = '\0';
}

void ReadCounts(const Leaves &cpu, ProcessorFacts &facts) {
  if (cpu.Maker == Vendor::Amd && cpu.Has(kAmdCountsLeaf)) {
    facts.Threads = Bits(cpu.Get(kAmdCountsLeaf).Ecx, 0, 8) + 1;
    UINT32 threadsPerCore = 1;
    if (cpu.Family >= kFirstAmdSmtFamily && cpu.Has(kAmdCoreLeaf)) {
      threadsPerCore = Bits(cpu.Get(kAmdCoreLeaf).Ebx, 8, 8) + 1;
    }
    facts.Cores = facts.Threads % threadsPerCore == 0 ? facts.Threads / threadsPerCore : 0;
    return;
  }
  if (cpu.Maker == Vendor::Intel && cpu.Has(kIntelTopologyLeaf)) {
    UINT32 threadsPerCore = 0;
    for (UINT32 level = 0; level < kMaxTopologyLevels; ++level) {
      const VORN_CPUID_REGISTERS r = cpu.Get(kIntelTopologyLeaf, level);
      const UINT32 type = Bits(r.Ecx, 8, 8);
      if (type == kLevelTypeSmt) threadsPerCore = Bits(r.Ebx, 0, 16);
      if (type == kLevelTypeCore) facts.Threads = Bits(r.Ebx, 0, 16);
      if (type == 0) break;
    }
    if (threadsPerCore != 0 && facts.Threads % threadsPerCore == 0) facts.Cores = facts.Threads / threadsPerCore;
  }
}

// Walks a deterministic cache leaf: one core's L2, and the L3 of every instance together.
bool ReadDeterministicCaches(const Leaves &cpu, UINT32 leaf, ProcessorFacts &facts) {
  bool found = false;
  for (UINT32 subleaf = 0; subleaf < kMaxCacheSubleaves; ++subleaf) {
    const VORN_CPUID_REGISTERS r = cpu.Get(leaf, subleaf);
    const UINT32 type = Bits(r.Eax, 0, 5);
    if (type == kCacheTypeNone) break;
    const UINT32 level = Bits(r.Eax, 5, 3);
    if ((type != kCacheTypeData && type != kCacheTypeUnified) || (level != 2 && level != 3)) continue;
    const UINT64 ways = Bits(r.Ebx, 22, 10) + 1ull;
    const UINT64 partitions = Bits(r.Ebx, 12, 10) + 1ull;
    const UINT64 lineSize = Bits(r.Ebx, 0, 12) + 1ull;
    const UINT64 sets = r.Ecx + 1ull;
    // Ways, partitions and line size give at most 2^32 bytes; only a misread set count overflows the product.
    UINT64 bytes = 0;
    if (__builtin_mul_overflow(ways * partitions * lineSize, sets, &bytes)) continue;
    const UINT64 kilobytes = bytes / kBytesPerKb;
    if (kilobytes == 0 || kilobytes > kMaxCacheKb) continue;
    if (level == 2) {
      facts.L2Kb = static_cast<UINT32>(kilobytes);
    } else {
      const UINT32 sharedBy = Bits(r.Eax, 14, 12) + 1;
      const UINT32 instances = facts.Threads == 0 ? 1 : (facts.Threads + sharedBy - 1) / sharedBy;
      const UINT64 total = kilobytes * instances;
      facts.L3Kb = total > kMaxCacheKb ? 0 : static_cast<UINT32>(total);
    }
    found = true;
  }
  return found;
}

void ReadCaches(const Leaves &cpu, ProcessorFacts &facts) {
  if (cpu.Maker == Vendor::Intel && cpu.Has(kIntelCacheLeaf) && ReadDeterministicCaches(cpu, kIntelCacheLeaf, facts)) {
    return;
  }
  if (cpu.Maker != Vendor::Amd) return;
  const bool topology = cpu.Has(kExtendedFeatures) && (cpu.Get(kExtendedFeatures).Ecx & kAmdTopologyExtensions) != 0;
  if (topology && cpu.Has(kAmdCacheLeaf) && ReadDeterministicCaches(cpu, kAmdCacheLeaf, facts)) return;
  if (!cpu.Has(kAmdCacheSizesLeaf)) return;
  // The older leaf: L2 in KB per core, L3 in 512 KB units for the processor.
  const VORN_CPUID_REGISTERS r = cpu.Get(kAmdCacheSizesLeaf);
  facts.L2Kb = Bits(r.Ecx, 16, 16);
  facts.L3Kb = Bits(r.Edx, 18, 14) * 512;
}

void ReadMicrocode(const Leaves &cpu, ProcessorFacts &facts) {
  // Only where the processor has the register: reading an MSR it lacks faults.
  if (cpu.Maker == Vendor::Amd && cpu.Family >= kFirstAmdPatchLevelFamily) {
    facts.Microcode = static_cast<UINT32>(cpu.Access.ReadMsr(kMsrMicrocodeRevision));
  } else if (cpu.Maker == Vendor::Intel && cpu.Family >= kFirstIntelSignatureFamily) {
    // The signature is loaded into the register by CPUID leaf 1 after the register is cleared.
    cpu.Access.WriteMsr(kMsrMicrocodeRevision, 0);
    cpu.Get(kSignatureLeaf);
    facts.Microcode = static_cast<UINT32>(cpu.Access.ReadMsr(kMsrMicrocodeRevision) >> 32);
  }
}

// Appends to a fact text, keeping room for the terminator; false once it is full.
class TextWriter {
 public:
  explicit TextWriter(FactText &out) : out_(out) { out_.Text[0] = 0; }
  void Char(CHAR16 c) {
    if (length_ + 1 < kFactTextChars) {
      out_.Text[length_++] = c;
      out_.Text[length_] = 0;
    }
  }
  void Ascii(const char *text) {
    for (; *text != '\0'; ++text) Char(static_cast<CHAR16>(*text));
  }
  void Decimal(UINT64 value) {
    char digits[20];
    UINTN count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) Char(static_cast<CHAR16>(digits[--count]));
  }
  void Hex(UINT32 value, UINTN digits) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (UINTN i = digits; i-- > 0;) Char(static_cast<CHAR16>(kDigits[(value >> (4 * i)) & 0xF]));
  }
  UINTN Length() const { return length_; }

 private:
  FactText &out_;
  UINTN length_ = 0;
};

bool Empty(FactText &out) {
  out.Text[0] = 0;
  return false;
}

}  // namespace

ProcessorFacts ReadProcessorFacts(const ProcessorAccess &access) {
  ProcessorFacts facts = {};
  const VORN_CPUID_REGISTERS vendor = access.CpuId(kVendorLeaf, 0);
  if (vendor.Eax == 0 || vendor.Eax >= kMaxSaneLeaves) return facts;
  const UINT32 maxExtended = access.CpuId(kExtendedBase, 0).Eax;
  const bool extended = maxExtended > kExtendedBase && maxExtended < kExtendedBase + kMaxSaneLeaves;
  const Leaves cpu = {access, VendorOf(vendor), vendor.Eax, extended ? maxExtended : 0,
                      Family(access.CpuId(kSignatureLeaf, 0).Eax)};
  ReadBrand(cpu, facts);
  ReadCounts(cpu, facts);
  ReadCaches(cpu, facts);
  ReadMicrocode(cpu, facts);
  return facts;
}

UINT64 MemoryMapTotalMb(const EFI_MEMORY_DESCRIPTOR *map, UINTN mapSize, UINTN descriptorSize) {
  if (map == nullptr || descriptorSize < sizeof(EFI_MEMORY_DESCRIPTOR)) return 0;
  UINT64 pages = 0;
  const auto *bytes = reinterpret_cast<const UINT8 *>(map);
  for (UINTN at = 0; at + descriptorSize <= mapSize; at += descriptorSize) {
    const auto *entry = reinterpret_cast<const EFI_MEMORY_DESCRIPTOR *>(bytes + at);
    switch (entry->Type) {
      case EfiReservedMemoryType:
      case EfiUnusableMemory:
      case EfiMemoryMappedIO:
      case EfiMemoryMappedIOPortSpace:
      case EfiPalCode:
        continue;
      default:
        if (entry->Type >= EfiMaxMemoryType) continue;  // a type of a later specification
        pages += entry->NumberOfPages;
    }
  }
  return pages / (kBytesPerMb / kPageSize);
}

bool FormatProcessorName(const char *name, FactText &out) {
  TextWriter text(out);
  if (name == nullptr) return false;
  bool blank = false;
  for (const char *c = name; *c != '\0'; ++c) {
    if (*c < ' ' || *c > '~') continue;  // the record is ASCII; anything else is dropped
    if (*c == ' ') {
      blank = text.Length() != 0;
      continue;
    }
    if (blank) text.Char(' ');
    blank = false;
    text.Char(static_cast<CHAR16>(*c));
  }
  return text.Length() != 0;
}

bool FormatCoresThreads(UINT32 cores, UINT32 threads, FactText &out) {
  if (cores == 0 || threads < cores) return Empty(out);
  TextWriter text(out);
  text.Decimal(cores);
  text.Ascii(" / ");
  text.Decimal(threads);
  return true;
}

bool FormatCacheSize(UINT32 kilobytes, FactText &out) {
  if (kilobytes == 0) return Empty(out);
  TextWriter text(out);
  if (kilobytes % kKbPerMb == 0) {
    text.Decimal(kilobytes / kKbPerMb);
    text.Ascii(" MB");
  } else {
    text.Decimal(kilobytes);
    text.Ascii(" KB");
  }
  return true;
}

bool FormatMicrocode(UINT32 revision, FactText &out) {
  if (revision == 0 || revision == 0xFFFFFFFF) return Empty(out);  // not loaded, or no register
  TextWriter text(out);
  text.Ascii("0x");
  text.Hex(revision, 8);
  return true;
}

bool FormatMemorySize(UINT64 megabytes, FactText &out) {
  if (megabytes == 0) return Empty(out);
  TextWriter text(out);
  text.Decimal(megabytes);
  text.Ascii(" MB");
  return true;
}

}  // namespace board::menu
