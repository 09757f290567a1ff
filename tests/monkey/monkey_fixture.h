// What both monkeys do alike on top of their fixtures: another driver's formset that comes and goes
// while setup runs, and the discard whose stored settings must come out byte for byte as they went in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/forms/save/save.h"
#include "tests/unit/forms_values/values_fixture.h"
#include "uefi/hii.h"

namespace monkey {

inline constexpr EFI_GUID kLateFormSetGuid = EfiGuid("1D5E8C2A-7B3F-4A61-9E04-C2B7F5A8D913");
inline constexpr EFI_GUID kLateStoreGuid = EfiGuid("6B1D3F70-2E8A-4C59-8D16-4A9E2C7B5F03");
inline constexpr EFI_GUID kLateListGuid = EfiGuid("4E2A9C61-0D7B-4F38-A5E1-96C3B8D2F07A");
inline constexpr UINT16 kLateStore = 5;
inline constexpr UINT16 kLateStoreSize = 4;

// Base is the fixture the monkey rides (values_test::ValuesTest or one derived from it).
template <typename Base>
class MonkeyFixture : public Base {
 protected:
  // Another driver's formset, with a store of its own, arriving while setup runs.
  void PublishLate() {
    if (late_ != nullptr) return;
    values_test::IfrBuilder late;
    late.FormSet(kLateFormSetGuid, 1, 1)
        .VarStoreEfi(kLateStoreGuid, kLateStore, kDefaultVariableAttributes, kLateStoreSize, "Late")
        .Form(1, 1);
    forms_test::Question number;
    number.Prompt = 2;
    number.QuestionId = 0x4001;
    number.VarStoreId = kLateStore;
    late.Numeric(number, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).Default(0, EFI_IFR_TYPE_NUM_SIZE_8, 3).End();
    forms_test::Question box = number;
    box.Prompt = 3;
    box.QuestionId = 0x4002;
    box.VarOffset = 1;
    late.Checkbox(box).End();
    late.End().End();
    late_ = this->Publish(late, {{2, u"Late number"}, {3, u"Late switch"}}, nullptr, kLateListGuid);
    ++published_;
  }

  void RemoveLate() {
    if (late_ == nullptr) return;
    auto *database = this->uefi_.template Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
    ASSERT_EQ(database->RemovePackageList(database, late_), EFI_SUCCESS);
    late_ = nullptr;
  }

  // A discard gives back the stored values and writes nothing.
  void CheckDiscard() {
    this->uefi_.ClearAllocationFaults();
    this->uefi_.FailVariableWrite(0);
    const std::vector<fake_uefi::StoredVariable> before = this->uefi_.NonVolatileVariables();
    if (this->Cached(values_test::kSetupIndex) != this->Stored(u"Setup", values_test::kSetupGuid)) ++undone_;
    ASSERT_EQ(LoadPreviousValues(FALSE), EFI_SUCCESS);
    const std::vector<fake_uefi::StoredVariable> after = this->uefi_.NonVolatileVariables();
    ASSERT_EQ(before.size(), after.size()) << "a discard added or removed a stored variable";
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(before[i].Name, after[i].Name);
      EXPECT_TRUE(before[i].Data == after[i].Data && before[i].Attributes == after[i].Attributes)
          << "a discard changed a stored variable";
    }
    const std::vector<UINT8> stored = this->Stored(u"Setup", values_test::kSetupGuid);
    if (!stored.empty()) {
      EXPECT_EQ(this->Cached(values_test::kSetupIndex), stored) << "the discard left a changed value in the cache";
    }
    ++discards_;
  }

  EFI_HII_HANDLE late_ = nullptr;
  // Late formsets published, discards checked, and discards that had something to give back.
  uint64_t published_ = 0, discards_ = 0, undone_ = 0;
};

}  // namespace monkey
