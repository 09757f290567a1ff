// The text-mode setup walked by keys over the board's real menu: each kind of question edited,
// a bad value refused with its box, the changes saved and found in the stored variables.
#include <cstring>
#include <string>

#include "board_menu_ids.h"
#include "engine/core/boot/special_actions.h"
#include "engine/core/controls/string_control.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/save/save.h"
#include "tests/fake_uefi/pool.h"
#include "tests/unit/textmode/text_setup_fixture.h"

namespace textmode_test {
namespace {

using values_test::kPasswordGuid;
using values_test::kSetupGuid;

bool Has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

TEST_F(TextSetupTest, MainPageShowsItsQuestionsTabsAndHelp) {
  ExpectScreen("main_page");
}

TEST_F(TextSetupTest, DateStepsAndTimeTakesTypedDigits) {
  EXPECT_TRUE(Has(Row(5), "[Thursday 02/29/2024]")) << Row(5);
  Run({kPlus});  // the month of a leap day: 29 March exists
  EXPECT_EQ(uefi_.Time().Month, 3);
  EXPECT_TRUE(Has(Row(5), "[Friday 03/29/2024]")) << Row(5);

  // The clock goes on meanwhile, so only hours and minutes are looked at.
  Run({kDown, {0, u'1'}});
  EXPECT_TRUE(Has(Row(6), "[51:30:")) << Row(6);
  Run({{0, u'2'}});
  EXPECT_TRUE(Has(Row(6), "[12:30:")) << Row(6);
  EXPECT_EQ(uefi_.Time().Hour, 5);  // not stored while typing
  Run({kEnter});
  EXPECT_EQ(uefi_.Time().Hour, 12);
  Run({{0, u'7'}, kEsc});  // Esc drops the typed digits
  EXPECT_EQ(uefi_.Time().Minute, 30);
  EXPECT_TRUE(Has(Row(6), "[12:30:")) << Row(6);
}

TEST_F(TextSetupTest, SelectionsStepWithPlusAndPickFromTheList) {
  FocusPrompt(u"Start in Quick View");
  Run({kPlus});
  EXPECT_TRUE(Has(Screen(), "Start in Quick View                  [Enabled]")) << Screen();
  EXPECT_EQ(Cached(values_test::kSetupIndex)[447], 1);

  FocusPrompt(u"Setup Display Mode");
  std::string list;
  uefi_.After(500, [&] { list = Screen(); });
  Run({kEnter, kUp, kEnter});
  EXPECT_TRUE(Has(list, "Fixed 1024 x 768")) << list;
  EXPECT_TRUE(Has(Screen(), "[Fixed 1024 x 768]")) << Screen();
  EXPECT_EQ(Cached(kVarPasswords)[80], 1);

  // Esc in the open list closes it and keeps the value.
  Run({kEnter, kDown, kEsc});
  EXPECT_EQ(Cached(kVarPasswords)[80], 1);
  EXPECT_TRUE(Has(Screen(), "[Fixed 1024 x 768]")) << Screen();
}

TEST_F(TextSetupTest, NumericOutOfRangeIsRefusedWithTheBoxAndTheOldTextComesBack) {
  Run({kRight, kRight, kEnter});  // Devices, then its Processor entry
  EXPECT_TRUE(Has(Screen(), "Active Cores")) << Screen();
  FocusPrompt(u"Active Cores");
  std::string box;
  uefi_.After(700, [&] { box = Screen(); });
  Run({{0, u'3'}, {0, u'0'}, {0, u'0'}, kEnter, kEnter});
  EXPECT_TRUE(Has(box, "ERROR")) << box;
  EXPECT_TRUE(Has(box, "Invalid Input Range")) << box;
  ExpectText("numeric_refused", box);
  EXPECT_EQ(Cached(values_test::kSetupIndex)[board_menu::kActiveCoresOffset], 0);
  EXPECT_TRUE(Has(Screen(), "Active Cores                         0")) << Screen();

  Run({{0, u'8'}, kEnter});
  EXPECT_EQ(Cached(values_test::kSetupIndex)[board_menu::kActiveCoresOffset], 8);
  ExpectScreen("processor_page");

  // An arrow while typing commits, then moves on.
  const UINT32 focus = PageFrameOfKind(CurrentPageObject(), kFrameKindContent)->Focus;
  Run({{0, u'5'}, kDown});
  EXPECT_EQ(Cached(values_test::kSetupIndex)[board_menu::kActiveCoresOffset], 5);
  EXPECT_EQ(PageFrameOfKind(CurrentPageObject(), kFrameKindContent)->Focus, focus + 1);
}

// Setup does not nest: while the text-mode application runs, a driver's SendForm is refused
// before it looks at its arguments.
TEST_F(TextSetupTest, SendFormIsRefusedWhileTheTextModeSetupRuns) {
  EFI_HII_HANDLE handle = forms_;
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, &handle, 1, nullptr, 0, nullptr, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(SendForm(&gFormBrowser2Protocol, nullptr, 0, nullptr, 0, nullptr, nullptr), EFI_UNSUPPORTED);
}

TEST_F(TextSetupTest, EscReturnsAlongTheWayTheUserCame) {
  Run({kRight, kRight, kEnter});
  const UINT32 processor = PageOfForm(10030);
  ASSERT_EQ(app_->CurrentPage, processor);
  Run({kEsc});
  EXPECT_EQ(app_->CurrentPage, PageOfForm(10010));
}

TEST_F(TextSetupTest, StringIsEditedInThePopupAndStoredWhole) {
  Run({kLeft, kLeft, kLeft, kEnter});  // Tools, then its Profiles entry
  FocusPrompt(u"Profile Name");
  std::vector<Key> keys = {kEnter};
  for (const Key &key : Typed(u"Gaming")) keys.push_back(key);
  keys.push_back(kEnter);
  Run(keys);
  const std::vector<UINT8> setup = Cached(values_test::kSetupIndex);
  std::u16string name(reinterpret_cast<const char16_t *>(setup.data() + board_menu::kProfileNameOffset), 6);
  EXPECT_EQ(name, u"Gaming");
  EXPECT_EQ(setup[board_menu::kProfileNameOffset + 12], 0);
  EXPECT_TRUE(Has(Screen(), "Gaming")) << Screen();
}

std::vector<UINT8> Ucs2(std::u16string_view text) {
  std::vector<UINT8> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<UINT8>(c));
    bytes.push_back(static_cast<UINT8>(c >> 8));
  }
  return bytes;
}

TEST_F(TextSetupTest, PasswordIsConfirmedStoredScrambledAndAskedForNextTime) {
  // No typed or accepted text is ever freed unwiped, the control's own copy included.
  uefi_.Memory().WatchFreedFor({Ucs2(u"abc"), Ucs2(u"ABC"), Ucs2(u"xyz")});
  FocusPrompt(u"Administrator Password");
  std::vector<Key> keys = {kEnter};
  for (const Key &key : Typed(u"abc")) keys.push_back(key);
  keys.push_back(kEnter);
  for (const Key &key : Typed(u"abc")) keys.push_back(key);
  keys.push_back(kEnter);
  Run(keys);
  std::vector<UINT8> passwords = Cached(kVarPasswords);
  ASSERT_GE(passwords.size(), 80u);
  const char16_t expected[] = {u'A' ^ 1, u'B' ^ 2, u'C' ^ 3, 4};  // the stand-in's scramble, padding included
  EXPECT_EQ(std::memcmp(passwords.data() + 40, expected, sizeof(expected)), 0);

  // Changing it asks for the current one; a wrong one ends with "Invalid Password".
  std::string box;
  uefi_.After(850, [&] { box = Screen(); });
  keys = {kEnter};
  for (const Key &key : Typed(u"xyz")) keys.push_back(key);
  keys.push_back(kEnter);
  keys.push_back(kEnter);
  Run(keys);
  EXPECT_TRUE(Has(box, "Invalid Password")) << box;
  EXPECT_EQ(Cached(kVarPasswords), passwords);
  ReleaseTextSetupApplication(FALSE);
  app_ = nullptr;
  EXPECT_EQ(uefi_.Memory().FreedMatches(), 0u);
}

TEST_F(TextSetupTest, SavedChangesReachTheStoredVariables) {
  FocusPrompt(u"Start in Quick View");
  Run({kPlus});
  FocusPrompt(u"Page Transitions");
  Run({kPlus});
  FocusPrompt(u"User Password");
  std::vector<Key> keys = {kEnter};
  for (int twice = 0; twice < 2; ++twice) {
    for (const Key &key : Typed(u"Pw1")) keys.push_back(key);
    keys.push_back(kEnter);
  }
  Run(keys);
  ASSERT_TRUE(SaveChangesNoConfirm());
  const std::vector<UINT8> setup = Store(u"Setup", kSetupGuid);
  ASSERT_EQ(setup.size(), 451u);
  EXPECT_EQ(setup[447], 1);
  EXPECT_EQ(setup[449], 1);
  // The user password reaches storage scrambled, never as typed.
  const std::vector<UINT8> passwords = Store(u"ZYMQRXSetup", kPasswordGuid);
  ASSERT_EQ(passwords.size(), 81u);
  const char16_t scrambled[] = {u'P' ^ 1, u'W' ^ 2, u'1' ^ 3};
  EXPECT_EQ(std::memcmp(passwords.data(), scrambled, sizeof(scrambled)), 0);
  EXPECT_EQ(passwords[80], 2);  // the byte behind the records is kept
}

TEST_F(TextSetupTest, OnlyASaveOfASettingThatNeedsAResetSetsTheChangeFlag) {
  FocusPrompt(u"Start in Quick View");
  Run({kPlus});
  ASSERT_TRUE(SaveChangesNoConfirm());
  EXPECT_EQ(Store(u"SetupChangeFlag", kBoardChangeFlagGuid), (std::vector<UINT8>{0, 0}));

  Run({kRight});
  FocusPrompt(u"Tuning Profile");
  Run({kPlus});
  ASSERT_TRUE(SaveChangesNoConfirm());
  EXPECT_EQ(Store(u"SetupChangeFlag", kBoardChangeFlagGuid), (std::vector<UINT8>{1, 0}));
}

// The Exit page's commands are questions whose condition names a special record: Enter on one hands the
// question's record to the special actions (this test's stand-in, declared as the module declares it).
std::vector<UINT16> gSpecialQuestions;

TEST_F(TextSetupTest, EnterOnACommandRunsItsSpecialAction) {
  Show(PageOfForm(10018));
  FocusPrompt(u"Launch EFI Shell");
  const UINT16 shell = Focused()->ControlInfo.QuestionId;
  gSpecialQuestions.clear();
  Run({kEnter});
  EXPECT_EQ(gSpecialQuestions, (std::vector<UINT16>{shell}));
}

}  // namespace
}  // namespace textmode_test

BOOLEAN ProcessSpecialAction(CONTROL_INFO *control) {
  textmode_test::gSpecialQuestions.push_back(control != nullptr ? control->QuestionId : 0);
  return FALSE;
}
