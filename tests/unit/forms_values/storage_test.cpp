// Question storage: which stores are plain variables, routed stores through the test driver, and the answers
// of drivers read as the width asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/config_strings.h"
#include "engine/forms/storage/storage.h"
#include "tests/unit/forms_values/values_fixture.h"

namespace values_test {
namespace {

// Routed tests seed the driver's "Drv" bytes, publish and merge a formset, and then reach the
// store through the engine by kRoutedIndex. What the driver recorded in Requests and
// Configurations, and what its Stores hold afterwards, shows what crossed the protocol. The
// plain-variable and UNDI tests build their records by hand and publish nothing.
class StorageTest : public ValuesTest {
 protected:
  void PublishRoutedStore(std::vector<UINT8> bytes) {
    // The store is filled before the merge, so the driver can already answer for "Drv" if the
    // merge asks.
    driver_.Stores[u"Drv"] = std::move(bytes);
    Publish(FormSet([](IfrBuilder &ifr) {
      forms_test::Question q;
      q.QuestionId = 1;
      q.VarStoreId = kRoutedStore;
      ifr.Checkbox(q).End();
    }));
    ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
  }
  std::vector<UINT8> Read(UINT32 index) {
    UINTN size = 0;
    auto *bytes = static_cast<UINT8 *>(GetVariableFromStorage(index, &size));
    // A null answer gives the range [null, null + 0) and so an empty vector.
    std::vector<UINT8> copy(bytes, bytes + (bytes != nullptr ? size : 0));
    FreePoolAndNull(&bytes);
    return copy;
  }
};

TEST_F(StorageTest, PlainVariablesByIndexOrStoreKind) {
  const VARIABLE_INFO routed = Variable(u"X", kEngineGuid, 4, 0);
  const VARIABLE_INFO efi = Variable(u"X", kEngineGuid, 4, kVariableFlagEfiStore);
  // The record has no EFI-store flag here, so the index alone decides: 3 and 50 are plain, 16 and
  // 20 are not. With the flag, 20 becomes plain as well.
  EXPECT_TRUE(IsPlainUefiVariable(3, &routed));
  EXPECT_FALSE(IsPlainUefiVariable(20, &routed));
  EXPECT_TRUE(IsPlainUefiVariable(50, &routed));
  EXPECT_FALSE(IsPlainUefiVariable(16, &routed));
  EXPECT_TRUE(IsPlainUefiVariable(20, &efi));
}

TEST_F(StorageTest, RoutedStoresAreReadAndWrittenThroughTheirDriver) {
  PublishRoutedStore({1, 2, 3, 4});
  EXPECT_EQ(Read(kRoutedIndex), (std::vector<UINT8>{1, 2, 3, 4}));
  ASSERT_FALSE(driver_.Requests.empty());
  const std::u16string &request = driver_.Requests.back();
  // The name travels as four hex digits per character: D, r, v are 0044, 0072, 0076.
  EXPECT_NE(request.find(u"&NAME=004400720076&PATH="), std::u16string::npos);
  EXPECT_EQ(request.substr(request.size() - 17), u"&OFFSET=0&WIDTH=4");

  UINT8 value[] = {1, 2, 3, 4};
  EXPECT_EQ(SetVariableToStorage(kRoutedIndex, value, sizeof(value)), EFI_SUCCESS);
  ASSERT_FALSE(driver_.Configurations.empty());
  const std::u16string &configuration = driver_.Configurations.back();
  // The value is written as one number, highest byte first, so the bytes 1, 2, 3, 4 become
  // 04030201.
  EXPECT_EQ(configuration.substr(configuration.find(u"&OFFSET=")), u"&OFFSET=0&WIDTH=4&VALUE=04030201");
}

TEST_F(StorageTest, AShortAnswerIsReadAsTheWidthAskedFor) {
  PublishRoutedStore({0xAA, 0xBB, 0xCC, 0xDD});
  // Set after publishing, so only the read below is shortened. The driver then sends two bytes,
  // VALUE=BBAA, while its answer still says WIDTH=4; the two bytes not sent must read as zero.
  driver_.ShortAnswerBy = 2;
  VOID *value = nullptr;
  ASSERT_EQ(ExtractVariableConfig(GetVariableInfo(kRoutedIndex), &value, 0, 4), EFI_SUCCESS);
  const auto *bytes = static_cast<UINT8 *>(value);
  EXPECT_EQ(std::vector<UINT8>(bytes, bytes + 4), (std::vector<UINT8>{0xAA, 0xBB, 0, 0}));
  FreePoolAndNull(&value);
}

TEST_F(StorageTest, AFailedRouteIsReportedAndLeavesTheCacheAlone) {
  PublishRoutedStore({1, 2, 3, 4});
  driver_.RouteStatus = EFI_DEVICE_ERROR;
  UINT8 value[] = {9, 9, 9, 9};
  EXPECT_EQ(SetVariableToStorage(kRoutedIndex, value, sizeof(value)), EFI_DEVICE_ERROR);
  // DriverRoute returns RouteStatus before it parses the value, so the published bytes remain.
  EXPECT_EQ(driver_.Stores[u"Drv"], (std::vector<UINT8>{1, 2, 3, 4}));
}

TEST_F(StorageTest, TheUndiStoreIsNeverRoutedBack) {
  // Both records share the name and differ only in GUID, which shows that the name alone does not
  // stop the routing.
  VARIABLE_INFO undi = Variable(kUndiNvDataName, gUndiNvDataGuid, 4, 0);
  UINT8 value[4] = {};
  EXPECT_EQ(RouteVariableConfig(&undi, value, sizeof(value)), EFI_SUCCESS);
  VARIABLE_INFO other = Variable(kUndiNvDataName, kEngineGuid, 4, 0);
  EXPECT_NE(RouteVariableConfig(&other, value, sizeof(value)), EFI_SUCCESS);  // no driver holds it
}

}  // namespace
}  // namespace values_test
