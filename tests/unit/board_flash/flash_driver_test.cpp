// The board's flash driver: only capsules signed with the board's key for this model pass Check and Flash, and
// Flash makes our volume's region of the chip equal to the capsule's volume.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/flash/flash_update.h"
#include "flash_layout.h"
#include "flash_public_key.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace board::flash {
namespace {

using Bytes = std::vector<UINT8>;

Bytes ReadFixture(const char *name) {
  std::ifstream in(std::string(VORN_CAPSULE_DIR) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A chip of the basic command set: commands switch it between array, status, program and erase; programming can
// only clear bits, as on a real chip.
struct SimChip {
  enum Mode { kArray, kStatus, kProgram, kErase } mode = kArray;
  Bytes memory = Bytes(flash_layout::kOurVolumeSize, 0xFF);
  UINT8 status = 0x80;
  int erases = 0;
  int programs = 0;
  bool failPrograms = false;

  static UINT8 Read(void *context, UINTN offset) {
    SimChip &chip = *static_cast<SimChip *>(context);
    return chip.mode == kStatus ? chip.status : chip.memory.at(offset);
  }
  static void Write(void *context, UINTN offset, UINT8 value) {
    SimChip &chip = *static_cast<SimChip *>(context);
    if (chip.mode == kProgram) {
      ++chip.programs;
      if (chip.failPrograms) {
        chip.status |= 0x10;
      } else {
        chip.memory.at(offset) &= value;
      }
      chip.mode = kStatus;
      return;
    }
    if (chip.mode == kErase) {
      if (value == 0xD0) {
        const UINTN block = offset / kEraseBlockSize * kEraseBlockSize;
        std::memset(chip.memory.data() + block, 0xFF, kEraseBlockSize);
        ++chip.erases;
      }
      chip.mode = kStatus;
      return;
    }
    switch (value) {
      case 0xFF:
        chip.mode = kArray;
        break;
      case 0x50:
        chip.status = 0x80;
        break;
      case 0x20:
        chip.mode = kErase;
        break;
      case 0x10:
      case 0x40:
        chip.mode = kProgram;
        break;
      default:
        break;
    }
  }
  FlashBus Bus() { return {Read, Write, this}; }
};

UINT8 gModulus[] = VORN_FLASH_KEY_MODULUS;
UINT8 gExponent[] = VORN_FLASH_KEY_EXPONENT;
int gProgressCalls = 0;
VOID EFIAPI CountProgress() {
  ++gProgressCalls;
}

class FlashDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFlashDriver(&driver_, chip_.Bus(), {gModulus, sizeof(gModulus), gExponent, sizeof(gExponent)}, "resident");
    SetActiveFlashDriver(&driver_);
    gProgressCalls = 0;
  }
  void TearDown() override { SetActiveFlashDriver(nullptr); }
  std::string Field(FLASH_INFO_FIELD field) { return FlashInfoPointer<const CHAR8>(&driver_.Protocol, field); }

  fake_uefi::FakeUefi uefi_;
  SimChip chip_;
  FlashDriver driver_;
  Bytes good_ = ReadFixture("good.cap");
};

TEST_F(FlashDriverTest, ReportsTheRunningFirmwareUntilAnImageIsChecked) {
  EXPECT_EQ(Field(kFlashInfoModel), "VORN X570 PRO");
  EXPECT_EQ(Field(kFlashInfoVersionMajor) + Field(kFlashInfoVersionMinor), "4204");
  ASSERT_EQ(driver_.Protocol.Check(good_.data(), nullptr, kFlashCallMode), EFI_SUCCESS);
  EXPECT_EQ(Field(kFlashInfoVersionMajor) + Field(kFlashInfoVersionMinor), "4301");
  EXPECT_EQ(Field(kFlashInfoDate), "12/24/2026");
  EXPECT_EQ(*FlashInfoPointer<UINT32>(&driver_.Protocol, kFlashInfoWorkCounter),
            flash_layout::kOurVolumeSize / kEraseBlockSize);
}

// The running version is the chip's: a capsule's identity record, once written, is what the next start reports.
TEST_F(FlashDriverTest, TheRunningVersionIsTheOneTheChipHolds) {
  const Bytes named = ReadFixture("identity_volume.bin");
  ASSERT_EQ(named.size(), chip_.memory.size());
  chip_.memory = named;
  InitFlashDriver(&driver_, chip_.Bus(), {gModulus, sizeof(gModulus), gExponent, sizeof(gExponent)}, "resident");
  EXPECT_EQ(Field(kFlashInfoVersionMajor) + Field(kFlashInfoVersionMinor), "4307");
  EXPECT_EQ(Field(kFlashInfoDate), "03/01/2027");

  Bytes capsule = ReadFixture("identity.cap");
  ASSERT_EQ(driver_.Protocol.Check(capsule.data(), nullptr, kFlashCallMode), EFI_SUCCESS);
  ASSERT_EQ(driver_.Protocol.Flash(capsule.data(), CountProgress, kFlashCallMode), EFI_SUCCESS);
  InitFlashDriver(&driver_, chip_.Bus(), {gModulus, sizeof(gModulus), gExponent, sizeof(gExponent)}, "resident");
  EXPECT_EQ(Field(kFlashInfoVersionMajor) + Field(kFlashInfoVersionMinor), "4402");
  EXPECT_EQ(Field(kFlashInfoDate), "04/05/2027");

  // A damaged record (a failed write) reports this build's identity rather than bytes of the chip.
  chip_.memory.assign(chip_.memory.size(), 0x00);
  InitFlashDriver(&driver_, chip_.Bus(), {gModulus, sizeof(gModulus), gExponent, sizeof(gExponent)}, "resident");
  EXPECT_EQ(Field(kFlashInfoVersionMajor) + Field(kFlashInfoVersionMinor), "4204");
}

TEST_F(FlashDriverTest, RefusesWhatTheBoardDidNotSign) {
  struct Case {
    const char *what;
    UINTN at;  // byte to change; ~0 = use the buffer as it is
    UINT8 mask;
    Bytes image;
    EFI_STATUS expected;
  } cases[] = {
      {"a byte of the volume", 512 + 5000, 0x01, good_, EFI_SECURITY_VIOLATION},
      {"the version shown", 72, 0x01, good_, EFI_SECURITY_VIOLATION},
      {"the signature", 200, 0x01, good_, EFI_SECURITY_VIOLATION},
      // Smaller only: the caller guarantees the declared size, so a larger one is never passed in.
      {"the declared size", 25, 0x02, good_, EFI_SECURITY_VIOLATION},
      {"no capsule header", 0, 0x01, good_, EFI_UNSUPPORTED},
      {"signed for another model", ~UINTN{0}, 0, ReadFixture("other_model.cap"), EFI_INCOMPATIBLE_VERSION},
  };
  for (Case &c : cases) {
    if (c.at != ~UINTN{0}) c.image[c.at] ^= c.mask;
    EXPECT_EQ(driver_.Protocol.Check(c.image.data(), nullptr, kFlashCallMode), c.expected) << c.what;
    EXPECT_NE(driver_.Protocol.Flash(c.image.data(), CountProgress, kFlashCallMode), EFI_SUCCESS) << c.what;
    EXPECT_EQ(chip_.erases + chip_.programs, 0) << c.what;
    EXPECT_EQ(Field(kFlashInfoModel), "VORN X570 PRO") << c.what;
  }
}

TEST_F(FlashDriverTest, WritesTheVolumeAndCountsTheWorkDown) {
  const Bytes volume = ReadFixture("volume.bin");
  ASSERT_EQ(driver_.Protocol.Flash(good_.data(), CountProgress, kFlashCallMode), EFI_SUCCESS);
  EXPECT_EQ(chip_.memory, volume);
  EXPECT_EQ(gProgressCalls, static_cast<int>(flash_layout::kOurVolumeSize / kEraseBlockSize));
  EXPECT_EQ(driver_.WorkCounter, 0u);
  // The erased half needed no erase; writing the same image again touches nothing.
  EXPECT_EQ(chip_.erases, static_cast<int>(flash_layout::kOurVolumeSize / kEraseBlockSize / 2));
  chip_.erases = chip_.programs = 0;
  ASSERT_EQ(driver_.Protocol.Flash(good_.data(), CountProgress, kFlashCallMode), EFI_SUCCESS);
  EXPECT_EQ(chip_.erases + chip_.programs, 0);
}

TEST_F(FlashDriverTest, AChipFailureIsReportedWithItsText) {
  chip_.failPrograms = true;
  EXPECT_EQ(driver_.Protocol.Flash(good_.data(), CountProgress, kFlashCallMode), EFI_DEVICE_ERROR);
  EXPECT_EQ(Field(kFlashInfoErrorText), "Writing the flash chip failed.");
}

}  // namespace
}  // namespace board::flash
