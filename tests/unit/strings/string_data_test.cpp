// The driver's strings as the host build links them: ids from the generated header, texts from the linked data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/string_data.h"
#include "engine/core/hii/engine_strings.h"
#include "string_ids.h"

namespace {

TEST(StringData, EnglishTextsAreFoundByTheirIds) {
  ASSERT_NE(EnglishString(STR_OK), nullptr);
  EXPECT_EQ(std::u16string(EnglishString(STR_OK)), u"Ok");
  EXPECT_EQ(std::u16string(EnglishString(STR_CANCEL)), u"Cancel");
  EXPECT_EQ(std::u16string(EnglishString(STR_NO_BOOT_OPTION)), u"No option to boot to.\r\n\r\n\r");
  // The core names the POST hint by its number; in English it reads as the hint always did.
  EXPECT_EQ(kStrSetupHint, STR_SETUP_HINT);
  EXPECT_EQ(std::u16string(EnglishString(kStrSetupHint)), u"Please press DEL or F2 to enter UEFI BIOS setting");
  EXPECT_EQ(EnglishString(2), nullptr) << "a gap in the ids has no text";
  EXPECT_EQ(EnglishString(0xFFFF), nullptr);
}

TEST(StringData, LinkedPackageListIsWholeAndAligned) {
  const std::span<const uint8_t> list = DriverStringPackageList();
  ASSERT_GT(list.size(), 24u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(list.data()) % 8, 0u);
  uint32_t length = 0;
  std::memcpy(&length, list.data() + 16, sizeof length);
  EXPECT_EQ(length, list.size());
  // The end package: length 4, type 0xDF.
  EXPECT_EQ(0, std::memcmp(list.data() + list.size() - 4, "\x04\x00\x00\xDF", 4));
}

}  // namespace
