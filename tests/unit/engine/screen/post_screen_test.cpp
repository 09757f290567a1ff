// The POST screen: which screen comes up, and where POST messages land on the text screen (compared as text).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/boot/boot_support.h"
#include "engine/core/engine_globals.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/post_screen.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/core/screen/text_utils.h"
#include "hooks.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/engine/screen/screen_test_support.h"
#include "uefi/device_path.h"
#include "uefi/global_variable.h"

namespace screen_test {
namespace {

constexpr EFI_GUID kQuietBootGuid = EfiGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");

class PostScreen : public testing::Test {
 protected:
  explicit PostScreen(std::vector<fake_uefi::TextMode> modes = {{80, 25}, {0, 0}, {100, 31}})
      : uefi_(Options(std::move(modes))) {
    ResetScreenWorld();
    gPostMessageArea = {0, 24, 0, 80, 0, 0, 0, FALSE};  // as the end of the driver entry leaves it
    gST->ConOut->SetMode(gST->ConOut, uefi_.Screen().Mode().MaxMode - 1);
    EXPECT_EQ(AllocateScreenBuffers(), EFI_SUCCESS);
    path_ = fake_uefi::DevicePathBuilder().PciRoot().Pci(2, 0).Build();
    uefi_.Install(gEfiDevicePathProtocolGuid, path_.data(), uefi_.ConsoleOutHandle());
    LocateGraphicsOutput();
  }
  ~PostScreen() override {
    CloseTimer(&gPostKeyTimer);
    FreeScreenBuffers();
    gConsoleControl = nullptr;
    gPostMessageArea = {0, kMaxTextRows, 0, kMaxTextColumns, 0, 0, 0, FALSE};
    ResetScreenWorld();
  }
  static fake_uefi::Options Options(std::vector<fake_uefi::TextMode> modes) {
    fake_uefi::Options options;
    options.TextModes = std::move(modes);
    return options;
  }
  void SetQuietBoot(UINT8 value) {
    std::vector<UINT8> setup(81, 0);
    setup[80] = value;
    uefi_.SetVariable(u"ZYMQRXSetup", kQuietBootGuid, setup);
  }
  std::string Row(UINTN row) { return uefi_.Screen().RowText(row); }
  fake_uefi::FakeUefi uefi_;
  std::vector<UINT8> path_;
};

TEST_F(PostScreen, WithoutQuietBootTheTextScreenComesUp) {
  InitPostScreen();
  EXPECT_EQ(gPostStatus, POST_STATUS_TEXT_SCREEN);
  // The refresh hook ran, the logo hook did not.
  EXPECT_EQ(BoardOverridesRun(), (std::vector<std::string>{"SignalConsoleInReady"}));
  EXPECT_FALSE(gLogoState.QuietBoot);
}

TEST_F(PostScreen, QuietBootWithADisplayDrawsTheLogo) {
  SetQuietBoot(1);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL black = {}, grey = {0xC0, 0xC0, 0xC0, 0};
  PROGRESS_BAR_INFO bar = {10, 10, 100, 8, &black, &grey, &grey, 10, 0, FALSE, TRUE};
  gProgressBar = &bar;
  InitPostScreen();
  EXPECT_EQ(gPostStatus, POST_STATUS_LOGO_SCREEN);
  // The logo hook ran, the text screen's refresh did not.
  EXPECT_EQ(BoardOverridesRun(), (std::vector<std::string>{"BlankLogoHintLine", "SignalConsoleInReady"}));
  EXPECT_TRUE(bar.DrawnOnLogo);
  EXPECT_EQ(bar.FilledWidth, 10u);  // advanced once
  EXPECT_EQ(uefi_.Display().Pixel(12, 14), 0xC0C0C0u);
}

// The logo covered the console: once it goes, the messages printed meanwhile are on the text screen.
TEST_F(PostScreen, LeavingTheLogoShowsTheMessagesPrintedUnderIt) {
  SetQuietBoot(1);
  InitPostScreen();
  ASSERT_EQ(gPostStatus, POST_STATUS_LOGO_SCREEN);
  ASSERT_EQ(gPostManagerProtocol.PrintPostMessage(const_cast<CHAR16 *>(u"under the logo")), EFI_SUCCESS);
  ASSERT_EQ(gPostManagerProtocol.LeaveLogoScreen(), EFI_SUCCESS);
  EXPECT_FALSE(gLogoState.QuietBoot);
  EXPECT_EQ(gPostStatus, POST_STATUS_TEXT_SCREEN);
  EXPECT_EQ(Row(0), "under the logo");
  EXPECT_EQ(gPostManagerProtocol.LeaveLogoScreen(), EFI_UNSUPPORTED);  // the logo is gone already
}

TEST_F(PostScreen, QuietBootWithoutADisplayFallsBackToText) {
  SetQuietBoot(1);
  uefi_.DisconnectGraphics();
  LocateGraphicsOutput();
  InitPostScreen();
  EXPECT_EQ(gPostStatus, POST_STATUS_TEXT_SCREEN);
}

TEST_F(PostScreen, MessagesBeforeTheScreenAppearInOrderOnceItIsUp) {
  PrintPostMessageText(u"first", TRUE);
  PrintPostMessageText(u"second\r\n", TRUE);  // ends with a line end: an empty row follows
  PrintPostMessageText(u"third", TRUE);
  EXPECT_EQ(Row(0), "");  // only in the buffer so far
  InitPostScreen();
  EXPECT_EQ(Row(0), "first");
  EXPECT_EQ(Row(1), "second");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "third");
  PrintPostMessageText(u"fourth", TRUE);
  EXPECT_EQ(Row(4), "fourth");
}

// A 24-bit BMP of one colour, rows padded to four bytes.
std::vector<UINT8> SolidBmp(UINT32 width, UINT32 height, UINT8 red, UINT8 green, UINT8 blue) {
  const UINT32 rowBytes = (width * 3 + 3) / 4 * 4;
  std::vector<UINT8> bmp(54 + rowBytes * height, 0);
  auto put32 = [&bmp](size_t at, UINT32 v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<UINT8>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<UINT32>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  bmp[26] = 1;
  bmp[28] = 24;
  put32(34, rowBytes * height);
  for (UINT32 y = 0; y < height; ++y) {
    for (UINT32 x = 0; x < width; ++x) {
      UINT8 *pixel = &bmp[54 + y * rowBytes + x * 3];
      pixel[0] = blue;
      pixel[1] = green;
      pixel[2] = red;
    }
  }
  return bmp;
}

// The board's banner (two text rows high) stands at the text area's top left; the messages move below it.
TEST_F(PostScreen, TheTextScreenPictureStandsAboveTheMessages) {
  constexpr EFI_GUID kTextScreenPicture = EfiGuid("63819805-67BB-46EF-AA8D-1524A19A01E4");
  uefi_.ImageVolume().AddFile(kTextScreenPicture, EFI_FV_FILETYPE_FREEFORM,
                              {fake_uefi::Section::Raw(SolidBmp(16, 38, 0x1C, 0xEC, 0xFE))});
  PrintPostMessageText(u"first", TRUE);
  InitPostScreen();
  ASSERT_EQ(gPostStatus, POST_STATUS_TEXT_SCREEN);
  EXPECT_EQ(Row(0), "");
  EXPECT_EQ(Row(2), "first");
  EXPECT_EQ(gPostMessageArea.TopRow, 2u);
  const UINT32 left = (uefi_.Display().Width() - static_cast<UINT32>(TextColumns()) * 8) / 2;
  const UINT32 top = (uefi_.Display().Height() - static_cast<UINT32>(TextRows()) * 19) / 2;
  EXPECT_EQ(uefi_.Display().Pixel(left + 15, top + 37), 0x1CECFEu);
  EXPECT_EQ(uefi_.Display().Pixel(left + 16, top + 37), 0u);
}

TEST_F(PostScreen, CursorModeGoesOnWhereTheLastMessageEnded) {
  InitPostScreen();
  PrintPostMessageText(u"Loading", FALSE);
  PrintPostMessageText(u"...done", FALSE);
  EXPECT_EQ(Row(0), "Loading...done");
  PrintPostMessageText(u"\rX", FALSE);  // a lone CR starts the row again
  EXPECT_EQ(Row(0), "Xoading...done");
}

TEST_F(PostScreen, AFullAreaScrollsUpByOne) {
  InitPostScreen();
  for (int i = 0; i <= 24; ++i) {
    CHAR16 text[8] = {u'm', static_cast<CHAR16>(u'A' + i), 0};
    PrintPostMessageText(text, TRUE);
  }
  EXPECT_EQ(Row(0), "mA");
  EXPECT_EQ(Row(24), "mY");
  PrintPostMessageText(u"mZ", TRUE);
  EXPECT_EQ(Row(0), "mB");
  EXPECT_EQ(Row(23), "mY");
  EXPECT_EQ(Row(24), "mZ");
}

TEST_F(PostScreen, LongMessagesAreCutAtTheAreasRightEdge) {
  InitPostScreen();
  std::u16string text(85, u'x');
  PrintPostMessageText(text.c_str(), TRUE);
  EXPECT_EQ(Row(0), std::string(80, 'x'));
  EXPECT_EQ(Row(1), "xxxxx");
}

// A cursor placed past the last column, and more rows printed than the screen has before it came up: every
// position is clamped, and only the last rows that fit stay.
TEST_F(PostScreen, HostilePositionsStayOnTheScreen) {
  gPostMessageArea.CursorColumn = 500;
  gPostMessageArea.CursorRow = 3;
  PrintPostMessageText(u"ignored?", FALSE);
  for (int i = 0; i < 40; ++i) PrintPostMessageText(u"line", TRUE);
  gPostMessageArea.BottomRow = 1000;
  gPostMessageArea.RightColumn = 1000;
  InitPostScreen();
  EXPECT_LE(gPostMessageArea.BottomRow, TextRows() - 1);
  EXPECT_LE(gPostMessageArea.RightColumn, TextColumns());
  EXPECT_LE(gPostMessageArea.CursorRow, TextRows());
  PrintPostMessageText(u"last", TRUE);
  EXPECT_EQ(Row(24), "line");  // the area scrolled at its bottom, row 24, while it was not yet shown
  EXPECT_EQ(Row(25), "last");
}

TEST_F(PostScreen, ThePasswordHookDecidesWhetherTheScreenIsPutBack) {
  // Boot0001: active, "A", an end-of-path node; Key0000 boots it on one key (F5), keys from byte 12.
  const std::vector<UINT8> boot = {1, 0, 0, 0, 4, 0, 'A', 0, 0, 0, 0x7F, 0xFF, 4, 0};
  uefi_.SetVariable(u"Boot0001", gEfiGlobalVariableGuid, boot);
  UINT32 crc = 0;
  gBS->CalculateCrc32(const_cast<UINT8 *>(boot.data()), boot.size(), &crc);
  std::vector<UINT8> key = {0, 0, 0, 0x40, 0, 0, 0, 0, 1, 0, 0, 0, 0x0F, 0, 0, 0};
  for (int i = 0; i < 4; ++i) key[4 + i] = static_cast<UINT8>(crc >> (8 * i));
  uefi_.SetVariable(u"Key0000", gEfiGlobalVariableGuid, key);
  InitPostScreen();
  SetPasswordPromptShown(true);
  InitPostGraphics();
  // The Key#### list is read here: a hot key for Boot0001 is in it afterwards.
  EXPECT_EQ(gKeyOptionList.Count, 1u);
  EXPECT_EQ(BoardOverrideRuns("RegisterDriveSecurityNotify"), 1u);
  EXPECT_NE(gPostKeyTimer, nullptr);
  // The key timer polls at once and then every half second.
  EXPECT_EQ(BoardOverrideRuns("BoardPostKeyHook"), 1u);
  uefi_.AdvanceTime(1000);
  EXPECT_EQ(BoardOverrideRuns("BoardPostKeyHook"), 3u);
}

// The logo screen is saved only once a prompt is about to cover it, and comes back when the prompt is done.
TEST_F(PostScreen, APasswordPromptOverTheLogoGivesTheLogoBack) {
  SetQuietBoot(1);
  InitPostScreen();
  ASSERT_EQ(gPostStatus, POST_STATUS_LOGO_SCREEN);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL mark = {0x56, 0x34, 0x12, 0};
  ASSERT_NE(gGraphicsOutput, nullptr);
  gGraphicsOutput->Blt(gGraphicsOutput, &mark, EfiBltVideoFill, 0, 0, 40, 50, 8, 8, 0);
  SetPasswordPromptShown(true);
  InitPostGraphics();
  EXPECT_EQ(uefi_.Display().Pixel(43, 53), 0x123456u);
  // Outside the POST password hook a prompt saves nothing: nobody would put it back or free it (the fake's leak
  // check at the end of the test sees a copy left behind).
  SaveScreenBeforePrompt();
}

class SmallConsole : public PostScreen {
 protected:
  SmallConsole() : PostScreen({{80, 25}}) {}
};

TEST_F(SmallConsole, TheEngineTakesTheConsolesSmallerSize) {
  PrintPostMessageText(u"kept", TRUE);
  InitPostScreen();
  EXPECT_EQ(TextRows(), 25u);
  EXPECT_EQ(TextColumns(), 80u);
  EXPECT_EQ(gScreenInfoProtocol.Rows, 25u);
  EXPECT_EQ(Row(0), "kept");
}

class LargeConsole : public PostScreen {
 protected:
  LargeConsole() : PostScreen({{80, 25}, {100, 31}, {128, 40}}) {}
};

TEST_F(LargeConsole, ALargerConsoleIsSwitchedToTheEnginesSize) {
  InitPostScreen();
  EXPECT_EQ(uefi_.Screen().Columns(), 100u);
  EXPECT_EQ(uefi_.Screen().Rows(), 31u);
}

}  // namespace
}  // namespace screen_test
