// The text-mode setup's test world.
#include "tests/unit/textmode/text_setup_fixture.h"

#include <fstream>
#include <sstream>

#include "board/menu/board_menu.h"
#include "engine/core/engine_globals.h"
#include "engine/core/frames/frame.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "uefi/global_variable.h"
#include "engine/core/hii/engine_strings.h"
#include "runtime/services.h"
#include "tests/fake_uefi/fake_hii.h"
#include "uefi/console.h"

namespace textmode_test {

namespace {

constexpr UINT64 kKeyStepMs = 150;
constexpr UINT64 kSettleMs = 600;

// The engine strings the pages and dialogs of these tests show.
const std::vector<std::pair<EFI_STRING_ID, std::u16string>> kEngineStrings = {
    {4, u"Version 2.21.1278"},
    {5, u"Enabled"},
    {6, u"Disabled"},
    {20, u"Invalid Password"},
    {56, u"Ok"},
    {57, u"Cancel"},
    {58, u"Yes"},
    {59, u"No"},
    {60, u"Sunday"},
    {61, u"Monday"},
    {62, u"Tuesday"},
    {63, u"Wednesday"},
    {64, u"Thursday"},
    {65, u"Friday"},
    {66, u"Saturday"},
    {67, u"Enter Current Password"},
    {68, u"Create New Password"},
    {69, u"Confirm New Password"},
    {70, u"Clear Old Password. Continue?"},
    {71, u"ERROR"},
    {72, u"WARNING"},
    {74, u"Invalid Input Range"},
    {75, u" "},
    {151,
     u"\u2191\u2193: Select Item\n+/-: Change Value\nEnter: Select\nTab: Next Field\nF1: General Help\n"
     u"F2: Previous Values\nF3: Optimized Defaults\nF4: Save & Exit\nEsc: Exit"},
};

}  // namespace

std::vector<Key> Typed(std::u16string_view text) {
  std::vector<Key> keys;
  for (CHAR16 c : text) keys.push_back({0, c});
  return keys;
}

void TextSetupTest::PublishForms() {
  std::vector<VARIABLE_INFO> variables = values_test::StaticVariables();
  variables[values_test::kSetupIndex] =
      values_test::Variable(u"Setup", values_test::kSetupGuid, 451, kVariableFlagEfiStore);
  // The change flag as the flash image's list has it, which the board's menu declares too.
  variables[values_test::kChangeFlagIndex] = values_test::Variable(u"SetupChangeFlag", kBoardChangeFlagGuid, 2,
                                                                   kVariableFlagEfiStore, 0, kChangeFlagVarStoreId);
  // The language list's special record, as the flash image's setup data has it: the Main page's language
  // question stands for rows per position, which only the graphical pages make, so the text mode hides it.
  SPECIAL_CONTROL_INFO language{};
  language.Guid = gEfiGlobalVariableGuid;
  language.SpecialKind = kSpecialKindLanguage;
  Attach(variables, {language});
  ASSERT_EQ(board::menu::StartBoardMenu(), EFI_SUCCESS);
  forms_ = board::menu::MenuHiiHandle();
}

void TextSetupTest::SetUp() {
  ValuesTest::SetUp();
  gEngineHiiHandle = uefi_.Hii().Add(fake_uefi::PackageListBytes(
      EfiGuid("5E0B3C71-2A94-4D6E-8F15-7C3A9B2D4E60"), {fake_uefi::StringPackageBytes("en-US", kEngineStrings)}));
  keys_.Install(uefi_);
  EFI_TIME leapDay = {};
  leapDay.Year = 2024;
  leapDay.Month = 2;
  leapDay.Day = 29;
  leapDay.Hour = 5;
  leapDay.Minute = 30;
  uefi_.SetTime(leapDay);

  PublishForms();
  OpenSetup();
  ASSERT_EQ(AllocateScreenBuffers(), EFI_SUCCESS);
  PrepareTextLayout();
  ClearScreen();
  FlushScreenBuffer();

  for (UINT32 i = 0; i < GetPageCount(); ++i) {
    PAGE_INFO *page = nullptr;
    GetPageInfo(i, &page);
    pages_.push_back(page);
  }
  PAGE_LIST list = {static_cast<UINT32>(pages_.size()), pages_.data()};
  CONTROL_OBJECT *app = nullptr;
  ASSERT_EQ(gApplicationMethods.Create(&app), EFI_SUCCESS);
  ASSERT_EQ(CallInitialize(app, &list), EFI_SUCCESS);
  app_ = reinterpret_cast<APPLICATION_OBJECT *>(app);
  Show(PageOfForm(FirstForm()));
}

void TextSetupTest::TearDown() {
  ReleaseTextSetupApplication(FALSE);
  app_ = nullptr;
  ResetMessageBoxes();
  board::menu::StopBoardMenu();
  keys_.Uninstall(uefi_);
  FreeScreenBuffers();
  FreeGlyphWidthTable();
  ValuesTest::TearDown();
}

UINT32 TextSetupTest::PageOfForm(UINT16 formId) {
  for (UINT32 i = 0; i < pages_.size(); ++i) {
    if (pages_[i] != nullptr && pages_[i]->HiiHandle == forms_ && pages_[i]->FormId == formId) {
      return i;
    }
  }
  ADD_FAILURE() << "no page of form " << formId;
  return 0;
}

void TextSetupTest::Show(UINT32 page) {
  app_->CurrentPage = page;
  app_->Redraw = 1;
  HistoryReset();
  Draw();
}

void TextSetupTest::Draw() {
  PAGE_OBJECT *page = CurrentPageObject();
  ASSERT_NE(page, nullptr);
  if (app_->Redraw) {
    ClearScreen();
    app_->Redraw = 0;
  }
  CallDraw(reinterpret_cast<CONTROL_OBJECT *>(page));
  FlushScreenBuffer();
}

// One pass of the loop a text-mode setup runs.
void TextSetupTest::Step() {
  ACTION_OBJECT *action = app_->Action;
  if (EFI_ERROR(GetAction(action))) return;
  PAGE_OBJECT *page = CurrentPageObject();
  EFI_STATUS status = CallHandleAction(reinterpret_cast<CONTROL_OBJECT *>(page), action);
  if (EFI_ERROR(status)) CallHandleAction(reinterpret_cast<CONTROL_OBJECT *>(app_), action);
  ClearAction(action);
  Draw();
}

void TextSetupTest::Run(const std::vector<Key> &keys) {
  UINT64 at = kKeyStepMs;
  for (const Key &key : keys) {
    uefi_.After(at, [this, key] { uefi_.PressKey(key.Scan, key.Char); });
    at += kKeyStepMs;
  }
  const UINT64 end = uefi_.NowMs() + at + kSettleMs;
  while (uefi_.NowMs() < end) Step();
}

CONTROL_OBJECT *TextSetupTest::Focused() {
  return FrameFocusedControl(PageFrameOfKind(CurrentPageObject(), kFrameKindContent));
}

void TextSetupTest::FocusPrompt(const std::u16string &prompt) {
  for (int step = 0; step < 40; ++step) {
    CONTROL_OBJECT *focused = Focused();
    if (focused != nullptr) {
      CHAR16 *text = HiiGetString(
          focused->ControlInfo.HiiHandle,
          static_cast<UINT16>(focused->ControlInfo.QuestionOpcode[2] | focused->ControlInfo.QuestionOpcode[3] << 8),
          static_cast<const CHAR16 *>(nullptr));
      const bool found = text != nullptr && prompt == text;
      gBS->FreePool(text);
      if (found) return;
    }
    Run({kDown});
  }
  FAIL() << "no control with that prompt";
}

void TextSetupTest::ExpectText(const std::string &name, const std::string &text) {
  const std::string path = std::string(VORN_TEXTMODE_EXPECTED) + "/" + name + ".txt";
  std::ifstream file(path);
  std::stringstream expected;
  expected << file.rdbuf();
  const std::string actual = text + "\n";
  if (expected.str() != actual) {
    std::ofstream(path + ".actual") << actual;
    ADD_FAILURE() << "screen differs from " << path << ":\n" << actual;
  }
}

}  // namespace textmode_test
