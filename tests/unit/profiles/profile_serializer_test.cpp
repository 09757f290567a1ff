// The board's profile serializer over a stand-in bridge: a saved profile loads back into the working settings,
// and every damaged or foreign file is refused with its result before a byte of it is applied.
#include "board/menu/profile_serializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "protocols/setup_bridge.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

using Bytes = std::vector<UINT8>;
using board::menu::PROFILE_HEADER;
using board::menu::SerializeProfile;

Bytes gWorking(451);

// Hands out the same live buffer whatever name is asked for, so a load writes straight into
// gWorking and the tests can compare it afterwards.
EFI_STATUS EFIAPI FindVariable(const CHAR16 *, const EFI_GUID *, VOID **data, UINTN *size) {
  *data = gWorking.data();
  *size = gWorking.size();
  return EFI_SUCCESS;
}

class ProfileSerializerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bridge_.FindVariable = FindVariable;
    uefi_.Install(gSetupBridgeProtocolGuid, &bridge_);
    // The bytes step by 7 and wrap at 256 (index 37 gives 259, stored as 3), so neighbours differ
    // and a payload applied at a shifted offset would not compare equal.
    for (UINTN i = 0; i < gWorking.size(); ++i) gWorking[i] = static_cast<UINT8>(i * 7);
  }
  // Returns a copy of the serializer's buffer, which keeps the saved profile independent of later
  // changes to gWorking.
  Bytes Save() {
    UINT64 size = 0;
    VOID *buffer = nullptr;
    EXPECT_EQ(SerializeProfile(1, &size, &buffer), 0);
    const auto *bytes = static_cast<const UINT8 *>(buffer);
    return Bytes(bytes, bytes + size);
  }
  // Takes the profile by value, so the serializer works on a private, writable copy and the
  // caller's bytes can be loaded again.
  static INT64 Load(Bytes profile) {
    UINT64 size = profile.size();
    VOID *buffer = profile.data();
    return SerializeProfile(0, &size, &buffer);
  }
  fake_uefi::FakeUefi uefi_;
  SETUP_BRIDGE_PROTOCOL bridge_{};
};

TEST_F(ProfileSerializerTest, ASavedProfileLoadsBackIntoTheWorkingSettings) {
  const Bytes profile = Save();
  ASSERT_EQ(profile.size(), sizeof(PROFILE_HEADER) + 451);
  const Bytes before = gWorking;
  std::memset(gWorking.data(), 0, gWorking.size());
  EXPECT_EQ(Load(profile), 0);
  EXPECT_EQ(gWorking, before);
}

TEST_F(ProfileSerializerTest, ForeignOrDamagedProfilesAreRefusedAndApplyNothing) {
  const Bytes good = Save();
  auto with = [&](UINTN offset, UINT32 value) {
    Bytes b = good;
    std::memcpy(b.data() + offset, &value, sizeof(value));
    return b;
  };
  Bytes flipped = good;
  // The last byte lies in the payload, behind the header, so every header field still matches and
  // the refusal has to come from the contents.
  flipped.back() ^= 1;
  Bytes cut = good;
  cut.resize(cut.size() - 1);
  const struct {
    const char *what;
    Bytes profile;
    INT64 result;
  } cases[] = {
      {"a payload byte changed", flipped, -1},
      {"cut off", cut, -1},
      {"shorter than its header", Bytes(10), -1},
      {"another magic", with(offsetof(PROFILE_HEADER, Magic), 0x11223344), -1},
      {"another platform", with(offsetof(PROFILE_HEADER, Platform), 0x0550), -2},
      {"another processor family", with(offsetof(PROFILE_HEADER, CpuFamily), 0x17), -3},
      {"another settings layout", with(offsetof(PROFILE_HEADER, ControlVersion), 452), -4},
  };
  // The fill replaces the values that were saved. Without it gWorking would still equal the good
  // payload, and a refused profile that was applied all the same would go unnoticed.
  std::memset(gWorking.data(), 0xAB, gWorking.size());
  const Bytes untouched = gWorking;
  for (const auto &c : cases) {
    EXPECT_EQ(Load(c.profile), c.result) << c.what;
    EXPECT_EQ(gWorking, untouched) << c.what;
  }
}

}  // namespace
