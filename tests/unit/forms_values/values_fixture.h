// The common ground of the forms-values tests: the fake UEFI with its HII database, a setup-data blob with the
// engine's static variables (indices that the engine treats apart: the language, the passwords, the orders, a
// routed store, the change flag), a test driver with a configuration access protocol and buffer stores, and
// helpers to publish a formset, open setup on it and find its questions. Everything is torn down before the fake
// checks for leaks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/forms/cache/variable_cache.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/forms/ifr_builder.h"
#include "tests/unit/forms_values/neighbours.h"
#include "uefi/hii.h"

namespace values_test {

using forms_test::IfrBuilder;
using forms_test::Question;

inline constexpr EFI_GUID kFormSetGuid = EfiGuid("7B59104A-C00D-4158-87FF-F04D6396A915");
inline constexpr EFI_GUID kSetupGuid = EfiGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
inline constexpr EFI_GUID kDriverStoreGuid = EfiGuid("3A6F1C52-88D4-4E1B-9C07-5B2D6E8F4A31");
inline constexpr EFI_GUID kEngineGuid = EfiGuid("51C0B7E2-6D3A-4F85-8E19-2C4B7A9D0F63");
inline constexpr EFI_GUID kPasswordGuid = EfiGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");
inline constexpr EFI_GUID kGlobalGuid = EfiGuid("8BE4DF61-93CA-11D2-AA0D-00E098032B8C");
inline constexpr EFI_GUID kListGuid = EfiGuid("0E5F2B7D-4C61-4A93-B8D2-7F1E3C5A9B40");

// Indices of the static variable list every test starts from.
inline constexpr UINT32 kSetupIndex = 0;
inline constexpr UINT32 kRoutedIndex = 16;  // "Drv": routed through the test driver
inline constexpr UINT32 kChangeFlagIndex = 17;
inline constexpr UINT32 kStaticVariables = 26;
inline constexpr UINT16 kSetupSize = 16;
inline constexpr UINT16 kRoutedSize = 4;
inline constexpr UINT16 kSetupStore = 1;  // VarStoreId of "Setup" in the test formsets
inline constexpr UINT16 kRoutedStore = 2;

VARIABLE_INFO Variable(const std::u16string &name, const EFI_GUID &guid, UINT16 size, UINT32 flags,
                       UINT32 attributes = 0, UINT32 varStoreId = 0);
// The static list: 0 "Setup", 1 "PlatformLang", 2 "Timeout", 3 user defaults, 5 "ZYMQRXSetup", 7 "BootOrder",
// 8 "LegacyDevOrder", 16 "Drv", 17 the change flag, 18 "DynamicPageCount", 23 "DriverOrder"; fillers (size 0,
// never written) between.
std::vector<VARIABLE_INFO> StaticVariables();
// A blob with those variables, no static pages, and the given special-control records.
std::vector<UINT8> ValuesBlob(const std::vector<VARIABLE_INFO> &variables,
                              const std::vector<SPECIAL_CONTROL_INFO> &specials = {});

// A driver with configuration access: buffer stores by name, its answers scripted by the test.
class TestDriver {
 public:
  struct Call {
    EFI_BROWSER_ACTION Action;
    UINT16 QuestionId;
    UINT8 Type;
    EFI_IFR_TYPE_VALUE Value;
  };

  explicit TestDriver(fake_uefi::FakeUefi &uefi);
  ~TestDriver();
  TestDriver(const TestDriver &) = delete;
  TestDriver &operator=(const TestDriver &) = delete;

  EFI_HANDLE Handle() const { return handle_; }

  std::map<std::u16string, std::vector<UINT8>> Stores;
  std::vector<std::u16string> Requests;
  std::vector<std::u16string> Configurations;
  std::vector<Call> Calls;
  // Answers a callback; may change *Value and ask for an action. EFI_SUCCESS when not set.
  std::function<EFI_STATUS(EFI_BROWSER_ACTION, UINT16, UINT8, EFI_IFR_TYPE_VALUE *, EFI_BROWSER_ACTION_REQUEST *)>
      OnCallback;
  // Bytes fewer than asked that ExtractConfig answers with.
  UINTN ShortAnswerBy = 0;
  EFI_STATUS RouteStatus = EFI_SUCCESS;

  struct Instance {
    EFI_HII_CONFIG_ACCESS_PROTOCOL Protocol;
    TestDriver *Owner;
  };

 private:
  fake_uefi::FakeUefi &uefi_;
  Instance access_{};
  std::vector<UINT8> path_;
  EFI_HANDLE handle_ = nullptr;
};

class ValuesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Attaches a blob of the static variables (or the given ones).
  void Attach(std::vector<VARIABLE_INFO> variables = StaticVariables(),
              const std::vector<SPECIAL_CONTROL_INFO> &specials = {});
  // Publishes a formset with English strings, for the test driver unless told otherwise.
  EFI_HII_HANDLE Publish(const IfrBuilder &ifr,
                         const std::vector<std::pair<EFI_STRING_ID, std::u16string>> &strings = {},
                         EFI_HANDLE driver = nullptr, const EFI_GUID &listGuid = kListGuid);
  // A formset of the main GUID declaring "Setup" (kSetupStore) and "Drv" (kRoutedStore), then one form of
  // `body`'s opcodes; its END closes the form and the formset.
  static IfrBuilder FormSet(const std::function<void(IfrBuilder &)> &body);
  // What setup does when it opens: the merge, the default caches and the working cache.
  void OpenSetup();
  // The control of a question id (the first one found), or NULL.
  CONTROL_INFO *ControlOf(UINT16 questionId);
  // The working-cache bytes of a variable.
  std::vector<UINT8> Cached(UINT32 index);
  std::vector<UINT8> Stored(const std::u16string &name, const EFI_GUID &guid);

  fake_uefi::FakeUefi uefi_;
  TestDriver driver_{uefi_};
  std::vector<UINT8> blob_;
};

// A question header on the "Setup" store.
Question SetupQuestion(UINT16 questionId, UINT16 offset, UINT8 flags = 0, UINT16 prompt = 0x100);

}  // namespace values_test
