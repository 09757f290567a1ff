// A run of the graphical setup on the fake UEFI, with a pointer driver that logs what it is asked.
// The test links no pages, so a start that finds no setup data ends the run; what the run does
// around it (mode, scale, pointer, post-manager slots, image set, reset) is what is checked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/string_data.h"
#include "gfx/bitmap.h"
#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/order_lists.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "frontend.h"
#include "gui/frontend/item_events.h"
#include "gui/frontend/run_screens.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/text_label.h"
#include "protocols/image_set.h"
#include "protocols/post_manager.h"
#include "runtime/memory.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/global_variable.h"

namespace {

std::vector<std::string> gPointerLog;
UINT32 gPointerX = 0, gPointerY = 0;
UINT32 gPointerButton = kPointerButtonNone;
std::vector<std::string> gImageSetLog;
int gQvFlashStarts = 0;

std::string Call(const char *name, std::initializer_list<UINT32> arguments = {}) {
  std::string text = name;
  for (UINT32 a : arguments) text += " " + std::to_string(a);
  return text;
}

EFI_STATUS EFIAPI PointerReset() {
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerRefresh() {
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerSetArea(UINT32 left, UINT32 top, UINT32 width, UINT32 height) {
  gPointerLog.push_back(Call("area", {left, top, width, height}));
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerShow() {
  gPointerLog.push_back("show");
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerHide() {
  gPointerLog.push_back("hide");
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerSetPosition(UINT32, UINT32) {
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerGetPosition(UINT32 *x, UINT32 *y, INT32 *z) {
  *x = gPointerX;
  *y = gPointerY;
  *z = 0;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerGetArea(UINT32 *, UINT32 *, UINT32 *, UINT32 *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI PointerSetShape(UINT32 shape) {
  gPointerLog.push_back(Call("shape", {shape}));
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerGetButton(UINT32 *state) {
  *state = gPointerButton;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerGetShape(UINT32 *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI PointerGetVisible(BOOLEAN *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI PointerStop() {
  gPointerLog.push_back("stop");
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerStart() {
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerCount(UINT32 *count) {
  *count = 1;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerGetState(UINT32 *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI PointerSetState(UINT32 state) {
  gPointerLog.push_back(Call("state", {state}));
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PointerReserved() {
  return EFI_UNSUPPORTED;
}
BOOLEAN EFIAPI PointerBusy(VOID *) {
  return FALSE;
}
// Once per pass of the GUI loop: the test ends the loop after its first pass.
VOID EFIAPI PointerPump(VOID *) {
  CGuiManager::Instance().quit = true;
}

POINTER_INPUT_PROTOCOL gPointer = {
    PointerReset,       PointerRefresh, PointerSetArea,  PointerShow,      PointerHide,     PointerSetPosition,
    PointerGetPosition, PointerGetArea, PointerSetShape, PointerGetButton, PointerGetShape, PointerGetVisible,
    PointerStop,        PointerStart,   PointerCount,    PointerGetState,  PointerSetState, PointerReserved,
    PointerReserved,    PointerBusy,    PointerPump,
};

EFI_STATUS EFIAPI OpenSet(const EFI_GUID *) {
  gImageSetLog.push_back("open");
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI CloseSet(const EFI_GUID *) {
  gImageSetLog.push_back("close");
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI GetImage(const EFI_GUID *, UINT16, VOID **, UINTN *) {
  return EFI_NOT_FOUND;
}
EFI_STATUS EFIAPI GetImageVariant(const EFI_GUID *, UINT16, UINTN, UINTN, VOID **, UINTN *) {
  return EFI_NOT_FOUND;
}
IMAGE_SET_PROTOCOL gImageSet = {{}, OpenSet, GetImage, CloseSet, GetImageVariant};

EFI_STATUS EFIAPI EngineMessageBox(CHAR16 *, CHAR16 *, UINT8, UINT8 *) {
  return EFI_SUCCESS;
}

class SetupRunTest : public testing::Test {
 protected:
  void Start(std::vector<fake_uefi::GraphicsMode> modes = {{1024, 600}, {1024, 768}, {1280, 1024}},
             bool pointer = true) {
    options_.GraphicsModes = std::move(modes);
    uefi_ = std::make_unique<fake_uefi::FakeUefi>(options_);
    gPointerLog.clear();
    gImageSetLog.clear();
    gPointerX = gPointerY = 0;
    gPointerButton = kPointerButtonNone;
    if (pointer) uefi_->Install(gPointerInputProtocolGuid, &gPointer);
    uefi_->Install(gImageSetProtocolGuid, &gImageSet);
    postManager_ = gPostManagerProtocol;
    postManager_.ShowMessageBox = EngineMessageBox;
    uefi_->Install(gPostManagerProtocolGuid, &postManager_);
    gPostStatus = POST_STATUS_SETUP;
  }
  void TearDown() override {
    ResetSetupRunState();
    ResetItemEventState();
    gResetRequired = FALSE;
    gPostStatus = POST_STATUS_STARTING;
  }

  fake_uefi::Options options_;
  std::unique_ptr<fake_uefi::FakeUefi> uefi_;
  POST_MANAGER_PROTOCOL postManager_{};
};

TEST_F(SetupRunTest, WithoutThePointerNothingIsDrawnAndPostBootsOn) {
  Start({{1024, 768}}, false);
  const UINT64 blts = uefi_->Display().BltCalls();
  EXPECT_EQ(RunGraphicalSetup(uefi_->ImageHandle(), nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(uefi_->Display().BltCalls(), blts);
  EXPECT_TRUE(gImageSetLog.empty());
}

TEST_F(SetupRunTest, ARunSetsUpThePointerAndGivesTheEnginesSlotsBack) {
  Start();
  const EFI_STATUS status = RunGraphicalSetup(uefi_->ImageHandle(), nullptr);
  // The test has no setup data: the start finds none and the run ends without its loop.
  EXPECT_TRUE(EFI_ERROR(status));
  EXPECT_EQ(uefi_->Display().Width(), 1024u);
  EXPECT_EQ(uefi_->Display().Height(), 600u) << "the first mode 1024 wide";
  const std::vector<std::string> expected = {"area 0 0 1024 600", "shape 3", "state 2", "stop"};
  EXPECT_EQ(gPointerLog, expected);
  EXPECT_EQ(gImageSetLog, (std::vector<std::string>{"open", "close"}));
  EXPECT_EQ(postManager_.ShowMessageBox, EngineMessageBox);
  EXPECT_EQ(postManager_.ShowOptionsList, gPostManagerProtocol.ShowOptionsList);
  EXPECT_EQ(postManager_.InitProgressBar, gPostManagerProtocol.InitProgressBar);
  EXPECT_EQ(gPostStatus, POST_STATUS_GUI_SETUP);
  EXPECT_FLOAT_EQ(gScaleY, 600.0f / 768.0f);
}

TEST_F(SetupRunTest, WithoutA1024WideModeTheFactorsFollowTheScreen) {
  Start({{1280, 1024}, {800, 600}});
  RunGraphicalSetup(uefi_->ImageHandle(), nullptr);
  EXPECT_EQ(uefi_->Display().Width(), 1280u);
  EXPECT_EQ(gScaleX, 1.25f);
  EXPECT_EQ(gScaleY, 1.3333334f);
}

TEST_F(SetupRunTest, ThePendingResetIsCarriedOutCold) {
  Start({{1024, 768}});
  gResetRequired = TRUE;
  const auto reset = uefi_->RunUntilReset([&] { RunGraphicalSetup(uefi_->ImageHandle(), nullptr); });
  ASSERT_TRUE(reset.has_value());
  EXPECT_EQ(reset->Type, EfiResetCold);
}

}  // namespace

// The pop-ups' own take-over of the post manager's slots, as the run calls it.
namespace {
POST_SHOW_MESSAGE_BOX gSavedMessageBox = nullptr;
int gInstalls = 0, gRestores = 0;
EFI_STATUS EFIAPI GraphicalMessageBox(CHAR16 *, CHAR16 *, UINT8, UINT8 *) {
  return EFI_SUCCESS;
}
}  // namespace
void InstallGraphicalDialogs(POST_MANAGER_PROTOCOL *postManager) {
  ++gInstalls;
  gSavedMessageBox = postManager->ShowMessageBox;
  postManager->ShowMessageBox = GraphicalMessageBox;
}
void RestoreEngineDialogs(POST_MANAGER_PROTOCOL *postManager) {
  ++gRestores;
  postManager->ShowMessageBox = gSavedMessageBox;
}

// The List pop-up as the boot device list calls it: it answers with the test's choice.
namespace {
struct ListCall {
  UINT16 Title, Legend, Count;
  std::vector<UINT16> Tokens;
};
std::vector<ListCall> gListCalls;
EFI_STATUS gListAnswer = EFI_SUCCESS;
UINT16 gListChoice = 0;
}  // namespace
EFI_STATUS GuiShowOptionsList(EFI_HII_HANDLE, UINT16 title, UINT16 legend, POPUP_MENU_ITEM *items, UINT16 count,
                              UINT16 *selection) {
  ListCall call = {title, legend, count, {}};
  for (UINT16 i = 0; i < count; ++i) call.Tokens.push_back(items[i].ItemToken);
  gListCalls.push_back(call);
  *selection = gListChoice;
  return gListAnswer;
}

// The firmware update from a file: the test's stands for it, so that the run reaches its loop.
EFI_STATUS EnterQvFlash() {
  ++gQvFlashStarts;
  return EFI_SUCCESS;
}

namespace {

TEST_F(SetupRunTest, EnterQvUpdateStartsTheUpdateAndTheLoopRuns) {
  Start({{1024, 768}});
  uefi_->SetVariable(u"EnterQvUpdate", kEnterQvUpdateGuid, {1});
  gQvFlashStarts = 0;
  gInstalls = gRestores = 0;
  EXPECT_EQ(RunGraphicalSetup(uefi_->ImageHandle(), nullptr), EFI_SUCCESS);
  EXPECT_EQ(gQvFlashStarts, 1);
  EXPECT_EQ(gInstalls, 1);
  EXPECT_EQ(gRestores, 1);
  EXPECT_EQ(postManager_.ShowMessageBox, EngineMessageBox) << "the engine's box is back after the loop";
}

TEST(PollPointer, ReportsOnlyChangesAndMapsTheButtons) {
  CSetupPointerSource source;
  source.Input = &gPointer;
  POINTER_STATE state = {};
  gPointerX = 10;
  gPointerY = 20;
  gPointerButton = kPointerButtonNone;
  source.lastX = 10;
  source.lastY = 20;
  EXPECT_EQ(PollPointer(&source, &state), EFI_NOT_READY);
  struct Case {
    UINT32 button;
    POINTER_STATE expected;
  };
  const Case cases[] = {
      {kPointerButtonLeft, {10, 20, 1, 0, 0, 0, 0}},  {kPointerButtonRight, {10, 20, 0, 1, 0, 0, 0}},
      {kPointerButtonThird, {10, 20, 0, 0, 1, 0, 0}}, {kPointerWheelUp, {10, 20, 0, 0, 0, 1, 0}},
      {kPointerWheelDown, {10, 20, 0, 0, 0, 0, 1}},   {3, {10, 20, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    gPointerButton = c.button;
    ASSERT_EQ(PollPointer(&source, &state), EFI_SUCCESS) << c.button;
    EXPECT_EQ(state.X, c.expected.X) << c.button;
    EXPECT_EQ(state.Y, c.expected.Y) << c.button;
    const UINT8 got[] = {state.Left, state.Right, state.Third, state.WheelUp, state.WheelDown};
    const UINT8 want[] = {c.expected.Left, c.expected.Right, c.expected.Third, c.expected.WheelUp,
                          c.expected.WheelDown};
    EXPECT_EQ(std::memcmp(got, want, sizeof(got)), 0) << c.button;
  }
  gPointerX = 11;
  EXPECT_EQ(PollPointer(&source, &state), EFI_SUCCESS) << "a move alone is a change";
  EXPECT_EQ(state.X, 11u);
  CSetupPointerSource none;
  EXPECT_EQ(PollPointer(&none, &state), static_cast<EFI_STATUS>(-1));
}

TEST_F(SetupRunTest, TheBootDeviceListEndsWithEnterSetup) {
  Start({{1024, 768}});
  gListCalls.clear();
  gSetupRequested = FALSE;
  gListAnswer = EFI_SUCCESS;
  gListChoice = 0;  // with no boot options the only row is "Enter Setup"
  EXPECT_EQ(ShowBootDeviceList(), EFI_SUCCESS);
  ASSERT_EQ(gListCalls.size(), 1u);
  EXPECT_EQ(gListCalls[0].Title, 78);
  EXPECT_EQ(gListCalls[0].Legend, 82);
  EXPECT_EQ(gListCalls[0].Tokens, (std::vector<UINT16>{83}));
  EXPECT_TRUE(gSetupRequested);
  // Esc leaves the choice at the first item and asks for nothing.
  gSetupRequested = FALSE;
  gListAnswer = EFI_ABORTED;
  EXPECT_EQ(ShowBootDeviceList(), EFI_ABORTED);
  EXPECT_FALSE(gSetupRequested);
  EXPECT_EQ(gBootMenuChoice, 0);
}

// The boot-menu key at POST: the run opens the boot device list before setup, the pointer hidden
// and stopped while the choice boots and back after it, then goes on into setup.
TEST_F(SetupRunTest, TheBootMenuKeyOpensTheListFirstWithThePointerStoppedWhileTheChoiceBoots) {
  Start({{1024, 768}});
  gPostStatus = POST_STATUS_SETUP_BY_HOT_KEY;
  gListCalls.clear();
  gListAnswer = EFI_SUCCESS;
  gListChoice = 0;  // no boot options: the only row is "Enter Setup"
  gSetupRequested = FALSE;
  RunGraphicalSetup(uefi_->ImageHandle(), nullptr);
  ASSERT_EQ(gListCalls.size(), 1u);
  EXPECT_EQ(gListCalls[0].Title, 78);
  // The setup start takes the request over (and clears it); the run is in setup now.
  EXPECT_EQ(gPostStatus, POST_STATUS_GUI_SETUP);
  const std::vector<std::string> expected = {"area 0 0 1024 768", "shape 3", "state 2", "hide", "stop",
                                             "shape 3",           "show",    "stop"};
  EXPECT_EQ(gPointerLog, expected);
}

// F8 at POST with Boot0001, an inactive Boot0002 and Boot0003: the list offers the two active ones by
// name, then "Enter Setup"; the inactive one stands as an unusable row, and the row picked is the
// item booted.
TEST_F(SetupRunTest, TheBootDeviceListHidesAnInactiveOptionAndBootsTheRowPicked) {
  Start({{1024, 768}});
  // The names go into the engine's own package.
  const std::span<const uint8_t> strings = DriverStringPackageList();
  auto *database = uefi_->Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
  ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()),
                                     nullptr, &gEngineHiiHandle),
            EFI_SUCCESS);
  const char language[] = "en-US";
  uefi_->SetVariable(u"PlatformLang", gEfiGlobalVariableGuid,
                     std::span<const UINT8>(reinterpret_cast<const UINT8 *>(language), sizeof(language)));
  BuildLanguageList();
  CHAR16 first[] = u"First disk";
  CHAR16 second[] = u"Inactive disk";
  CHAR16 third[] = u"Third disk";
  BOOT_OPTION_INFO options[3] = {};
  CHAR16 *names[] = {first, second, third};
  for (UINT16 i = 0; i < 3; ++i) {
    options[i].OptionNumber = static_cast<UINT16>(i + 1);
    options[i].Attributes = i == 1 ? 0 : kLoadOptionActive;
    options[i].Description = names[i];
  }
  gBootOptions = options;
  gBootOptionCount = 3;
  gBootMenuCount = 3;
  gListCalls.clear();
  gListAnswer = EFI_SUCCESS;
  gListChoice = 2;
  gSetupRequested = FALSE;
  const EFI_STATUS status = ShowBootDeviceList();
  gBootOptions = nullptr;
  gBootOptionCount = 0;
  gBootMenuCount = 0;
  EXPECT_EQ(status, EFI_SUCCESS);
  ASSERT_EQ(gListCalls.size(), 1u);
  EXPECT_EQ(gListCalls[0].Title, 78) << "\"Please select boot device:\"";
  const std::vector<UINT16> &tokens = gListCalls[0].Tokens;
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[1], 1) << "the inactive option is offered";
  EXPECT_EQ(tokens[3], 83) << "\"Enter Setup\" closes the list";
  for (UINTN row : {0u, 2u}) {
    ASSERT_NE(tokens[row], 1) << "active option " << row << " is not offered";
    PoolPtr<CHAR16> shown(HiiGetString(reinterpret_cast<EFI_HII_HANDLE>(-1), tokens[row], nullptr));
    ASSERT_TRUE(shown) << row;
    EXPECT_EQ(std::u16string(shown.get()), std::u16string(names[row]));
  }
  EXPECT_EQ(gBootMenuChoice, 2);
  EXPECT_FALSE(gSetupRequested);
  FreeOrderLists();
  gEngineHiiHandle = nullptr;
}

// Leaving without saving comes after the discard, which stored the language as last saved again: the texts
// follow the stored language, and a language that a save stored stays.
TEST_F(SetupRunTest, LeavingWithoutSavingShowsTheLanguageAsLastSaved) {
  Start({{1024, 768}});
  std::memcpy(gEntryLanguageCode, "en-US", sizeof("en-US"));
  auto store = [&](const char *code) {
    uefi_->SetVariable(u"PlatformLang", gEfiGlobalVariableGuid,
                       std::span<const UINT8>(reinterpret_cast<const UINT8 *>(code), std::strlen(code) + 1));
  };
  auto shown = [] {
    CHAR8 code[kEntryLanguageBytes] = {};
    CopyPlatformLanguage(code, sizeof(code));
    return std::string(reinterpret_cast<const char *>(code));
  };
  // French chosen and not saved: the discard stored English again.
  store("fr-FR");
  ForgetPlatformLanguage();
  ASSERT_EQ(shown(), "fr-FR");
  store("en-US");
  RestoreEntryLanguage();
  EXPECT_EQ(shown(), "en-US") << "the texts kept the discarded language";

  // French chosen and saved: the discard keeps it, and so do the texts.
  store("fr-FR");
  ForgetPlatformLanguage();
  ASSERT_EQ(shown(), "fr-FR");
  RestoreEntryLanguage();
  EXPECT_EQ(shown(), "fr-FR") << "a saved language was undone";
  const auto bytes = uefi_->Variable(u"PlatformLang", gEfiGlobalVariableGuid);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), std::string("fr-FR\0", 6));
  ForgetPlatformLanguage();
}

// Labels drawn without the volume's fonts read the built-in typeface through the file port, and the
// first picture looks for the placeholder on the volumes: the end of the run gives all of it back.
TEST_F(SetupRunTest, TheRunsEndGivesBackWhatTextAndPicturesKeptOfTheFilePort) {
  Start({{1024, 768}});
  uefi_->AddVolume({.Label = u"STICK", .UsbPort = 2});
  const size_t before = uefi_->LiveAllocations();
  auto *label = new CTextLabel(nullptr);
  CElement *element = label->GetElement();
  element->SetWidth(120);
  element->SetHeight(30);
  label->SetText(u"Boot", 4);
  gfx::Bitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(120, 30));
  gfx::Canvas canvas(&bitmap);
  label->Paint(canvas);
  label->Release();
  element->Release();
  ASSERT_NE(gfx::DefaultTypeface(), nullptr) << "no built-in typeface";
  EXPECT_EQ(GetPlaceholderBitmap(), nullptr);  // no "invalid.png" on the stick
  EXPECT_GT(uefi_->LiveAllocations(), before);

  ReleaseRunScreens();
  EXPECT_EQ(gfx::DefaultTypeface(), nullptr);
  EXPECT_EQ(uefi_->LiveAllocations(), before);
}

}  // namespace
