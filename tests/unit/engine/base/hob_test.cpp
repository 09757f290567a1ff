// GetNextCapsuleHob over a small HOB list laid out as the platform hands it over.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/base/system_table.h"
#include "uefi/hob.h"

namespace {

constexpr UINT16 kHandoffType = 0x0001;
constexpr UINT16 kResourceType = 0x0003;

class HobList {
 public:
  // Returns the offset of the new HOB.
  size_t Add(UINT16 type, UINT16 length) {
    const size_t at = bytes_.size();
    bytes_.resize(at + (length < sizeof(EFI_HOB_GENERIC_HEADER) ? sizeof(EFI_HOB_GENERIC_HEADER) : length));
    const EFI_HOB_GENERIC_HEADER header = {type, length, 0};
    std::memcpy(bytes_.data() + at, &header, sizeof(header));
    return at;
  }
  VOID *At(size_t offset) { return bytes_.data() + offset; }

 private:
  std::vector<UINT8> bytes_;
};

TEST(GetNextCapsuleHob, StepsToEachCapsuleAfterTheCurrentHob) {
  HobList list;
  const size_t handoff = list.Add(kHandoffType, 56);
  const size_t first = list.Add(EFI_HOB_TYPE_UEFI_CAPSULE, 24);
  list.Add(kResourceType, 48);
  const size_t second = list.Add(EFI_HOB_TYPE_UEFI_CAPSULE, 24);
  list.Add(EFI_HOB_TYPE_END_OF_HOB_LIST, 8);

  VOID *hob = list.At(handoff);
  ASSERT_EQ(GetNextCapsuleHob(nullptr, &hob), EFI_SUCCESS);
  EXPECT_EQ(hob, list.At(first));
  ASSERT_EQ(GetNextCapsuleHob(nullptr, &hob), EFI_SUCCESS);  // the current capsule is not returned again
  EXPECT_EQ(hob, list.At(second));
  EXPECT_EQ(GetNextCapsuleHob(nullptr, &hob), EFI_NOT_FOUND);
  EXPECT_EQ(hob, list.At(second));
}

TEST(GetNextCapsuleHob, EndsAtTheEndOfTheListOrABrokenLength) {
  HobList ended;
  const size_t end = ended.Add(EFI_HOB_TYPE_END_OF_HOB_LIST, 8);
  ended.Add(EFI_HOB_TYPE_UEFI_CAPSULE, 24);  // past the end: never reached
  VOID *hob = ended.At(end);
  EXPECT_EQ(GetNextCapsuleHob(nullptr, &hob), EFI_NOT_FOUND);

  // A zero length would step in place for ever.
  HobList broken;
  const size_t start = broken.Add(kHandoffType, 56);
  broken.Add(kResourceType, 0);
  broken.Add(EFI_HOB_TYPE_UEFI_CAPSULE, 24);
  hob = broken.At(start);
  EXPECT_EQ(GetNextCapsuleHob(nullptr, &hob), EFI_NOT_FOUND);

  EXPECT_EQ(GetNextCapsuleHob(nullptr, nullptr), EFI_INVALID_PARAMETER);
  hob = nullptr;
  EXPECT_EQ(GetNextCapsuleHob(nullptr, &hob), EFI_INVALID_PARAMETER);
}

}  // namespace
