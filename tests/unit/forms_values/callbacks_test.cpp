// Driver callbacks through the test driver's configuration access protocol: what the driver is given, what is
// kept of its answer, the CHANGED that follows, its action requests, and engine passwords.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/setup_data_lists.h"
#include "frontend.h"
#include "tests/unit/forms_values/values_fixture.h"

namespace values_test {
namespace {

constexpr UINT16 kPasswordStore = 3;

forms_test::Question DriverQuestion(UINT16 questionId, UINT16 offset, UINT8 flags) {
  forms_test::Question q;
  q.Prompt = 0x100;
  q.QuestionId = questionId;
  q.VarStoreId = kRoutedStore;
  q.VarOffset = offset;
  q.Flags = flags;
  return q;
}

class CallbacksTest : public ValuesTest {
 protected:
  void SetUp() override {
    ValuesTest::SetUp();
    driver_.Stores[u"Drv"] = {0, 0, 0, 0};
    Publish(FormSet([](IfrBuilder &ifr) {
      ifr.VarStoreEfi(kPasswordGuid, kPasswordStore, kDefaultVariableAttributes, kPasswordVariableSize, "ZYMQRXSetup");
      ifr.Checkbox(DriverQuestion(1, 0, EFI_IFR_FLAG_CALLBACK)).End();
      ifr.Checkbox(DriverQuestion(2, 1, 0)).End();
      forms_test::Question password;
      password.QuestionId = 3;
      password.VarStoreId = kPasswordStore;
      password.Flags = EFI_IFR_FLAG_CALLBACK;
      ifr.Password(password, 0, 20);
      forms_test::Question ref;
      ref.QuestionId = 4;
      ref.Flags = EFI_IFR_FLAG_CALLBACK;
      ifr.Ref(ref, 1);
    }));
    OpenSetup();
    driver_.Calls.clear();
  }

  // What a driver reads with BrowserCallback while it decides: the cached store's first byte.
  UINT8 BrowserByte() {
    UINTN size = 0;
    if (gFormBrowser2Protocol.BrowserCallback(&gFormBrowser2Protocol, &size, nullptr, TRUE, &kDriverStoreGuid,
                                              u"Drv") != EFI_BUFFER_TOO_SMALL) {
      return 0xEE;
    }
    std::u16string text(size / sizeof(CHAR16), 0);
    gFormBrowser2Protocol.BrowserCallback(&gFormBrowser2Protocol, &size, text.data(), TRUE, &kDriverStoreGuid, u"Drv");
    const size_t at = text.find(u"&VALUE=");
    if (at == std::u16string::npos) return 0xEE;
    const std::u16string digits = text.substr(at + 7, text.find(u'\0', at) - at - 7);
    return static_cast<UINT8>(std::stoul(std::string(digits.end() - 2, digits.end()), nullptr, 16));
  }
  // The user ticks the interactive checkbox: the old value is kept, the new one cached, the driver asked.
  EFI_STATUS Tick() {
    CONTROL_INFO *box = ControlOf(1);
    SaveValueForCallback(box);
    UINT8 one = 1;
    SetCachedValue(kRoutedIndex, 0, 1, &one);
    return InvokeControlCallback(box, 1, 0, kCallbackChanging);
  }
};

TEST_F(CallbacksTest, TheDriverDecidesOnTheOldValueAndIsToldTheChange) {
  UINT8 seen = 0xEE;
  driver_.OnCallback = [&](EFI_BROWSER_ACTION action, UINT16, UINT8, EFI_IFR_TYPE_VALUE *,
                           EFI_BROWSER_ACTION_REQUEST *) {
    if (action == EFI_BROWSER_ACTION_CHANGING) seen = BrowserByte();
    return EFI_SUCCESS;
  };
  EXPECT_EQ(Tick(), EFI_SUCCESS);
  ASSERT_EQ(driver_.Calls.size(), 2u);
  EXPECT_EQ(driver_.Calls[0].Action, EFI_BROWSER_ACTION_CHANGING);
  EXPECT_EQ(driver_.Calls[0].Type, EFI_IFR_TYPE_BOOLEAN);
  EXPECT_EQ(driver_.Calls[0].Value.b, 1);
  EXPECT_EQ(seen, 0);  // the cache still held the old value
  EXPECT_EQ(driver_.Calls[1].Action, EFI_BROWSER_ACTION_CHANGED);
  EXPECT_EQ(driver_.Calls[1].Value.b, 1);
  EXPECT_EQ(Cached(kRoutedIndex)[0], 1);
}

TEST_F(CallbacksTest, ARefusedChangeIsUndoneAndNotAnnounced) {
  driver_.OnCallback = [](EFI_BROWSER_ACTION, UINT16, UINT8, EFI_IFR_TYPE_VALUE *, EFI_BROWSER_ACTION_REQUEST *) {
    return EFI_ACCESS_DENIED;
  };
  EXPECT_EQ(Tick(), EFI_ACCESS_DENIED);
  EXPECT_EQ(driver_.Calls.size(), 1u);
  EXPECT_EQ(Cached(kRoutedIndex)[0], 0);
}

TEST_F(CallbacksTest, TheValueTheDriverLeavesIsKept) {
  driver_.OnCallback = [](EFI_BROWSER_ACTION action, UINT16, UINT8, EFI_IFR_TYPE_VALUE *value,
                          EFI_BROWSER_ACTION_REQUEST *) {
    if (action == EFI_BROWSER_ACTION_CHANGING) value->u8 = 2;
    return EFI_SUCCESS;
  };
  Tick();
  EXPECT_EQ(Cached(kRoutedIndex)[0], 2);
}

TEST_F(CallbacksTest, FormOpenAndRefsHandNoValueAndGetNoneBack) {
  UINT8 five = 5;
  SetCachedValue(kRoutedIndex, 0, 1, &five);
  driver_.OnCallback = [](EFI_BROWSER_ACTION, UINT16, UINT8, EFI_IFR_TYPE_VALUE *value, EFI_BROWSER_ACTION_REQUEST *) {
    value->u64 = 0x77;  // would land in the cache if it were written back
    return EFI_SUCCESS;
  };
  EXPECT_EQ(InvokeControlCallback(ControlOf(1), 1, 0, kCallbackFormOpen), EFI_SUCCESS);
  ASSERT_EQ(driver_.Calls.size(), 1u);
  EXPECT_EQ(driver_.Calls[0].Type, EFI_IFR_TYPE_UNDEFINED);
  UINT64 handed = ~0ULL;
  std::memcpy(&handed, &driver_.Calls[0].Value, sizeof(handed));
  EXPECT_EQ(handed, 0u);
  EXPECT_EQ(Cached(kRoutedIndex)[0], 5);

  EXPECT_EQ(InvokeControlCallback(ControlOf(4), 4, 0, kCallbackChanging), EFI_SUCCESS);
  EXPECT_EQ(driver_.Calls.back().Type, EFI_IFR_TYPE_REF);
  EXPECT_EQ(Cached(kRoutedIndex)[0], 5);
  EXPECT_EQ(InvokeControlCallback(ControlOf(1), 1, 0, 0x42), EFI_UNSUPPORTED);
}

TEST_F(CallbacksTest, AnApplyRequestStoresTheFormAndADiscardReloadsIt) {
  driver_.OnCallback = [](EFI_BROWSER_ACTION action, UINT16, UINT8, EFI_IFR_TYPE_VALUE *,
                          EFI_BROWSER_ACTION_REQUEST *request) {
    if (action == EFI_BROWSER_ACTION_CHANGED) *request = EFI_BROWSER_ACTION_REQUEST_FORM_APPLY;
    return EFI_SUCCESS;
  };
  gCurrentPageIndex = ControlOf(1)->PageIndex;
  Tick();
  EXPECT_EQ(driver_.Stores[u"Drv"][0], 1);  // stored without a save

  driver_.OnCallback = [](EFI_BROWSER_ACTION action, UINT16, UINT8, EFI_IFR_TYPE_VALUE *value,
                          EFI_BROWSER_ACTION_REQUEST *request) {
    if (action == EFI_BROWSER_ACTION_CHANGING) {
      value->u8 = 9;
      *request = EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD;
    }
    return EFI_SUCCESS;
  };
  UINT8 zero = 0;
  SetCachedValue(kRoutedIndex, 1, 1, &zero);
  driver_.Stores[u"Drv"][1] = 3;
  SaveValueForCallback(ControlOf(1));
  InvokeControlCallback(ControlOf(1), 1, 0, kCallbackChanging);
  EXPECT_EQ(Cached(kRoutedIndex)[0], 1);  // the driver's 9 is not kept
  EXPECT_EQ(Cached(kRoutedIndex)[1], 3);  // the form came back from storage
  gCurrentPageIndex = 0;
}

TEST_F(CallbacksTest, OpeningSetupAsksOnlyInteractiveQuestions) {
  EXPECT_EQ(InvokeAllControlCallbacks(kCallbackRetrieve), EFI_SUCCESS);
  std::vector<UINT16> asked;
  for (const TestDriver::Call &call : driver_.Calls) asked.push_back(call.QuestionId);
  EXPECT_EQ(asked, (std::vector<UINT16>{1, 3, 4}));
}

TEST_F(CallbacksTest, EnginePasswordsAreEncodedOnlyWhenTyped) {
  std::vector<UINT8> stored(kPasswordVariableSize, 0);
  stored[0] = 0x41;  // an encoded record from before
  ASSERT_EQ(CopyCacheBytes(kCacheWrite, gVariableCache, kVarPasswords, 0, stored.size(), stored.data()), EFI_SUCCESS);
  CONTROL_INFO *password = ControlOf(3);
  ASSERT_EQ(password->VarIndex, kVarPasswords);

  // RETRIEVE hands the stored record over; what comes back is not encoded a second time.
  EXPECT_EQ(InvokeControlCallback(password, 3, 0, kCallbackRetrieve), EFI_SUCCESS);
  EXPECT_TRUE(gNeighbours.Encoded.empty());
  EXPECT_EQ(Cached(kVarPasswords)[0], 0x41);

  SaveStringForCallback(password, u"secret");
  EXPECT_EQ(InvokeControlCallback(password, 3, 0, kCallbackChanging), EFI_SUCCESS);
  ASSERT_EQ(gNeighbours.Encoded.size(), 1u);
  EXPECT_EQ(gNeighbours.Encoded[0], u"SECRET");
  EXPECT_EQ(Cached(kVarPasswords)[0], 'S' ^ 1);
}

// Nesting deeper than the stack's first room moves it to pool; every level comes back in order, and the first
// levels need no pool at all.
TEST_F(CallbacksTest, CallbackContextsNestDeeplyAndUnwindInOrder) {
  uefi_.FailAllocation(1);
  for (UINT32 i = 0; i < 4; ++i) PushCallbackContext(reinterpret_cast<EFI_HII_HANDLE>(UINTN{0x100} + i), i);
  uefi_.ClearAllocationFaults();
  for (UINT32 i = 4; i < 40; ++i) PushCallbackContext(reinterpret_cast<EFI_HII_HANDLE>(UINTN{0x100} + i), i);
  for (UINT32 i = 40; i-- > 0;) {
    EFI_HII_HANDLE handle = nullptr;
    UINT32 var = 0;
    ASSERT_TRUE(GetCallbackContext(&handle, &var));
    EXPECT_EQ(handle, reinterpret_cast<EFI_HII_HANDLE>(UINTN{0x100} + i));
    EXPECT_EQ(var, i);
    PushCallbackContext(nullptr, 0);  // a null handle pops
  }
  EXPECT_FALSE(GetCallbackContext(nullptr, nullptr));
}

}  // namespace
}  // namespace values_test
