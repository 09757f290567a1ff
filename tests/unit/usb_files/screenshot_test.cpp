// F12 over the real front-end pop-ups: the chooser, the file it writes, and the messages of every
// way it can fail. The back buffer holds a known pattern, so the file can be compared pixel by pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "data/string_data.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "frontend.h"
#include "gui/frontend/files/screenshot.h"
#include "gui/frontend/files/volume_files.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_message.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "runtime/services.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/unit/frontend_popups/screen_fixture.h"

namespace popups_test {
namespace {

constexpr INT32 kWidth = 1024;
constexpr INT32 kHeight = 768;
constexpr UINTN kBmpHeaderSize = 54;
constexpr UINTN kScreenshotFileSize = kBmpHeaderSize + 4u * kWidth * kHeight;
static_assert(kScreenshotFileSize == 3145782);

constexpr UINT16 kStrDone = 413;
constexpr UINT16 kStrFailed = 415;
constexpr UINT16 kStrNoUsb = 416;
constexpr UINT32 kChooserListKey = 0x5106;
constexpr UINT16 kScanEsc = 0x17;
constexpr UINT8 kMessagingSata = 18;

// What a message box showed: its title id and its message text.
struct Shown {
  UINT16 title = 0;
  std::u16string text;
};

UINT32 PatternPixel(INT32 x, INT32 y) {
  return 0xFF000000u | (static_cast<UINT32>(x) * 7919u + static_cast<UINT32>(y) * 104729u) % 0xFFFFFFu;
}

// A volume of another kind (a SATA disk) standing before the USB drives, so that a USB drive's
// volume index and its USB ordinal differ.
struct SataVolume {
  static EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *, EFI_FILE_PROTOCOL **) {
    return EFI_DEVICE_ERROR;
  }
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL protocol{EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION, OpenVolume};
  std::vector<UINT8> path;
  explicit SataVolume(fake_uefi::FakeUefi &uefi) {
    const UINT8 payload[6] = {};
    path = fake_uefi::DevicePathBuilder().PciRoot().Node(3, kMessagingSata, payload, sizeof(payload)).Build();
    EFI_HANDLE handle = uefi.Install(gEfiSimpleFileSystemProtocolGuid, &protocol);
    uefi.Install(gEfiDevicePathProtocolGuid, path.data(), handle);
  }
};

class ScreenshotTest : public ScreenPopupsTest {
 protected:
  void SetUp() override {
    PopupsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    gfx::Bitmap &back = CCompositor::Instance().BackBuffer();
    for (INT32 y = 0; y < kHeight; ++y) {
      auto *row = reinterpret_cast<UINT32 *>(back.Row(y));
      for (INT32 x = 0; x < kWidth; ++x) row[x] = PatternPixel(x, y);
    }
    gActiveItemTree = page_;
    EFI_TIME clock = uefi_.Time();
    clock.Year = 2019;
    clock.Month = 3;
    clock.Day = 7;
    clock.Hour = 14;
    clock.Minute = 5;
    clock.Second = 9;
    uefi_.SetTime(clock);
  }
  void TearDown() override {
    ReleaseScreenshotState();
    FreeFileSystemList();
    CloseScreen();
    PopupsTest::TearDown();
  }

  // Records each message box the flow opens, and closes it with Ok.
  void RecordMessages(UINTN count) {
    std::vector<std::function<void()>> steps;
    for (UINTN i = 0; i < count; ++i) {
      steps.push_back([this] {
        Shown box;
        box.title = TextOf(gConfirmationPopupRoot, kConfirmKeyTitle4099);
        CHAR16 *text =
            HiiGetString(kEngineHiiHandleValue, TextOf(gConfirmationPopupRoot, kConfirmKeyMessage4100), nullptr);
        if (text != nullptr) box.text = text;
        gBS->FreePool(text);
        shown_.push_back(box);
        Activate(gConfirmationPopupRoot, kConfirmKeyOk);
      });
    }
    Script(std::move(steps));
  }

  ITEM_DESCRIPTOR *ChooserList() {
    ITEM_NODE *node = FindNodeByKey(UsbDriveChooserRoot(), kChooserListKey);
    return node != nullptr ? NodeDescriptor(node) : nullptr;
  }
  static void Send(ITEM_DESCRIPTOR *item, UINT32 value) { OnUsbDriveChosen(item, &value); }

  static constexpr UINT32 kConfirmKeyTitle4099 = 4099;
  static constexpr UINT32 kConfirmKeyMessage4100 = 4100;
  std::vector<Shown> shown_;
};

UINT32 Le32(const std::vector<UINT8> &bytes, UINTN offset) {
  UINT32 value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

TEST_F(ScreenshotTest, WritesTheScreenAsItWasToTheChosenDriveAndKeepsTheSharedList) {
  SataVolume sata(uefi_);
  auto &stick = uefi_.AddVolume({.Label = u"STICK", .Capacity = 64ull << 20, .UsbPort = 2});
  // An open profile or update page holds the shared list meanwhile.
  ASSERT_EQ(ScanFileSystems(), EFI_SUCCESS);
  ASSERT_EQ(GetUsbVolumeCount(), 1u);

  TakeScreenshot();
  ASSERT_NE(UsbDriveChooserRoot(), nullptr);
  EXPECT_EQ(gActiveItemTree, UsbDriveChooserRoot());
  UINTN captureSize = 0;
  const UINT8 *capture = ScreenshotCapture(&captureSize);
  EXPECT_EQ(captureSize, 4u * kWidth * kHeight);

  // The screen changes after F12; F12 again while the chooser is up changes nothing.
  CCompositor::Instance().BackBuffer().Erase(gfx::Color{});
  TakeScreenshot();
  EXPECT_EQ(ScreenshotCapture(nullptr), capture);

  ITEM_DESCRIPTOR *list = ChooserList();
  ASSERT_NE(list, nullptr);
  Send(list, 0xFFFFFFFF);
  auto *options = static_cast<LIST_ITEM_DATA *>(list->Data);
  ASSERT_EQ(options->Count, 1);
  EXPECT_EQ(std::u16string(options->Strings[0]), u"fs0:\\ [USB 64 MB]");

  // F12 while the answer's message is up leaves the list that answer reads alone.
  UINT64 usbDrivesDuringMessage = 0;
  Script({[&] {
    TakeScreenshot();
    usbDrivesDuringMessage = ScreenshotVolumes()->UsbVolumeCount;
  }});
  RecordMessages(1);
  gModalPopupActive = TRUE;
  Send(list, 0);
  EXPECT_EQ(usbDrivesDuringMessage, 1u);
  EXPECT_FALSE(gModalPopupActive);

  const auto file = stick.ReadFile(u"\\190307140509.BMP");
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->size(), kScreenshotFileSize);
  EXPECT_EQ((*file)[0], 'B');
  EXPECT_EQ((*file)[1], 'M');
  EXPECT_EQ(Le32(*file, 2), kScreenshotFileSize);
  EXPECT_EQ(Le32(*file, 10), kBmpHeaderSize);
  EXPECT_EQ(Le32(*file, 14), 40u);
  EXPECT_EQ(Le32(*file, 18), static_cast<UINT32>(kWidth));
  EXPECT_EQ(Le32(*file, 22), static_cast<UINT32>(kHeight));
  EXPECT_EQ(Le32(*file, 26), 1u | (32u << 16));
  EXPECT_EQ(Le32(*file, 34), 4u * kWidth * kHeight);
  // Bottom row first; each pixel's four bytes as the back buffer held them.
  for (INT32 y : {0, 1, 383, kHeight - 1}) {
    for (INT32 x : {0, 5, kWidth - 1}) {
      const UINTN at = kBmpHeaderSize + 4u * (static_cast<UINTN>(kHeight - 1 - y) * kWidth + x);
      EXPECT_EQ(Le32(*file, at), PatternPixel(x, y)) << x << "," << y;
    }
  }

  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].title, kStrDone);
  EXPECT_EQ(shown_[0].text, u"Image saved in fs1:\\190307140509.BMP");
  // The chooser's list is gone, the shared one is as the page left it.
  EXPECT_EQ(ScreenshotVolumes()->VolumeCount, 0u);
  EXPECT_EQ(GetUsbVolumeCount(), 1u);
  EXPECT_EQ(std::u16string(gFileSystemList.UsbLabels[0]), u"fs0:\\ [USB 64 MB]");
  EXPECT_EQ(gActiveItemTree, page_);
  EXPECT_TRUE(stick.OpenFiles().empty());
}

TEST_F(ScreenshotTest, WithoutUsbDriveItSaysSoAndWritesNothing) {
  SataVolume sata(uefi_);
  RecordMessages(1);
  TakeScreenshot();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].title, kStrFailed);
  CHAR16 *expected = HiiGetString(kEngineHiiHandleValue, kStrNoUsb, nullptr);
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(shown_[0].text, std::u16string(expected));
  gBS->FreePool(expected);
  EXPECT_EQ(UsbDriveChooserRoot(), nullptr);
  EXPECT_EQ(ScreenshotCapture(nullptr), nullptr);
  EXPECT_EQ(ScreenshotVolumes()->VolumeCount, 0u);
  EXPECT_EQ(gActiveItemTree, page_);
}

// F12 over an open confirmation: the failure box is built in the Confirmation pop-up's tree, so
// the screen that comes back afterwards is the rebuilt pop-up, not the tree the box replaced.
TEST_F(ScreenshotTest, WithoutUsbDriveOverAConfirmationTheConfirmationComesBack) {
  SataVolume sata(uefi_);
  const MSGBOX_TEMPLATE question = {0, kStrFailed, kEngineHiiHandleValue, kStrNoUsb};
  ShowConfirmPopup(&question, 3);
  ASSERT_EQ(gActiveItemTree, gConfirmationPopupRoot);
  RecordMessages(1);
  TakeScreenshot();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(gActiveItemTree, gConfirmationPopupRoot);
  EXPECT_EQ(ConfirmPopupAction(), 3u);
}

// A drive that refuses the file, fills up or is pulled out mid-write: its message, no handle left open, and no
// broken picture left where the drive still answers.
TEST_F(ScreenshotTest, DriveThatCannotTakeTheFileGetsItsMessage) {
  enum Fault { kReadOnly, kFull, kPulledOut };
  struct Case {
    const char *what;
    Fault fault;
    std::u16string text;
  };
  const Case cases[] = {
      {"read-only", kReadOnly, u"USB flash drive with NTFS format is not supported."},
      {"full", kFull, u"USB flash drive is out of resources."},
      {"pulled out while written", kPulledOut, u"USB flash drive is out of resources."},
  };
  UINT8 port = 2;
  for (const Case &c : cases) {
    auto &stick = uefi_.AddVolume({.ReadOnly = c.fault == kReadOnly, .UsbPort = port++});
    shown_.clear();
    TakeScreenshot();
    if (c.fault == kFull) stick.FailWrite(1, EFI_VOLUME_FULL);
    if (c.fault == kPulledOut) stick.PullOutDuringWrite(1);
    RecordMessages(1);
    const UINT64 ordinal = ScreenshotVolumes()->UsbVolumeCount - 1;
    Send(ChooserList(), static_cast<UINT32>(ordinal));
    ASSERT_EQ(shown_.size(), 1u) << c.what;
    EXPECT_EQ(shown_[0].title, kStrFailed) << c.what;
    EXPECT_EQ(shown_[0].text, c.text) << c.what;
    EXPECT_EQ(ScreenshotVolumes()->VolumeCount, 0u) << c.what;
    EXPECT_EQ(gActiveItemTree, page_) << c.what;
    EXPECT_TRUE(stick.OpenFiles().empty()) << c.what;
    if (c.fault != kPulledOut) {
      EXPECT_TRUE(stick.List(u"\\").empty()) << c.what;
    }
  }
}

TEST_F(ScreenshotTest, EveryWayOutOfTheChooserReturnsAndReleasesItsList) {
  uefi_.AddVolume({});
  CGuiManager &manager = CGuiManager::Instance();
  const std::function<void()> ways[] = {
      [&] { CancelUsbDriveChooser(); },
      [&] {
        manager.lastKey.ScanCode = kScanEsc;
        OnUsbDriveChooserKey(NodeDescriptor(UsbDriveChooserRoot()), nullptr);
      },
      [&] {
        manager.lastKey.ScanCode = kScanEsc;
        Send(ChooserList(), 0xFFFFFFFE);
      },
  };
  for (const auto &leave : ways) {
    manager.lastKey = {};
    TakeScreenshot();
    ASSERT_EQ(gActiveItemTree, UsbDriveChooserRoot());
    ASSERT_EQ(ScreenshotVolumes()->UsbVolumeCount, 1u);
    leave();
    EXPECT_EQ(gActiveItemTree, page_);
    EXPECT_EQ(ScreenshotVolumes()->VolumeCount, 0u);
    // The kept tree points at no label of the released list.
    EXPECT_EQ(static_cast<LIST_ITEM_DATA *>(ChooserList()->Data)->Strings, nullptr);
  }
  // A row from a list that is no longer there writes nothing.
  TakeScreenshot();
  Send(ChooserList(), 1);
  EXPECT_EQ(gActiveItemTree, UsbDriveChooserRoot());
  manager.lastKey = {};
}

// An image program reads the file as the picture it was: every pixel equals a reference written
// independently (a binary PPM, top row first).
TEST(ScreenshotFile, ReadsBackAsTheSamePictureInAnImageProgram) {
  if (std::system("command -v compare > /dev/null 2>&1") != 0) GTEST_SKIP() << "no image program";
  constexpr UINT32 kW = 37;
  constexpr UINT32 kH = 23;
  std::vector<UINT32> pixels(kW * kH);
  for (UINT32 y = 0; y < kH; ++y) {
    for (UINT32 x = 0; x < kW; ++x) pixels[y * kW + x] = PatternPixel(static_cast<INT32>(x), static_cast<INT32>(y));
  }
  std::vector<UINT8> bmp;
  {
    fake_uefi::FakeUefi uefi;
    auto &stick = uefi.AddVolume({});
    FILE_SYSTEM_LIST list = {};
    ASSERT_EQ(ScanFileSystemList(&list), EFI_SUCCESS);
    EFI_FILE_PROTOCOL *file =
        OpenVolumeFile(&list, u"fs0:\\SHOT.BMP", EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(WriteBmpFile(file, pixels.data(), pixels.size() - 1, kW, kH), EFI_INVALID_PARAMETER);
    EXPECT_EQ(WriteBmpFile(file, pixels.data(), pixels.size(), kW, kH), EFI_SUCCESS);
    file->Close(file);
    ReleaseFileSystemList(&list);
    bmp = stick.ReadFile(u"\\SHOT.BMP").value_or(std::vector<UINT8>{});
  }
  ASSERT_EQ(bmp.size(), 54u + 4u * kW * kH);
  const std::string dir = ::testing::TempDir();
  const std::string bmpPath = dir + "usb_files_shot.bmp";
  const std::string ppmPath = dir + "usb_files_shot.ppm";
  std::ofstream(bmpPath, std::ios::binary).write(reinterpret_cast<const char *>(bmp.data()), bmp.size());
  {
    std::ofstream ppm(ppmPath, std::ios::binary);
    ppm << "P6\n" << kW << " " << kH << "\n255\n";
    for (UINT32 pixel : pixels) {
      const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
      ppm.write(rgb, 3);
    }
  }
  const std::string command = "compare -metric AE " + bmpPath + " " + ppmPath + " null: 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char output[128] = {};
  const size_t got = fread(output, 1, sizeof(output) - 1, pipe);
  const int status = pclose(pipe);
  EXPECT_EQ(std::string(output, got), "0") << command;
  EXPECT_EQ(status, 0);
  std::remove(bmpPath.c_str());
  std::remove(ppmPath.c_str());
}

}  // namespace
}  // namespace popups_test
