// The common ground of the forms-model tests: a fake UEFI with the test HII database, a setup-data
// blob attached (the smallest one unless a test attaches its own), and helpers to publish formsets
// and read the merged pages and controls. Everything the merge built is torn down before the fake
// checks for leaks.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/forms/browser/form_browser.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/forms/test_hii.h"
#include "tests/unit/forms/forms_doubles.h"
#include "tests/unit/forms/ifr_builder.h"
#include "tests/unit/forms/setup_blob.h"

namespace forms_test {

inline constexpr EFI_GUID kListGuid = EfiGuid("6D2C1F7A-3B8E-4C15-A9D0-5E7F2B4C8A16");
inline constexpr EFI_GUID kDriverFormSet = EfiGuid("A1B2C3D4-1111-4222-8333-123456789ABC");
inline constexpr EFI_GUID kOtherFormSet = EfiGuid("B2C3D4E5-2222-4333-8444-23456789ABCD");
inline constexpr EFI_GUID kStoreGuid = EfiGuid("C3D4E5F6-3333-4444-8555-3456789ABCDE");

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWorld();
    Attach(EmptySetupBlob());
  }
  void TearDown() override {
    FreeDynamicSetupData();
    ClearVisitedPages();
    ResetWorld();
    DetachSetupData();
  }

  void Attach(std::vector<UINT8> blob) {
    blob_ = std::move(blob);
    AttachSetupData(reinterpret_cast<SETUP_DATA *>(blob_.data()));
  }

  EFI_HII_HANDLE Publish(const IfrBuilder &ifr, const StringList &strings = {}, EFI_HANDLE driver = nullptr) {
    return hii_.Add(TestHii::List(ifr.Package(), strings), driver);
  }

  PAGE_INFO *Page(UINT32 index) {
    PAGE_INFO *page = nullptr;
    EXPECT_EQ(GetPageInfo(index, &page), EFI_SUCCESS);
    return page;
  }
  CONTROL_INFO *Control(UINT32 page, UINT32 index) {
    CONTROL_INFO *control = nullptr;
    EXPECT_EQ(GetPageControl(page, index, &control), EFI_SUCCESS);
    return control;
  }
  std::vector<UINT16> ControlTypes(UINT32 page) {
    std::vector<UINT16> types;
    UINT32 count = 0;
    GetPageControlCount(page, &count);
    for (UINT32 at = 0; at < count; ++at) types.push_back(Control(page, at)->ControlType);
    return types;
  }
  // The first page of a formset (by handle), 0 when none.
  UINT32 FirstPageOf(EFI_HII_HANDLE handle) {
    for (UINT32 index = 1; index < GetPageCount(); ++index) {
      if (Page(index)->HiiHandle == handle) return index;
    }
    return 0;
  }

  fake_uefi::FakeUefi uefi_;
  TestHii hii_{uefi_};
  std::vector<UINT8> blob_;
};

}  // namespace forms_test
