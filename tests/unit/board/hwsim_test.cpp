// The simulated registers as the setup driver reaches them: through the runtime's hardware access (hw::), which
// finds the board's protocol.
#include <gtest/gtest.h>

#include "board/base/hwsim/pci_window.h"
#include "board/base/hwsim/registers.h"
#include "runtime/hw/hw.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace board::hwsim {
namespace {

class SimulatedRegisters : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(StartHardwareSimulation(), EFI_SUCCESS); }
  fake_uefi::FakeUefi uefi_;
};

constexpr UINT64 kConfigWindow = 0xF8000000;
constexpr UINT64 ConfigAddress(UINT64 bus, UINT64 device, UINT64 function, UINT64 reg) {
  return kConfigWindow + (bus << 20) + (device << 15) + (function << 12) + reg;
}

TEST_F(SimulatedRegisters, TheProcessorIsAFamily17hModel08hDesktopPart) {
  const hw::CpuIdRegisters vendor = hw::CpuId(0);
  char name[13] = {};
  __builtin_memcpy(name, &vendor.Ebx, 4);
  __builtin_memcpy(name + 4, &vendor.Edx, 4);
  __builtin_memcpy(name + 8, &vendor.Ecx, 4);
  EXPECT_STREQ(name, "AuthenticAMD");
  const hw::CpuIdRegisters extended = hw::CpuId(0x80000001);
  EXPECT_EQ(extended.Eax & 0xFF0FF0, 0x800F80u);    // the family-17h-model-08h test of the board hooks
  EXPECT_EQ(extended.Eax & 0x0FFF0F00, 0x800F00u);  // the family signature of the storage readout
  EXPECT_EQ(extended.Ebx >> 28, 2u);                // package type
  char brand[49] = {};
  for (UINT32 i = 0; i < 3; ++i) {
    const hw::CpuIdRegisters r = hw::CpuId(0x80000002 + i);
    __builtin_memcpy(brand + 16 * i, &r, 16);
  }
  EXPECT_STREQ(brand, "AMD 8-Core Desktop Processor");
}

TEST_F(SimulatedRegisters, TestsSetTheProcessorTheyNeed) {
  ASSERT_TRUE(SetCpuId(0x80000001, kAnySubleaf, {0x00870F10, 2u << 28, 0, 0}));
  EXPECT_EQ(hw::CpuId(0x80000001).Eax, 0x00870F10u);
  EXPECT_EQ(hw::CpuId(0x80000001, 5).Eax, 0x00870F10u);  // the subleaf does not matter for this leaf
  ASSERT_TRUE(SetCpuId(7, 1, {1, 2, 3, 4}));
  EXPECT_EQ(hw::CpuId(7, 1).Edx, 4u);
}

TEST_F(SimulatedRegisters, MsrsHoldWhatIsWrittenAndNeverReachTheProcessor) {
  constexpr UINT32 kSysCfg = 0xC0010010;
  const UINT64 sysCfg = hw::ReadMsr(kSysCfg);
  EXPECT_EQ(sysCfg & (1u << 18), 1u << 18);  // fixed-range DRAM enable
  EXPECT_EQ(sysCfg & (1u << 19), 0u);        // modify enable off after POST
  hw::WriteMsr(kSysCfg, sysCfg | 0xC0000);
  EXPECT_EQ(hw::ReadMsr(kSysCfg), sysCfg | 0xC0000);
  EXPECT_EQ(hw::ReadMsr(0x26C), 0x0505050505050505u);
  EXPECT_EQ(hw::ReadMsr(0xC0011234), 0u);  // one nothing set
  EXPECT_EQ(hw::ReadMsr(0xC0010058) & ~UINT64{0xFF}, kConfigWindow);
}

TEST_F(SimulatedRegisters, TheUpperCmosBankIsAnIndexDataPair) {
  hw::IoWrite8(0x72, 0x84);
  const UINT8 flags = hw::IoRead8(0x73);
  EXPECT_EQ(flags & 0x02, 0x02);
  hw::IoWrite8(0x73, flags & ~0x02);
  hw::IoWrite8(0x72, 0x85);
  hw::IoWrite8(0x73, 0x5A);
  hw::IoWrite8(0x72, 0x84);
  EXPECT_EQ(hw::IoRead8(0x73), flags & ~0x02);
  hw::IoWrite8(0x72, 0x85);
  EXPECT_EQ(hw::IoRead8(0x73), 0x5A);
}

TEST_F(SimulatedRegisters, TheConfigurationWindowShowsTheDataFabric) {
  for (UINT32 function = 0; function < 8; ++function) {
    EXPECT_EQ(hw::MmioRead32(ConfigAddress(0, 0x18, function, 0)), 0x1022u | ((0x1460u + function) << 16));
  }
  EXPECT_EQ(hw::MmioRead8(ConfigAddress(0, 0x18, 0, 0x0E)), 0x80);  // multi-function
  EXPECT_EQ(hw::MmioRead32(ConfigAddress(0, 0x18, 2, 0x200)), 0u);  // a DRAM timing register nothing set
  ASSERT_TRUE(SetPciConfig(0, 0x18, 2, 0x200, VornHwWidth32, 0x16161616));
  EXPECT_EQ(hw::MmioRead8(ConfigAddress(0, 0x18, 2, 0x201)), 0x16);
  EXPECT_EQ(hw::MmioRead32(ConfigAddress(0, 0x18, 2, 0x202)), 0xFFFFFFFFu);  // not aligned
  // A function the emulated PC lacks, with no root bridge in this machine: an empty slot.
  EXPECT_EQ(hw::MmioRead32(ConfigAddress(3, 0, 0, 0)), 0xFFFFFFFFu);
}

TEST_F(SimulatedRegisters, SystemManagementRegistersSitBehindTheRootComplexPair) {
  ASSERT_TRUE(SetSmn(0x00150200, 0x3F));
  hw::MmioWrite32(ConfigAddress(0, 0, 0, 0xB8), 0x00150200);
  EXPECT_EQ(hw::MmioRead32(ConfigAddress(0, 0, 0, 0xB8)), 0x00150200u);
  EXPECT_EQ(hw::MmioRead32(ConfigAddress(0, 0, 0, 0xBC)), 0x3Fu);
  hw::MmioWrite32(ConfigAddress(0, 0, 0, 0xBC), 0x11);
  hw::MmioWrite32(ConfigAddress(0, 0, 0, 0xB8), 0x00050200);
  EXPECT_EQ(hw::MmioRead32(ConfigAddress(0, 0, 0, 0xBC)), 0u);
  hw::MmioWrite32(ConfigAddress(0, 0, 0, 0xB8), 0x00150200);
  EXPECT_EQ(hw::MmioRead32(ConfigAddress(0, 0, 0, 0xBC)), 0x11u);
}

TEST_F(SimulatedRegisters, NoTpmIsFittedUnlessATestFitsOne) {
  EXPECT_EQ(hw::MmioRead8(0xFED40000), 0xFF);
  ASSERT_TRUE(SetRegister(Space::Mmio, 0xFED40000, VornHwWidth8, 0xA1));
  EXPECT_EQ(hw::MmioRead8(0xFED40000), 0xA1);          // a plain register comes before the window
  EXPECT_EQ(hw::MmioRead32(0xFED40000), 0xFFFFFFFFu);  // at its own width only
}

TEST_F(SimulatedRegisters, EverythingElseReachesTheMachine) {
  // Host builds have no devices: an absent device's all ones, as on a real bus.
  EXPECT_EQ(hw::IoRead8(0x80), 0xFF);
  EXPECT_EQ(hw::MmioRead32(0xFEC00000), 0xFFFFFFFFu);
}

TEST_F(SimulatedRegisters, TheTimeStampCounterFollowsTheSourceATestGives) {
  static UINT64 ticks = 0;
  SetTimeStampSource([]() -> UINT64 { return ticks; }, 2000000000);
  ticks = 12345;
  EXPECT_EQ(hw::ReadTimeStampCounter(), 12345u);
  EXPECT_EQ(hw::ReadMsr(0x10), 12345u);
  EXPECT_EQ(hw::TimeStampFrequency(), 2000000000u);
}

TEST_F(SimulatedRegisters, ABadWidthIsRefused) {
  VORN_HW_SIM_PROTOCOL *sim = HardwareSimulationProtocol();
  EXPECT_EQ(sim->IoRead(sim, static_cast<VORN_HW_WIDTH>(3), 0x72), ~UINT64{0});
  EXPECT_EQ(sim->IoRead(sim, VornHwWidth64, 0x72), ~UINT64{0});
  EXPECT_FALSE(SetRegister(Space::Io, 0x80, static_cast<VORN_HW_WIDTH>(5), 1));
}

}  // namespace
}  // namespace board::hwsim
