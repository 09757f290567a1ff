/*
 * Simulates two memory controllers behind two memory-mapped windows: one holds the select
 * register, the other the timing registers with the PHY index/data pair among them. A write to the
 * select register decides which controller the second window reaches from then on. All state is in
 * gDram; the window handlers go through Selected, while the public setters name a controller and
 * leave the selection alone. StartDramRegisters puts back the defaults, so values set before it
 * are lost.
 */
#include "board/base/fans/dram_registers.h"

#include "board/base/hwsim/pci_window.h"
#include "board/base/hwsim/registers.h"

namespace board::fans {
namespace {

// Device 0x18 of bus 0 in the configuration window.
constexpr UINT64 kFunction1 = hwsim::kPciWindowBase + (0x18u << 15) + (1u << 12);
// The device number is shifted by 15 and the function by 12, so this window lies at offset 0xC0000
// + 0x2000 = 0xC2000.
constexpr UINT64 kFunction2 = hwsim::kPciWindowBase + (0x18u << 15) + (2u << 12);
constexpr UINT16 kRegControllerSelect = 0x10C;
constexpr UINT32 kControllerSelectMask = 0x7;
// Function 2's registers that belong to the selected controller.
constexpr UINT16 kTimingFirst = 0x40;
// One past the last register, 0x2A0, which makes (0x2A4 - 0x40) / 4 = 153 words.
constexpr UINT16 kTimingEnd = 0x2A4;
constexpr UINT16 kRegPhyIndex = 0x98;
constexpr UINT16 kRegPhyData = 0x9C;
constexpr UINT32 kPhyDone = 1u << 31;
constexpr size_t kTimingWords = (kTimingEnd - kTimingFirst) / 4;
constexpr size_t kMaxPhyRegisters = 16;

struct PhyRegister {
  UINT32 Index;
  UINT32 Value;
};

struct Controller {
  // Indexed by (register - 0x40) / 4, so 0x200 is word 112. Reads of the PHY pair are not answered
  // from here.
  UINT32 Timing[kTimingWords];
  PhyRegister Phy[kMaxPhyRegisters];
  size_t PhyCount;
  UINT32 PhyIndex;
  bool PhyDone;
};

struct DramState {
  Controller Controllers[kDramControllers];
  UINT32 Select;
  bool PhyStuck;
};
DramState gDram;

// The mask leaves 0 to 7 for two controllers: 0 is the first and every other value the second, so
// the index stays in range.
Controller &Selected() {
  return gDram.Controllers[(gDram.Select & kControllerSelectMask) == 0 ? 0 : 1];
}

// DDR4-3200 22-22-22-52 on both channels, as such a module's controller is programmed.
struct DefaultTiming {
  UINT16 Reg;
  UINT32 Value;
};
constexpr DefaultTiming kDefaults[] = {
    {0x40, 0x00000001},   // chip select 0 enabled
    {0x94, 0x00100000},   // 2T command rate off, gear-down mode on (bit 20)
    {0x200, 0x34161616},  // tCL 22, tRCDRD 22, tRCDWR 22, tRAS 52
    {0x204, 0x0C160C4A},  // tRC 74, tRP 22 in bits 16..21, tRTP 12 ...
    {0x208, 0x2D012C00},  // tRFC
    {0x20C, 0x1A30880C}, {0x214, 0x00040806}, {0x218, 0x4C060404}, {0x21C, 0x08100806}, {0x220, 0x00010C08},
    {0x224, 0x18000C10}, {0x228, 0x00000E0E}, {0x22C, 0x0C000016}, {0x2A0, 0x02300230},  // tRFC2 on both halves
};
constexpr PhyRegister kPhyDefaults[] = {
    {0x3041, 7}, {0x209041, 15}, {0x4041, 3}, {0x102041, 31}, {0x10041, 52}, {0x18041, 48}, {0x1B04D, 5},
};

UINT64 ReadSelect(UINT64, VORN_HW_WIDTH) {
  return gDram.Select;
}
void WriteSelect(UINT64, VORN_HW_WIDTH, UINT64 value) {
  gDram.Select = static_cast<UINT32>(value);
}

// An index that was never set reads as 0.
UINT32 PhyValue(const Controller &c, UINT32 index) {
  for (size_t i = 0; i < c.PhyCount; ++i) {
    if (c.Phy[i].Index == index) return c.Phy[i].Value;
  }
  return 0;
}

// Offsets from kTimingFirst, read and written as whole registers.
UINT64 ReadTiming(UINT64 offset, VORN_HW_WIDTH) {
  Controller &c = Selected();
  // Rounds down to the whole register: offset 0x5A gives 0x40 + 0x58 = 0x98.
  const UINT64 reg = kTimingFirst + (offset & ~UINT64{3});
  if (reg == kRegPhyIndex) return c.PhyIndex | (c.PhyDone ? kPhyDone : 0);
  if (reg == kRegPhyData) return PhyValue(c, c.PhyIndex);
  return c.Timing[offset / 4];
}
void WriteTiming(UINT64 offset, VORN_HW_WIDTH, UINT64 value) {
  Controller &c = Selected();
  const UINT64 reg = kTimingFirst + (offset & ~UINT64{3});
  if (reg == kRegPhyIndex) {
    // Writing the index starts a PHY read, which is done at once unless PhyStuck is set. Bit 31 is
    // dropped because reads report the done state there.
    c.PhyIndex = static_cast<UINT32>(value) & ~kPhyDone;
    c.PhyDone = !gDram.PhyStuck;
    return;
  }
  c.Timing[offset / 4] = static_cast<UINT32>(value);
}

}  // namespace

bool SetDramRegister(UINT32 controller, UINT16 reg, UINT32 value) {
  if (controller >= kDramControllers || reg < kTimingFirst || reg >= kTimingEnd || reg % 4 != 0) return false;
  gDram.Controllers[controller].Timing[(reg - kTimingFirst) / 4] = value;
  return true;
}

// Replaces the value of a known index or appends a new one. A full table refuses only new indexes.
bool SetDramPhyRegister(UINT32 controller, UINT32 index, UINT32 value) {
  if (controller >= kDramControllers) return false;
  Controller &c = gDram.Controllers[controller];
  for (size_t i = 0; i < c.PhyCount; ++i) {
    if (c.Phy[i].Index == index) {
      c.Phy[i].Value = value;
      return true;
    }
  }
  if (c.PhyCount == kMaxPhyRegisters) return false;
  c.Phy[c.PhyCount++] = PhyRegister{index, value};
  return true;
}

// Takes effect at the next index write; a done bit already set stays until then.
void SetDramPhyStuck(bool stuck) {
  gDram.PhyStuck = stuck;
}

EFI_STATUS StartDramRegisters() {
  gDram = DramState{};
  for (UINT32 controller = 0; controller < kDramControllers; ++controller) {
    for (const DefaultTiming &d : kDefaults) SetDramRegister(controller, d.Reg, d.Value);
    for (const PhyRegister &p : kPhyDefaults) SetDramPhyRegister(controller, p.Index, p.Value);
  }
  const bool added =
      hwsim::AddWindow(hwsim::Space::Mmio, {kFunction1 + kRegControllerSelect, 4, ReadSelect, WriteSelect}) &&
      hwsim::AddWindow(hwsim::Space::Mmio,
                       {kFunction2 + kTimingFirst, kTimingEnd - kTimingFirst, ReadTiming, WriteTiming});
  return added ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

}  // namespace board::fans
