// The form browser 2 protocol and the form-level apply and discard.
#include <cstring>

#include "engine/core/screen/post_screen.h"
#include "engine/forms/cache/cache_calls.h"
#include "engine/forms/ifr/formset_parser.h"
#include "engine/core/engine_globals.h"
#include "engine/core/post/post_flow.h"
#include "frontend.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

constexpr EFI_GUID kEfiStoreGuid = EfiGuid("F6071829-6666-4777-8888-6789ABCDEF01");
constexpr UINT32 kFillers = 55;  // the fixed engine indices, as on the board
constexpr UINT16 kDrvId = 1;
constexpr UINT16 kEfiId = 2;

// Form 1 holds a checkbox in the routed store "Drv" and a REF to form 2, which holds a numeric in
// the plain variable "EfiStore" and a REF back to form 1.
IfrBuilder BrowserFormSet() {
  IfrBuilder ifr;
  ifr.FormSet(kDriverFormSet, 0x10, 0x11)
      .VarStore(kStoreGuid, kDrvId, 4, "Drv")
      .VarStoreEfi(kEfiStoreGuid, kEfiId, 7, 4, "EfiStore");
  ifr.Form(1, 0x20).Checkbox({0x21, 0, 1, kDrvId, 1, 0}, 0).End().Ref({0x22, 0, 2, 0, 0, 0}, 2).End();
  ifr.Form(2, 0x30).Numeric({0x31, 0, 3, kEfiId, 2, 0}, EFI_IFR_NUMERIC_SIZE_2, 0, 0xFFFF, 1).End();
  ifr.Ref({0x32, 0, 4, 0, 0, 0}, 1).End();
  ifr.End();
  return ifr;
}

std::vector<UINT8> StringsOnlyList() {
  return fake_uefi::PackageListBytes(kListGuid, {fake_uefi::StringPackageBytes("en-US", {{1, u"strings only"}})});
}

// A post manager that records its message boxes.
struct RecordingPostManager {
  POST_MANAGER_PROTOCOL Protocol{};
  static inline std::vector<std::u16string> Titles;
  static EFI_STATUS EFIAPI MessageBox(CHAR16 *title, CHAR16 *, UINT8 type, UINT8 *) {
    EXPECT_EQ(type, MSGBOX_TYPE_OK);
    Titles.push_back(title);
    return EFI_SUCCESS;
  }
};

class BrowserTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Attach(EmptySetupBlob(kFillers));
    uefi_.SetVariable(u"EfiStore", kEfiStoreGuid, {0x11, 0x22, 0x33, 0x44});
    gWorld.RoutedStores[u"Drv"] = {0x01, 0x02, 0x03, 0x04};
  }
  void OpenSetup() {
    handle_ = Publish(BrowserFormSet());
    ASSERT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
    ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS);
    form1_ = FirstPageOf(handle_);
    drv_ = Control(form1_, 0)->VarIndex;
    efi_ = Control(form1_ + 1, 0)->VarIndex;
    ASSERT_GE(drv_, kFillers);
  }
  std::vector<UINT8> Cached(UINT32 varIndex) {
    return std::vector<UINT8>(gVariableCache[varIndex].Buffer,
                              gVariableCache[varIndex].Buffer + gVariableCache[varIndex].Size);
  }
  void InCallbackOf(UINT32 varIndex) {
    gWorld.InCallback = true;
    gWorld.HaveContext = true;
    gWorld.CallbackHandle = handle_;
    gWorld.CallbackVariable = varIndex;
  }

  EFI_HII_HANDLE handle_ = nullptr;
  UINT32 form1_ = 0;
  UINT32 drv_ = 0;
  UINT32 efi_ = 0;
};

TEST_F(BrowserTest, AnEarlierFormBrowserMakesWayForTheEngines) {
  EFI_FORM_BROWSER2_PROTOCOL earlier = {};
  const EFI_HANDLE handle = uefi_.Install(gEfiFormBrowser2ProtocolGuid, &earlier);
  UninstallOtherFormBrowsers();
  EXPECT_EQ(uefi_.InterfaceOn(handle, gEfiFormBrowser2ProtocolGuid), nullptr);
  UninstallOtherFormBrowsers();  // none left: nothing happens
}

TEST_F(BrowserTest, SendFormRefusesWhatItCannotShow) {
  RecordingPostManager postManager;
  RecordingPostManager::Titles.clear();
  postManager.Protocol.ShowMessageBox = RecordingPostManager::MessageBox;
  uefi_.Install(gPostManagerProtocolGuid, &postManager.Protocol);
  int entered = 0;
  gWorld.EnterSetup = [&] {
    ++entered;
    return EFI_SUCCESS;
  };
  const EFI_HII_HANDLE strings = hii_.Add(StringsOnlyList());
  EFI_HII_HANDLE handles[] = {strings};
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, handles, 0, nullptr, 0, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, nullptr, 1, nullptr, 0, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, handles, 1, nullptr, 0, nullptr, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(entered, 0);
  EXPECT_TRUE(RecordingPostManager::Titles.empty());

  // From inside setup (a driver's callback, say): a box and no second setup.
  gInSetup = TRUE;
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, handles, 1, nullptr, 0, nullptr, nullptr), EFI_UNSUPPORTED);
  gInSetup = FALSE;
  gWorld.TextApplication = true;
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, handles, 1, nullptr, 0, nullptr, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(RecordingPostManager::Titles,
            (std::vector<std::u16string>{u"SendForm Unsupported", u"SendForm Unsupported"}));
  EXPECT_EQ(entered, 0);
}

TEST_F(BrowserTest, SendFormShowsOnlyTheNamedListsThatHoldForms) {
  const EFI_HII_HANDLE strings = hii_.Add(StringsOnlyList());
  const EFI_HII_HANDLE named = Publish(BrowserFormSet());
  IfrBuilder unnamed;
  unnamed.FormSet(kOtherFormSet, 1, 2).Form(1, 3).Text(1, 2).End().End();
  Publish(unnamed);
  gPostGraphicsStarted = FALSE;
  ASSERT_EQ(gBS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &gPostKeyTimer), EFI_SUCCESS);
  EFI_TPL setupTpl = 0;
  std::vector<EFI_HII_HANDLE> merged;
  bool topLevel = false;
  gWorld.EnterSetup = [&] {
    setupTpl = uefi_.Tpl();
    EXPECT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
    for (UINT32 index = 1; index < GetPageCount(); ++index) {
      const EFI_HII_HANDLE handle = Page(index)->HiiHandle;
      merged.push_back(handle);
    }
    topLevel = (Page(1)->Flags & kPageFlagNotTopLevel) == 0;
    return EFI_WARN_RESET_REQUIRED;  // whatever setup answers is the result
  };
  EFI_HII_HANDLE handles[] = {strings, named};
  const EFI_TPL caller = gBS->RaiseTPL(TPL_CALLBACK);
  const EFI_STATUS status = SendForm(&gFormBrowser2Protocol, handles, 2, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(uefi_.Tpl(), TPL_CALLBACK);  // the caller's level comes back
  gBS->RestoreTPL(caller);
  EXPECT_EQ(status, EFI_WARN_RESET_REQUIRED);
  EXPECT_EQ(setupTpl, TPL_APPLICATION);
  EXPECT_EQ(merged, (std::vector<EFI_HII_HANDLE>{named, named}));
  EXPECT_TRUE(topLevel);
  EXPECT_EQ(gWorld.PostScreenInits, 1);
  EXPECT_EQ(gPostKeyTimer, nullptr);  // the POST key timer is closed before setup runs
  EXPECT_EQ(uefi_.OpenEvents(), 0u);
  EXPECT_FALSE(gSendFormRequest.Active);
  EXPECT_EQ(gSendFormRequest.Handles, nullptr);
}

// The board's formset that a configuration tool opens setup on: its form 1 comes to the top level, and
// the page it becomes is the one setup was opened on, for as long as that SendForm runs.
TEST_F(BrowserTest, SendFormNamingAFormSetOpensSetupOnItsTopFormUntilItReturns) {
  constexpr EFI_GUID kOpenedFormSet = EfiGuid("80E1202E-2697-4264-9CC9-80762C3E5863");
  IfrBuilder ifr;
  ifr.FormSet(kOpenedFormSet, 0x10, 0x11);
  ifr.Form(1, 0x20).Ref({0x21, 0, 5, 0, 0, 0}, 2).End();
  ifr.Form(2, 0x30).Text(0x31, 0x32).End();
  ifr.End();
  const EFI_HII_HANDLE board = Publish(ifr);
  const EFI_HII_HANDLE other = Publish(BrowserFormSet());
  EFI_HII_HANDLE handles[] = {other, board};

  struct Run {
    UINT32 opened = 0;
    UINT16 formId = 0;
    bool topLevel = false;
    UINT32 openedAfterNestedCall = 0;
  };
  Run run;
  EFI_STATUS setupAnswer = EFI_SUCCESS;
  gWorld.EnterSetup = [&] {
    EXPECT_EQ(MergeHiiFormSets(), EFI_SUCCESS);
    run.opened = gSendFormPageIndex;
    if (run.opened != 0 && run.opened < GetPageCount()) {
      run.formId = Page(run.opened)->HiiHandle == board ? Page(run.opened)->FormId : 0;
      run.topLevel = (Page(run.opened)->Flags & kPageFlagNotTopLevel) == 0;
    }
    // A driver that asks again from inside setup is refused and changes nothing.
    EXPECT_EQ(SendForm(&gFormBrowser2Protocol, handles, 2, nullptr, 0, nullptr, nullptr), EFI_UNSUPPORTED);
    run.openedAfterNestedCall = gSendFormPageIndex;
    return setupAnswer;
  };
  EFI_GUID named = kOpenedFormSet;
  ASSERT_EQ(SendForm(&gFormBrowser2Protocol, handles, 2, &named, 0, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_NE(run.opened, 0u);
  EXPECT_EQ(run.formId, 1);
  EXPECT_TRUE(run.topLevel);
  EXPECT_EQ(run.openedAfterNestedCall, run.opened);
  EXPECT_EQ(gSendFormPageIndex, 0u);

  // Setup that fails gives the index back all the same.
  setupAnswer = EFI_DEVICE_ERROR;
  run = {};
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, handles, 2, &named, 0, nullptr, nullptr), EFI_DEVICE_ERROR);
  EXPECT_NE(run.opened, 0u);
  EXPECT_EQ(gSendFormPageIndex, 0u);

  // A request that names no formset opens setup on no page of its own.
  setupAnswer = EFI_SUCCESS;
  run = {};
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, handles, 2, nullptr, 0, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(run.opened, 0u);
  EXPECT_EQ(gSendFormPageIndex, 0u);
}

// A save inside SendForm makes a reset due: setup ends without it and the caller hears of it from its action
// request, once; a later call without a save recommends nothing.
TEST_F(BrowserTest, SendFormHandsADueResetToItsCaller) {
  const EFI_HII_HANDLE named = Publish(BrowserFormSet());
  bool save = true;
  bool leftToCaller = false;
  gWorld.EnterSetup = [&] {
    leftToCaller = gResetLeftToCaller;
    if (save) gResetRequired = TRUE;
    return EFI_SUCCESS;
  };
  EFI_HII_HANDLE handles[] = {named};
  EFI_BROWSER_ACTION_REQUEST request = 0xAA;
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, handles, 1, nullptr, 0, nullptr, &request), EFI_SUCCESS);
  EXPECT_TRUE(leftToCaller);
  EXPECT_EQ(request, EFI_BROWSER_ACTION_REQUEST_RESET);
  EXPECT_FALSE(gResetRequired);
  EXPECT_FALSE(gResetLeftToCaller);

  save = false;
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, handles, 1, nullptr, 0, nullptr, &request), EFI_SUCCESS);
  EXPECT_EQ(request, EFI_BROWSER_ACTION_REQUEST_NONE);
  // Without a request pointer the settings stay stored and nothing is reset behind the caller's back.
  save = true;
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, handles, 1, nullptr, 0, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_FALSE(gResetRequired);
}

TEST_F(BrowserTest, BrowserCallbackHandsTheUncommittedBytesToTheDriverInItsCallback) {
  OpenSetup();
  UINTN size = 0;
  CHAR16 results[64] = {};
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &size, nullptr, TRUE, nullptr, nullptr), EFI_UNSUPPORTED);

  InCallbackOf(drv_);
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, nullptr, results, TRUE, nullptr, nullptr), EFI_INVALID_PARAMETER);
  size = 0;
  ASSERT_EQ(BrowserCallback(&gFormBrowser2Protocol, &size, nullptr, TRUE, nullptr, nullptr), EFI_BUFFER_TOO_SMALL);
  const std::u16string expected = u"OFFSET=0&WIDTH=4&VALUE=04030201";
  EXPECT_EQ(size, (expected.size() + 1) * sizeof(CHAR16));
  ASSERT_EQ(BrowserCallback(&gFormBrowser2Protocol, &size, results, TRUE, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(results), expected);
  // By name: the same store.
  size = sizeof(results);
  ASSERT_EQ(BrowserCallback(&gFormBrowser2Protocol, &size, results, TRUE, &kStoreGuid, u"Drv"), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(results), expected);
  size = sizeof(results);
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &size, results, TRUE, &kStoreGuid, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &size, results, TRUE, &kStoreGuid, u"Other"), EFI_NOT_FOUND);

  // The driver's new bytes go into the working cache; a block outside the store changes nothing.
  std::u16string update = u"&OFFSET=1&WIDTH=2&VALUE=aabb";
  size = (update.size() + 1) * sizeof(CHAR16);
  ASSERT_EQ(BrowserCallback(&gFormBrowser2Protocol, &size, update.data(), FALSE, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Cached(drv_), (std::vector<UINT8>{0x01, 0xBB, 0xAA, 0x04}));
  std::u16string outside = u"&OFFSET=3&WIDTH=4&VALUE=01020304";
  size = (outside.size() + 1) * sizeof(CHAR16);
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &size, outside.data(), FALSE, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Cached(drv_), (std::vector<UINT8>{0x01, 0xBB, 0xAA, 0x04}));

  // A VARSTORE_EFI store is the driver's own UEFI variable, not the browser's.
  InCallbackOf(efi_);
  size = sizeof(results);
  EXPECT_EQ(BrowserCallback(&gFormBrowser2Protocol, &size, results, TRUE, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(BrowserTest, SubmitFormWritesEachFormOnceAndReportsTheFirstFailedWrite) {
  OpenSetup();
  UINT8 checked = 1;
  ASSERT_EQ(SetCachedValue(drv_, 1, 1, &checked), EFI_SUCCESS);
  UINT16 number = 0xBEEF;
  ASSERT_EQ(SetCachedValue(efi_, 2, 2, &number), EFI_SUCCESS);

  ASSERT_EQ(SubmitForm(form1_), EFI_SUCCESS);
  EXPECT_EQ(gWorld.RoutedWrites.size(), 1u);  // the forms lead to each other; each is written once
  EXPECT_EQ(gWorld.RoutedStores[u"Drv"], (std::vector<UINT8>{0x01, 0x01, 0x03, 0x04}));
  EXPECT_EQ(uefi_.Variable(u"EfiStore", kEfiStoreGuid), (std::vector<UINT8>{0x11, 0x22, 0xEF, 0xBE}));

  // The plain write fails, the routed one after it is still made, and the failure is the result.
  ClearVisitedPages();
  gWorld.RoutedWrites.clear();
  uefi_.FailVariableWrite(1, EFI_DEVICE_ERROR);
  number = 0x1234;
  ASSERT_EQ(SetCachedValue(efi_, 2, 2, &number), EFI_SUCCESS);
  EXPECT_EQ(SubmitForm(form1_ + 1), EFI_DEVICE_ERROR);
  EXPECT_EQ(gWorld.RoutedWrites.size(), 1u);
  EXPECT_EQ(uefi_.Variable(u"EfiStore", kEfiStoreGuid), (std::vector<UINT8>{0x11, 0x22, 0xEF, 0xBE}));
}

TEST_F(BrowserTest, SubmitFormLeavesStoresThatAreNeverWrittenAndCachedForms) {
  OpenSetup();
  GetVariableInfo(drv_)->Flags |= kVariableFlagNoWriteBack;
  // A question stored in "BootOrder": its cached form holds markers, not what is stored.
  Control(form1_ + 1, 0)->VarIndex = kVarBootOrder;
  uefi_.SetVariable(u"BootOrder", EfiGuid("8BE4DF61-93CA-11D2-AA0D-00E098032B8C"), {1, 0, 2, 0});
  const UINT64 writes = uefi_.VariableWrites();
  EXPECT_EQ(SubmitForm(form1_), EFI_SUCCESS);
  EXPECT_TRUE(gWorld.RoutedWrites.empty());
  EXPECT_EQ(uefi_.VariableWrites(), writes);
}

TEST_F(BrowserTest, DiscardFormPutsTheStoredBytesBackIntoTheCache) {
  OpenSetup();
  UINT8 checked = 9;
  ASSERT_EQ(SetCachedValue(drv_, 1, 1, &checked), EFI_SUCCESS);
  UINT16 number = 0x7777;
  ASSERT_EQ(SetCachedValue(efi_, 2, 2, &number), EFI_SUCCESS);
  gWorld.RoutedStores[u"Drv"] = {0x01, 0x05, 0x03, 0x04};
  ASSERT_EQ(DiscardForm(form1_), EFI_SUCCESS);
  EXPECT_EQ(Cached(drv_), (std::vector<UINT8>{0x01, 0x05, 0x03, 0x04}));
  EXPECT_EQ(Cached(efi_), (std::vector<UINT8>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_TRUE(IsPageVisited(form1_ + 1));
}

}  // namespace
}  // namespace forms_test
